// One layout change in a window whose workspace a second window also shows: the change saves the
// workspace and the other window reloads it. Five sub-windows of five pages each; presenters only.

#include "datafolders.h"
#include "layoutpresenter.h"
#include "layoutworkspacepresenter.h"
#include "settingspresenter.h"
#include "workspacemanager.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

namespace {

// Times one split ratio change in a layout whose workspace a second layout also shows. The
// benchmark writes page files and a workspace layout into a temporary home, then builds two
// LayoutPresenters, each tied by a LayoutWorkspacePresenter to the one WorkspaceManager. Each
// timed step sets the ratio on the first and checks that the second has it.
void writeJson(const QString &path, const QJsonObject &object)
{
    // QFile does not create missing folders, so the parent path is made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QJsonDocument(object).toJson());
}

// Builds a page split into two plots, showing the given channel and the one after it: sub-window
// 2, page 3 passes 23 and gets channels 23 and 24.
QJsonObject pageWithTwoPanes(int channel)
{
    const auto leaf = [](int id) {
        return QJsonObject{{"object", "PlotPresenter"},
                           {"hasChildren", false},
                           {"channelSettings", QJsonArray{QJsonObject{{"channelID", id}}}}};
    };
    return QJsonObject{{"rootPresenter",
                        QJsonObject{{"object", "PlotPresenter"},
                                    {"hasChildren", true},
                                    {"splitType", 0},
                                    {"child1", leaf(channel)},
                                    {"child2", leaf(channel + 1)}}}};
}

void BM_LayoutChangeSharedWorkspace(benchmark::State &state)
{
    QTemporaryDir root;
    // These must point into the temporary folder before anything below looks up a settings or data
    // path, or the run would touch the user's own files.
    qputenv("HOME", root.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (root.path() + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (root.path() + "/.local/share").toUtf8());
    setShippedDataFolder(root.path() + "/shipped");
    // The settings store keeps the folder it found first; a run must not read the last run's.
    QSettings().clear();

    QJsonArray subwindows;
    for (int sub = 0; sub < 5; ++sub) {
        QJsonArray names;
        for (int page = 0; page < 5; ++page) {
            const QString name = QStringLiteral("Page %1-%2").arg(sub).arg(page);
            writeJson(applicationDataFolder() + "/pages/" + name + ".klp", pageWithTwoPanes(sub * 10 + page));
            // The first sub-window names only its first page and leaves four entries empty, so 21
            // of the 25 files written are referred to. Its selected index, 2, falls on an empty
            // entry.
            names.append(sub == 0 && page > 0 ? QString() : name);
        }
        subwindows.append(QJsonObject{{"pages", names}, {"selectedPageIndex", 2}});
    }
    writeJson(applicationDataFolder() + "/workspaces/default/layout.json",
              QJsonObject{{"object", "LayoutPresenter"},
                          {"version", 4},
                          {"layoutMode", 4},
                          {"auxPageVisible", true},
                          {"subwindows", subwindows}});

    // Declaration order matters: the workspace presenters hold pointers to the manager and the
    // layouts, and are destroyed before them.
    SettingsPresenter settings;
    WorkspaceManager manager(&settings);
    manager.initialize();
    LayoutPresenter a(&settings);
    a.set_isPrimaryWindow(true);
    LayoutWorkspacePresenter aWorkspace(&manager, &a);
    LayoutPresenter b(&settings);
    LayoutWorkspacePresenter bWorkspace(&manager, &b);
    int pages = 0;
    for (PagesPresenter *p : b.pagesPresenters())
        pages += int(p->pagePresenters().size());
    // Reported so that a reader can see how many pages the second window really holds.
    state.counters["pagesShownByOther"] = pages;

    double ratio = 0.3;
    for (auto _ : state) {
        // Alternates 0.6 and 0.3 so that every step is a real change. The exact comparisons hold
        // because only these two literals are ever assigned.
        ratio = ratio == 0.3 ? 0.6 : 0.3;
        a.set_horisontalSplitRatio(ratio);
        // No event loop runs in between, so the change has to reach the second layout within the
        // setter call.
        if (b.horisontalSplitRatio() != ratio)
            state.SkipWithError("the other window did not take the change");
    }
    // Clears the process-wide path, whose folder is deleted with root.
    setShippedDataFolder(QString());
}

} // namespace

BENCHMARK(BM_LayoutChangeSharedWorkspace)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // QSettings objects made without arguments take their location from these two names, so they
    // are set before the benchmark runs.
    QCoreApplication::setOrganizationName(QStringLiteral("Kavori"));
    QCoreApplication::setApplicationName(QStringLiteral("PellarisBench"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
