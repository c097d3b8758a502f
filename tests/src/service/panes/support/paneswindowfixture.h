#pragma once

// The real window on the race session for the panes' tests: each row chooses in the window as a
// user does, checks what was saved once the save delay has run out, then starts the program again
// on the same data folder and checks what the window shows. Rows "by keys" do with the keyboard
// what the mouse does in the others. Pictures go to test-output/.

#include "manualtime.h"

#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class KaQuickView;
class LayoutPresenter;
class LayoutWorkspacePresenter;
class PlotPresenter;
class ProgramObjects;
class QQuickItem;

namespace PanesWindow {

// The test's home folder, one for the whole executable.
inline QTemporaryDir &home()
{
    static QTemporaryDir dir;
    return dir;
}

constexpr int linePlot = 0, scatterPlot = 1, lapMatrix = 5, histogram = 6;

// What a row does, as a user does it.
enum class Step {
    SplitUp,
    SplitDown,
    SplitLeft,
    SplitRight,
    DeleteCancelled,
    DeleteConfirmed,
    PlotType,
    DragDivider,
    DragDividerPastEnd,
    DropOnLinePlot,
    DropOnHistogram,
    DropTwoOnScatter,
    DropOnLapMatrix,
    HideChannel,
    HighlightChannel,
    RemoveChannel,
    CreatePage,
    RenamePage,
    ClonePage,
    DeletePage,
    ExportThenImportPage,
    AddToEmptySubWindow,
    PageSearch,
    CloseThenAddBack,
    WorkspaceSearch,
    CreateWorkspace,
    RenameWorkspace,
    DeleteWorkspace,
    CloseLonePage,
    HistogramSettings,
    HistogramRefused,
    HistogramBinDefaults,
    HistogramHiLoDefaults,
    HistogramChannels,
    ScatterSetup,
    SplitRightThenDrop,
};

// One edit in a pane's setup as the user makes it: text typed into a field and Return, a check box
// or choice clicked, or an entry of a list chosen by its text (the list's second entry when
// empty), and the member of the saved pane or of its histogram that then holds `saved` (the chosen
// entry's value when undefined).
enum class Edit {
    Type,
    Toggle,
    Choose,
    Press
};
struct SetupEdit
{
    const char *control;
    Edit edit;
    QString text;
    const char *key;
    QJsonValue saved;
};

// The page the window starts with: one leaf of the row's plot type (a line plot with two
// channels), a line plot without channels, or a split of two line plots one above the other.
constexpr int kSplitFixture = -1, kEmptyLinePlot = -2;

class Fixture : public QObject
{
    Q_OBJECT

public:
    Fixture();
    ~Fixture() override;
    static void initMain();

private slots:
    void initTestCase();
    void init();
    void cleanup();

protected:
    enum class Group {
        Panes,
        Channels,
        Pages,
        Workspaces,
        Setups
    };
    // The rows of one group; each whole-window function stays within the test's time limit.
    static void rows(Group group);
    void chooseThenRestart();
    void writeFixture(int plotType, int layoutMode);
    void start(bool withLog);
    void stop();
    void restart();
    void act(Step step, int value);
    void actByKeys(Step step, int value);
    // Tab as often as it takes the keys to `target`, as a user looking at the window does.
    void tabTo(const std::function<QQuickItem *()> &target);
    // The pane's setup, opened from the button over the plot or, by keys, from the layout controls.
    void openSetup(bool byKeys);
    void closeSetup(bool byKeys);
    // Makes the edits in the open setup and adds what they save to m_expected.
    void editSetup(const QList<SetupEdit> &edits, bool byKeys, bool intoHistogram);
    void actOnSetup(Step step, bool byKeys);
    // Empty when the state holds what the row made; otherwise what differs.
    QString checkPage(Step step, int value, const QJsonObject &root) const;
    QString checkLayout(Step step, const QJsonObject &layout, const QStringList &pageFiles) const;
    QString checkWorkspaces(Step step, const QStringList &names, const QString &current,
                            const QJsonObject &shown) const;

    QString dataFolder() const { return home().filePath("data/Kavori/Pellaris"); }
    QString pagePath(const QString &name) const { return dataFolder() + "/pages/" + name + ".klp"; }
    QStringList pageFiles() const;
    QStringList workspaceFolders() const;
    LayoutPresenter *layout() const;
    LayoutWorkspacePresenter *workspacePresenter() const;
    PlotPresenter *shownRoot() const;

    QQuickItem *item(const QString &name, QQuickItem *within = nullptr) const;
    QList<QQuickItem *> items(const QString &name, QQuickItem *within = nullptr) const;
    QQuickItem *reading(const QString &text, QQuickItem *within = nullptr) const;
    // The page explorer's row of the page.
    QQuickItem *explorerRow(const QString &name) const;
    QQuickItem *measurement(const QString &channelName) const;
    QPoint centre(QQuickItem *target) const;
    void settle();
    void click(QQuickItem *target);
    void drag(const QPoint &from, const QPoint &to, const std::function<void()> &whileOver = {});
    void dropChannel(const QString &channelName, QQuickItem *onto, const QString &picture = QString());
    void menuEntry(const QString &menuTitle, const QString &entryName, const QString &picture = QString());
    void type(const QString &text);
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    QString focused() const;
    bool dataViewHasKeys() const;
    QImage grab(const QString &name);
    bool waitUntil(const std::function<bool()> &done);

    QString m_raceLog;
    QByteArray m_track;
    ManualClock m_clock;
    std::unique_ptr<ProgramObjects> m_program;
    KaQuickView *m_window = nullptr;
    QHash<QString, qint64> m_ids;
    // What a setup row leaves in the saved pane, and in its histogram.
    QJsonObject m_expected;
    QJsonObject m_expectedHistogram;
};

} // namespace PanesWindow
