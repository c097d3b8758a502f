#pragma once

#include <QDateTime>
#include <QString>

// Clears what saves cut short by a kill left in the program's own folders under dataFolder: the
// start-up layout's, the client configuration's and the style's temporary copies, each
// workspace's and those of the pages in the page folder there. Only copies last modified before
// startedAt go; nothing outside these folders is looked at.
void removeLeftoverSaves(const QString &dataFolder, const QDateTime &startedAt);
