#pragma once

#include "keyboardshortcut.h"
#include "listmodel.h"

#include <QVariantMap>

// The application's named keyboard shortcuts as a list for the shortcuts dialog, plus a map from name to key
// that key handlers look shortcuts up in.
class KeyboardShortcuts : public ListModel<KeyboardShortcut>
{
    Q_OBJECT
    Q_PROPERTY(QVariantMap shortcuts READ shortcuts NOTIFY shortcutsChanged)

public:
    explicit KeyboardShortcuts(QObject *parent = nullptr);

    QVariantMap shortcuts() const { return m_shortcuts; }

signals:
    void shortcutsChanged(const QVariantMap &shortcuts);

private slots:
    void updateShortcutMap();

private:
    QVariantMap m_shortcuts;
};
