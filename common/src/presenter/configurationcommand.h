/*
 * Gives QML one enum through a gadget's meta-object, without an object to create. Each value is
 * written out, so a new entry placed between others leaves the numbers of the existing commands
 * unchanged.
 */
#pragma once

#include <QMetaType>
#include <QObject>

// The commands of ConfigurationPresenter::modify, as QML names them (ConfigurationCommand.Edit).
class ConfigurationCommand
{
    Q_GADGET

public:
    enum Cmd {
        None = 0,
        Append = 1,
        Remove = 2,
        Edit = 3,
        Resize = 4,
        Copy = 5,
        Paste = 6,
        Duplicate = 7,
        Move = 8,
        TableResize = 9,
        TableSortColumns = 10,
        TableSortRows = 11,
        RecursizeOverwrite = 12,
        FileLoad = 13,
        FileSave = 14,
        DBCExport = 15,
        DBCImport = 16,
    };
    Q_ENUM(Cmd)
};

Q_DECLARE_METATYPE(ConfigurationCommand)
