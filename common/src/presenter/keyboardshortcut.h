#pragma once

#include <QMetaType>
#include <QString>

// One named shortcut of the application: one row of the keyboard shortcuts list.
class KeyboardShortcut
{
    Q_GADGET
    Q_PROPERTY(QString name READ name WRITE set_name)
    Q_PROPERTY(QString description READ description WRITE set_description)
    Q_PROPERTY(quint32 key READ key WRITE set_key)
    Q_PROPERTY(QString keyName READ keyName WRITE set_keyName)

public:
    KeyboardShortcut() = default;
    // `key` is a key code or-ed with modifier flags; keyName becomes its portable text ("Ctrl+Shift+Z").
    KeyboardShortcut(const QString &name, const QString &description, quint32 key);

    QString name() const { return m_name; }
    QString description() const { return m_description; }
    quint32 key() const { return m_key; }
    QString keyName() const { return m_keyName; }

    bool set_name(const QString &name);
    bool set_description(const QString &description);
    bool set_key(quint32 key);
    bool set_keyName(const QString &keyName);

private:
    QString m_name;
    QString m_description;
    quint32 m_key = 0;
    QString m_keyName;
};

Q_DECLARE_METATYPE(KeyboardShortcut)
