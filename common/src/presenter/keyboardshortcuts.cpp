/*
 * Rebuilds the whole name-to-key map whenever rows are changed, added, removed, moved or reset, so
 * the map needs no incremental upkeep.
 */
#include "keyboardshortcuts.h"

#include "propertysetter.h"

KeyboardShortcuts::KeyboardShortcuts(QObject *parent) : ListModel<KeyboardShortcut>(parent)
{
    connect(this, &QAbstractItemModel::dataChanged, this, &KeyboardShortcuts::updateShortcutMap);
    connect(this, &QAbstractItemModel::rowsInserted, this, &KeyboardShortcuts::updateShortcutMap);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &KeyboardShortcuts::updateShortcutMap);
    // Order counts when two rows share a name, so a move can change the map.
    connect(this, &QAbstractItemModel::rowsMoved, this, &KeyboardShortcuts::updateShortcutMap);
    // A cleared list must not leave its old names behind in the map.
    connect(this, &QAbstractItemModel::modelReset, this, &KeyboardShortcuts::updateShortcutMap);
}

void KeyboardShortcuts::updateShortcutMap()
{
    QVariantMap map;
    for (const RowPointer &row : rows()) {
        // Null rows are skipped. insert replaces an existing entry, so the last of several equal
        // names wins.
        if (row)
            map.insert(row->name(), QVariant::fromValue<uint>(row->key()));
    }
    assignAndNotify(this, m_shortcuts, map, &KeyboardShortcuts::shortcutsChanged);
}
