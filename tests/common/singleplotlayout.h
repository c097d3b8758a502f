#pragma once

// A stored window layout whose first page pane shows one page, "Sample": a line plot of the given
// channels, alone or above a track map beside the split times over a lap matrix of the same
// channels. Written into the application data folder before the program starts, it is the window
// the program comes up with.

#include "kavoriid.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace SinglePlotLayout {

inline bool writeJson(const QString &path, const QJsonObject &json)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(json).toJson()) > 0;
}

inline QJsonObject split(int direction, const QJsonObject &first, const QJsonObject &second)
{
    return {{"object", "PlotPresenter"}, {"hasChildren", true}, {"splitType", direction},
            {"splitRatio", 0.5},         {"child1", first},     {"child2", second}};
}

inline QJsonObject leaf(int plotType, const QJsonArray &settings = {})
{
    return {{"object", "PlotPresenter"}, {"hasChildren", false}, {"plotType", plotType}, {"channelSettings", settings}};
}

inline bool write(const QString &dataFolder, const QList<KavoriId> &channels, bool lapViews = false)
{
    if (!QDir().mkpath(dataFolder + QStringLiteral("/pages")))
        return false;
    QJsonArray settings;
    for (const KavoriId id : channels)
        settings.append(QJsonObject{{"channelID", qint64(int32_t(id.raw()))}});
    const int linePlot = 0, trackMap = 2, splitTimes = 3, lapMatrix = 5, stacked = 0, sideBySide = 1;
    const QJsonObject plot = lapViews ? split(stacked, leaf(linePlot, settings),
                                              split(sideBySide, leaf(trackMap),
                                                    split(stacked, leaf(splitTimes), leaf(lapMatrix, settings))))
                                      : leaf(linePlot, settings);
    const QJsonObject page{{"name", "Sample"}, {"previewId", 0}, {"rootPresenter", plot}};
    // The layout's five page panes; the second is the one a single-pane layout shows.
    QJsonArray panes;
    for (int i = 0; i < 5; ++i)
        panes.append(QJsonObject{{"pages", i == 1 ? QJsonArray{"Sample"} : QJsonArray{}}, {"selectedPageIndex", 0}});
    const QJsonObject layout{{"object", "LayoutPresenter"}, {"version", 4}, {"subwindows", panes},
                             {"layoutMode", 1},           {"selectedSubWindowIndex", 1}};
    return writeJson(dataFolder + QStringLiteral("/pages/Sample.klp"), page)
        && writeJson(dataFolder + QStringLiteral("/layout.json"), layout);
}

} // namespace SinglePlotLayout
