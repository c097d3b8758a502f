#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// File dialogs in QML hand over urls, lists of urls, plain paths or arrays of either; these turn
// them into local paths before any file is touched. An empty result means no usable path.

// Text beginning with "file:" (any case) is read as a url and gives its local path; any other
// text comes back unchanged.
QString localPathFromUrlString(const QString &text);

// Every local path the value names, in order, never an empty one.
QStringList localFilesFromVariant(const QVariant &value);
