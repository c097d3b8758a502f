/*
 * Derives a shortcut's key text from its combined key code and stores single fields through
 * assignIfChanged, whose result the setters return.
 */
#include "keyboardshortcut.h"

#include "propertysetter.h"

#include <QKeySequence>

// fromCombined splits the number back into key and modifiers, from which QKeySequence makes the
// text.
KeyboardShortcut::KeyboardShortcut(const QString &name, const QString &description, quint32 key)
    : m_name(name), m_description(description), m_key(key),
      m_keyName(QKeySequence(QKeyCombination::fromCombined(int(key))).toString(QKeySequence::PortableText))
{ }

bool KeyboardShortcut::set_name(const QString &name)
{
    return assignIfChanged(m_name, name);
}

bool KeyboardShortcut::set_description(const QString &description)
{
    return assignIfChanged(m_description, description);
}

// Stores the number only; keyName has its own setter.
bool KeyboardShortcut::set_key(quint32 key)
{
    return assignIfChanged(m_key, key);
}

bool KeyboardShortcut::set_keyName(const QString &keyName)
{
    return assignIfChanged(m_keyName, keyName);
}
