#include "keyboardshortcut.h"

#include <QKeySequence>

namespace {

template<typename T>
bool assign(T &member, const T &value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

} // namespace

KeyboardShortcut::KeyboardShortcut(const QString &name, const QString &description, quint32 key)
    : m_name(name), m_description(description), m_key(key),
      m_keyName(QKeySequence(QKeyCombination::fromCombined(int(key))).toString(QKeySequence::PortableText))
{ }

bool KeyboardShortcut::set_name(const QString &name)
{
    return assign(m_name, name);
}

bool KeyboardShortcut::set_description(const QString &description)
{
    return assign(m_description, description);
}

bool KeyboardShortcut::set_key(quint32 key)
{
    return assign(m_key, key);
}

bool KeyboardShortcut::set_keyName(const QString &keyName)
{
    return assign(m_keyName, keyName);
}
