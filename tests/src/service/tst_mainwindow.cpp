// The main document as a window shows it: the title, the tool buttons and their cycles, the
// progress bar's rules, the window entries of the File menu, the Tools menu without distance
// data, the settings view's panels and fields, and the log download view against a unit on
// loopback. Pictures go to test-output/.
#include "applicationfonts.h"
#include "builtinkeyboardshortcuts.h"
#include "clientsetuppackpresenter.h"
#include "configurationpresenter.h"
#include "datafolders.h"
#include "helppresenter.h"
#include "keyboardshortcuts.h"
#include "layoutpresenter.h"
#include "pagepresenter.h"
#include "plotchannelsettings.h"
#include "localhttpserver.h"
#include "logdownloadpresenter.h"
#include "qmltypes.h"
#include "settingspresenter.h"
#include "toastmanager.h"

#include "messages_pellaris.pb.h"
#include "programwindow.h"

#include <QColor>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickView>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The log data presenter as the main document sees it: the properties it binds and the calls
// it makes, recorded.
class LogsPresenterDouble : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool logOpen MEMBER logOpen NOTIFY changed)
    Q_PROPERTY(QVariantMap mathCompileMessages MEMBER mathCompileMessages NOTIFY changed)
    Q_PROPERTY(bool noDistanceData MEMBER noDistanceData NOTIFY changed)
    Q_PROPERTY(int circuitOrDragMode MEMBER circuitOrDragMode NOTIFY changed)
    Q_PROPERTY(bool loadingOrClosing MEMBER loadingOrClosing NOTIFY changed)
    Q_PROPERTY(bool busy MEMBER busy NOTIFY changed)
    Q_PROPERTY(bool playingLog MEMBER playingLog NOTIFY changed)
    Q_PROPERTY(QString referenceFileName MEMBER referenceFileName NOTIFY changed)
    Q_PROPERTY(QString referenceSectorName MEMBER referenceSectorName NOTIFY changed)
    Q_PROPERTY(QStringList trackMapShortList MEMBER trackMapShortList NOTIFY changed)
    Q_PROPERTY(int trackMapShortListIndex MEMBER trackMapShortListIndex NOTIFY changed)

public:
    // Messages are keyed by an expression's output channel id written as text: mathsPopup() stores
    // one under "100" for the expression whose output channel is 100.
    QVariantMap mathCompileMessages;
    // False at the start, so "Export Log" is off until a test sets it: exportLogOpensTheDialog()
    // checks both states.
    bool logOpen = false;
    bool noDistanceData = false;
    // Starts at 4, which the tool button labels "Auto (None)".
    int circuitOrDragMode = 4;
    bool loadingOrClosing = false;
    bool busy = false;
    bool playingLog = false;
    QString referenceFileName;
    QString referenceSectorName;
    QStringList trackMapShortList;
    int trackMapShortListIndex = -1;
    // The modes asked for through switchCircuitOrDragMode(), in call order. circuitOrDragMode
    // itself is left alone, so a test sees what the button requested separately from what it
    // shows, and a double call would show up as a second entry.
    QList<int> requestedModes;

    // Sets a member through its property name, as a document would see it, and then announces it.
    // The name must match a declared property exactly: for any other name setProperty() would only
    // attach a dynamic property and leave the members as they were. One signal serves all the
    // properties declared here, so a change to one makes bindings on the others evaluate again
    // too.
    void set(const char *name, const QVariant &value)
    {
        setProperty(name, value);
        // A MEMBER property already emits its notify signal when the value differs; this emit also
        // covers setting a value equal to the current one.
        emit changed();
    }
    Q_INVOKABLE void switchCircuitOrDragMode(int mode) { requestedModes.append(mode); }
    // Empty on purpose: calling a method that does not exist raises a TypeError in QML, so these
    // three let a document make its calls with no log behind them.
    Q_INVOKABLE void closeFile() { }
    Q_INVOKABLE void openFile(const QString &) { }
    Q_INVOKABLE void measureChannels(const QList<int> &) { }

signals:
    void changed();
    // Carries the progress as a fraction, not a percentage: progressRules() sends 0.426 and
    // expects the text "43%". Nothing is stored, so a document created after the emit never learns
    // of it.
    void loadingProgressChanged(float loadingProgress);
};

// The workspace presenter as the File menu and the title see it: a list of names and the current
// one, both announced by the same signal.
class WorkspacesDouble : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList workspaceNames MEMBER workspaceNames NOTIFY changed)
    Q_PROPERTY(QString currentWorkspaceName MEMBER currentWorkspaceName NOTIFY changed)

public:
    // Two names to start with and no current one, the state in which the title carries no "[...]"
    // part. A test may append to this list directly, but only the next set() tells the document
    // about it.
    QStringList workspaceNames{"default", "Race"};
    QString currentWorkspaceName;
    Q_INVOKABLE void selectWorkspace(const QString &name) { set(name); }
    // Emits even when the name is unchanged, which makes it usable as the announcement for a
    // direct edit of workspaceNames.
    void set(const QString &name)
    {
        currentWorkspaceName = name;
        emit changed();
    }

signals:
    void changed();
};

// The release notes presenter reduced to a flag and two counters. hasNewNotes has a signal of its
// own, so the news can be announced without the loading, error and model bindings being evaluated
// again.
class ReleaseNotesDouble : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loading MEMBER loading NOTIFY changed)
    Q_PROPERTY(QString errorString MEMBER errorString NOTIFY changed)
    Q_PROPERTY(bool hasNewNotes MEMBER hasNewNotes NOTIFY hasNewNotesChanged)
    Q_PROPERTY(QObject *model MEMBER model NOTIFY changed)

public:
    bool loading = false;
    QString errorString;
    bool hasNewNotes = false;
    QObject *model = nullptr;
    // Counts of the calls the document made; newReleaseNotesOpenThePopup() expects exactly one of
    // both.
    int refreshes = 0;
    int dismissals = 0;
    Q_INVOKABLE void refresh() { ++refreshes; }
    // Clears the flag before announcing it, so a handler that reads hasNewNotes during the signal
    // already sees false.
    Q_INVOKABLE void dismissNewNotes()
    {
        ++dismissals;
        hasNewNotes = false;
        emit hasNewNotesChanged();
    }

signals:
    void changed();
    void hasNewNotesChanged();
};

// Returns the picture folder and makes sure it is there, since QImage::save() does not create
// directories. mkpath() also succeeds when the folder already exists, so it can be called before
// each picture.
QString outputDir()
{
    const QString dir = QStringLiteral(PELLARIS_TEST_OUTPUT_DIR) + QStringLiteral("/mainwindow");
    QDir().mkpath(dir);
    return dir;
}

} // namespace

// Shows a document and leaves the calling test if that failed. A QVERIFY inside show() returns
// from show() only, so without the check the test would go on with a view that has no root object.
// The argument must be a string literal because of QStringLiteral, and the do/while makes the
// macro a single statement.
#define SHOW(source)                                                                                                   \
    do {                                                                                                               \
        show(QStringLiteral(source));                                                                                  \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

// Runs the real QML documents over real settings, layout and help presenters, with the log data
// and workspaces doubled. A function works between init(), which makes fresh presenters, and
// cleanup(), which drops them. It sets the state a document should start from, calls SHOW, then
// acts through object names and signals and compares properties. State set before SHOW tests what
// a document reads on creation; state set after it tests the bindings.
class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void title_data();
    void title();
    void circuitOrDragCycle_data();
    void circuitOrDragCycle();
    void panesCycle();
    void subWindowsFollowTheLayout_data();
    void subWindowsFollowTheLayout();
    void panesShowTheirViews_data();
    void panesShowTheirViews();
    void layoutKeysAndDividers();
    void aPressAnywhereSelectsItsSubWindow();
    void playAndLayoutButtons();
    void progressRules_data();
    void progressRules();
    void windowEntries_data();
    void windowEntries();
    void withoutDistanceData();
    void exportLogOpensTheDialog();
    void setupPackExportThenImport();
    void dataViewKeysAndDrawers();
    void workspaceEntriesFollowTheList();
    void newReleaseNotesOpenThePopup();
    void picture();
    void floatingGaugeFromTheMenu();
    void helpPanelFromTheMenu();
    void mathsPopup();
    void userChannelsPopup();
    void settingsPanels();
    void settingsFieldWritesOnce_data();
    void settingsFieldWritesOnce();
    void logDownloadView();
    void logDownloadToasts();
    void logDownloadFolderAsPath_data();
    void logDownloadFolderAsPath();
    void logDownloadDeleteToasts_data();
    void logDownloadDeleteToasts();
    void logDownloadEntryOpensTheView();

private:
    QObject *find(const char *name) const;
    QQuickItem *logRow(int row) const;
    QObject *inRow(int row, const char *name) const;
    QVariant evaluate(const QString &expression) const;
    void trigger(const char *name);
    void show(const QString &source);

    // Temporary folder handed to the window set-up in initTestCase(). It lives as long as the test
    // object, so it is still there for the last function, and is deleted with it.
    QTemporaryDir m_home;
    // The declaration order matters: members are destroyed in reverse, so the view goes first and
    // the settings, which the layout presenter was given a pointer to, go last. cleanup() follows
    // the same order.
    std::unique_ptr<SettingsPresenter> m_settings;
    std::unique_ptr<LayoutPresenter> m_layout;
    std::unique_ptr<LogsPresenterDouble> m_logs;
    std::unique_ptr<WorkspacesDouble> m_workspaces;
    std::unique_ptr<HelpPresenter> m_help;
    std::unique_ptr<QQuickView> m_view;
    // These three are borrowed, not owned, and only show() reads them. A test points one at a
    // local object before SHOW and sets it back to null straight after, so a later function's
    // show() is not handed an object that has gone out of scope. Null means the document sees the
    // presenter as absent.
    QObject *m_keyboardShortcuts = nullptr;
    QObject *m_releaseNotes = nullptr;
    QObject *m_logDownload = nullptr;
};

void tst_MainWindow::initTestCase()
{
    QVERIFY(m_home.isValid());
    // The name and version are the text title() expects at the head of the window title, "Pellaris
    // - 1.1.1".
    QCoreApplication::setApplicationName(QStringLiteral("Pellaris"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.1.1"));
    ProgramWindow::setUpSoftwareWindow(m_home);
}

// Gives every function the same starting point. The stored settings and the data folder are
// emptied before any presenter is constructed, so that none starts from what an earlier function
// left. If a check fails here, Qt Test skips the function itself but still runs cleanup().
void tst_MainWindow::init()
{
    // Several tests lean on this for their expected defaults: settingsFieldWritesOnce() expects
    // 1.32 and 4.08 without ever setting them, and layoutKeysAndDividers() expects a column ratio
    // of 0.5.
    QSettings().clear();
    // The layout presenter writes the start-up layout half a second after a change, so a function
    // that ran longer than that (any of them on a slow machine) would hand its layout to the next.
    QVERIFY(QDir(applicationDataFolder()).removeRecursively());
    // Made before the layout presenter, which takes a plain pointer to it and so must not outlive
    // it.
    m_settings = std::make_unique<SettingsPresenter>();
    m_layout = std::make_unique<LayoutPresenter>(m_settings.get());
    // The first window is the default case; title() and windowEntries() override it before they
    // show the document.
    m_layout->set_isPrimaryWindow(true);
    m_logs = std::make_unique<LogsPresenterDouble>();
    m_workspaces = std::make_unique<WorkspacesDouble>();
    m_help = std::make_unique<HelpPresenter>();
    // Read from the compiled-in resources, so the contextTopic() comparisons run against the
    // program's own topics and not a test copy.
    QVERIFY(m_help->loadTopics(QStringLiteral(":/config/help-topics.yaml")));
}

// Drops everything in the reverse of the order in which it was made. The view goes first because
// its bindings hold the presenters through context properties. Resetting an empty pointer does
// nothing, so a function that has already dropped its view needs no special case.
void tst_MainWindow::cleanup()
{
    m_view.reset();
    m_help.reset();
    m_workspaces.reset();
    m_logs.reset();
    m_layout.reset();
    m_settings.reset();
}

// Loads one document into a new view with its own engine and waits until it is on screen. The
// context properties are set before the source, so the first evaluation of the bindings already
// finds the presenters. A failure here marks the test as failed but returns only to the caller,
// which is why tests go through SHOW.
void tst_MainWindow::show(const QString &source)
{
    m_view = std::make_unique<QQuickView>();
    // The component modules lie in the resources under this path; without it the documents'
    // imports of them would not resolve.
    m_view->engine()->addImportPath(QStringLiteral("qrc:/modules"));
    QQmlContext *context = m_view->rootContext();
    context->setContextProperty(QStringLiteral("quickView"), m_view.get());
    context->setContextProperty(QStringLiteral("settingsPresenter"), m_settings.get());
    context->setContextProperty(QStringLiteral("layoutPresenter"), m_layout.get());
    context->setContextProperty(QStringLiteral("logsDataPresenter"), m_logs.get());
    context->setContextProperty(QStringLiteral("workspacePresenter"), m_workspaces.get());
    context->setContextProperty(QStringLiteral("helpPresenter"), m_help.get());
    context->setContextProperty(QStringLiteral("keyboardShortcuts"), m_keyboardShortcuts);
    // The configuration, setup packs, log download, summary and release notes are absent.
    context->setContextProperty(QStringLiteral("releaseNotesPresenter"), m_releaseNotes);
    // Naming the absent presenters as null matters: an unknown name raises a ReferenceError in
    // QML, while null can be tested for, and that is how the menu entries come to be off.
    for (const char *absent : {"config", "clientSetupPackPresenter", "logDownloadPresenter", "logsSummaryPresenter"})
        context->setContextProperty(QString::fromLatin1(absent), nullptr);
    // Must follow the loop above, which has just set this name to null. Without a unit the null
    // stays.
    if (m_logDownload)
        context->setContextProperty(QStringLiteral("logDownloadPresenter"), m_logDownload);
    // The root item takes the window's size, so positions and widths in the tests are those of a
    // 1250 by 720 window whatever size the document asks for itself.
    m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    m_view->resize(1250, 720);
    m_view->setSource(QUrl(source));
    // Resource documents load synchronously, so the status is final here. The message is guarded
    // because constFirst() must not be called on an empty list, and a ready view has no errors to
    // quote.
    QVERIFY2(m_view->status() == QQuickView::Ready,
             qPrintable(m_view->errors().isEmpty() ? QString() : m_view->errors().constFirst().toString()));
    m_view->show();
    // Grabbed pictures and simulated input need a window that is really exposed, and some of the
    // document's work, such as asking for release notes, starts only after its first frame.
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    QVERIFY(ProgramWindow::waitForFirstFrame(m_view.get()));
}

// Looks an object up by its objectName anywhere below the root object. A name that is not there,
// or a call before a view exists, gives a warning and null. Tests that expect an object to be
// missing call findChild() themselves, to keep the warning out of the log.
QObject *tst_MainWindow::find(const char *name) const
{
    QQuickItem *root = m_view ? m_view->rootObject() : nullptr;
    QObject *object = root ? root->findChild<QObject *>(QString::fromLatin1(name)) : nullptr;
    if (!object)
        qWarning() << "no object" << name;
    return object;
}

// Chooses a menu entry by emitting its signal instead of opening the menu and clicking. Emitting
// works on a disabled entry as well, so the enabled state is checked first, as a user could not
// choose it otherwise. The handlers run before this returns. A failed check ends only this helper;
// the calling test is marked as failed and carries on.
void tst_MainWindow::trigger(const char *name)
{
    QObject *item = find(name);
    QVERIFY(item);
    QVERIFY(item->property("enabled").toBool());
    QVERIFY(QMetaObject::invokeMethod(item, "triggered"));
}

// The three rows cover both optional parts: "(Primary)" appears only for the primary window, and
// "[...]" disappears altogether when the workspace name is empty. Mode 0 reads "Time" and 1
// "Distance".
void tst_MainWindow::title_data()
{
    QTest::addColumn<bool>("primary");
    QTest::addColumn<QString>("workspace");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("title");
    QTest::newRow("primary, workspace, time") << true << "Race" << 0 << "Pellaris - 1.1.1 (Primary) [Race] | Time";
    QTest::newRow("second window, distance") << false << "Race" << 1 << "Pellaris - 1.1.1 [Race] | Distance";
    QTest::newRow("no workspace") << true << "" << 0 << "Pellaris - 1.1.1 (Primary) | Time";
}

// Sets all three inputs before the document exists, then expects the same string on the root
// object, which is what the window itself uses, and in the title text drawn inside the content.
void tst_MainWindow::title()
{
    QFETCH(bool, primary);
    QFETCH(QString, workspace);
    QFETCH(int, mode);
    QFETCH(QString, title);
    m_layout->set_isPrimaryWindow(primary);
    m_workspaces->set(workspace);
    m_settings->set_xAxisMode(XAxis::XAxisMode(mode));
    SHOW("qrc:/qml/Main.qml");
    QCOMPARE(m_view->rootObject()->property("title").toString(), title);
    QCOMPARE(find("windowTitle")->property("text").toString(), title);
    QCOMPARE(find("xAxisButton")->property("tip").toString(),
             mode == 1 ? QStringLiteral("Distance Mode (F9 to toggle)") : QStringLiteral("Time Mode (F9 to toggle)"));
    // In distance mode there is nothing to play.
    QCOMPARE(find("playButton")->property("visible").toBool(), mode == 0);
}

// The requested column is the mode the button asks for, not the one that follows. Both automatic
// results go to forced circuit (2), that goes to forced drag (3), and that goes to 4.
void tst_MainWindow::circuitOrDragCycle_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("requested");
    QTest::newRow("auto circuit") << 0 << "Auto (Circuit)" << 2;
    QTest::newRow("auto drag") << 1 << "Auto (Drag)" << 2;
    QTest::newRow("forced circuit") << 2 << "Forced (Circuit)" << 3;
    QTest::newRow("forced drag") << 3 << "Forced (Drag)" << 4;
    // The automatic choice runs again rather than moving on to a forced mode.
    QTest::newRow("auto none") << 4 << "Auto (None)" << 4;
    // A number outside the five known modes still gets a label, and a click on it asks for 4,
    // which leads back into the cycle.
    QTest::newRow("unknown") << 9 << "Unknown Mode" << 4;
}

void tst_MainWindow::circuitOrDragCycle()
{
    QFETCH(int, mode);
    QFETCH(QString, label);
    QFETCH(int, requested);
    SHOW("qrc:/qml/Main.qml");
    // Set after the document is shown, so the label has to follow through its binding.
    m_logs->set("circuitOrDragMode", mode);
    QObject *button = find("circuitOrDragButton");
    QCOMPARE(button->property("text").toString(), label);
    // The width is the same for the shortest and the longest label, so the buttons beside it do
    // not move as the mode cycles.
    QCOMPARE(button->property("width").toInt(), 120);
    QVERIFY(QMetaObject::invokeMethod(button, "clicked"));
    // Exactly one request per click. The double does not apply it, so the comparison holds the
    // button's own choice only.
    QCOMPARE(m_logs->requestedModes, QList<int>{requested});
}

// Walks the button once round its cycle and one step further. Label and mode are read before each
// click, so the fifth reading shows the wrap: 1, 2, 3, 4 and then 1 again.
void tst_MainWindow::panesCycle()
{
    SHOW("qrc:/qml/Main.qml");
    m_layout->set_layoutMode(1);
    QObject *button = find("panesButton");
    QCOMPARE(button->property("tip").toString(), QStringLiteral("Cycle Layout Panes (1-4)"));
    QStringList labels;
    QList<int> modes;
    for (int i = 0; i < 5; ++i) {
        labels.append(button->property("text").toString());
        modes.append(m_layout->layoutMode());
        QVERIFY(QMetaObject::invokeMethod(button, "clicked"));
    }
    QCOMPARE(modes, (QList<int>{1, 2, 3, 4, 1}));
    QCOMPARE(labels, (QStringList{"1 Pane", "2 Panes", "3 Panes", "4 Panes", "1 Pane"}));
}

// Eight rows: each of the four pane counts with and without the aux page, because the strip takes
// its height from the panes below it.
void tst_MainWindow::subWindowsFollowTheLayout_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("aux");
    for (int mode = 1; mode <= 4; ++mode) {
        QTest::addRow("%d panes", mode) << mode << false;
        QTest::addRow("%d panes and the aux page", mode) << mode << true;
    }
}

// Sub-windows 1 and 2 are the left column's upper and lower panes, 3 and 4 the right column's;
// the first `layoutMode` of them are shown at the layout's split ratios, and sub-window 0 is the
// strip above them while the aux page is shown.
void tst_MainWindow::subWindowsFollowTheLayout()
{
    QFETCH(int, mode);
    QFETCH(bool, aux);
    // Everything is set before the document is created, so this covers the geometry it starts
    // with. layoutKeysAndDividers() covers later changes.
    m_layout->set_layoutMode(mode);
    m_layout->set_auxPageVisible(aux);
    // The four ratios all differ from one another, and none is 0.5, so a pane that used the wrong
    // ratio, or one left at an even split, would miss its expected size.
    m_layout->set_horisontalSplitRatio(0.6);
    m_layout->set_doubleDeckerPlotsSplitRatio(0.3);
    m_layout->set_rhsDoubleDeckerPlotsSplitRatio(0.7);
    m_layout->set_auxPageSplitRatio(0.25);
    SHOW("qrc:/qml/Main.qml");
    auto *main = qobject_cast<QQuickItem *>(find("mainPanes"));
    auto *area = qobject_cast<QQuickItem *>(find("plotArea"));
    QVERIFY(main && area);
    QList<QQuickItem *> sub;
    for (int i = 0; i < 5; ++i) {
        sub.append(qobject_cast<QQuickItem *>(find(qPrintable(QStringLiteral("subWindow%1").arg(i)))));
        QVERIFY(sub.last());
        // Sub-window 0 follows the aux flag alone; the others show when their number is at most
        // the mode. In mode 2, for example, 1 and 2 are visible and 3 and 4 are not.
        QCOMPARE(sub.last()->isVisible(), i == 0 ? aux : i <= mode);
    }
    // The panes sit in different parents, so their own coordinates cannot be compared. Mapping
    // them all into the plot area gives them one origin.
    const auto rect = [area](QQuickItem *item) { return item->mapRectToItem(area, item->boundingRect()); };
    const QRectF whole = rect(main);
    const QRectF upperLeft = rect(sub[1]);
    // There is a single column until the third pane appears, so in modes 1 and 2 the horizontal
    // ratio must have no effect. With panes 1000 pixels wide, mode 3 would give the left column
    // 600.
    const double leftShare = mode >= 3 ? 0.6 : 1.0;
    QVERIFY2(qAbs(upperLeft.width() - whole.width() * leftShare) <= 4,
             qPrintable(QStringLiteral("%1 of %2").arg(upperLeft.width()).arg(whole.width())));
    // The upper left pane fills the height in mode 1 and takes 0.3 of it from mode 2 on. The 4
    // pixels allowed leave room for the gap between panes, which the strict comparisons below
    // require.
    QVERIFY(qAbs(upperLeft.height() - whole.height() * (mode >= 2 ? 0.3 : 1.0)) <= 4);
    if (mode >= 2) {
        const QRectF lowerLeft = rect(sub[2]);
        QVERIFY(lowerLeft.top() > upperLeft.bottom() && qAbs(lowerLeft.bottom() - whole.bottom()) <= 1);
        QCOMPARE(lowerLeft.left(), upperLeft.left());
    }
    // With three panes the right column is a single pane of full height; only the fourth pane
    // brings in the right column's own ratio of 0.7.
    if (mode >= 3) {
        const QRectF upperRight = rect(sub[3]);
        QVERIFY(upperRight.left() > upperLeft.right() && qAbs(upperRight.right() - whole.right()) <= 1);
        QVERIFY(qAbs(upperRight.height() - whole.height() * (mode >= 4 ? 0.7 : 1.0)) <= 4);
    }
    if (mode >= 4) {
        const QRectF lowerRight = rect(sub[4]);
        QVERIFY(lowerRight.top() > rect(sub[3]).bottom() && qAbs(lowerRight.bottom() - whole.bottom()) <= 1);
    }
    if (aux) {
        const QRectF strip = rect(sub[0]);
        QVERIFY(strip.bottom() < whole.top());
        QCOMPARE(strip.width(), area->width());
        auto *preview = qobject_cast<QQuickItem *>(find("previewStrip"));
        // The aux ratio applies to what is left after the preview strip and 4 pixels are taken
        // off. With an area of 704 and a preview of 100 pixels, that would be (704 - 100 - 4) *
        // 0.25 = 150.
        QVERIFY(qAbs(strip.height() - (area->height() - preview->height() - 4) * 0.25) <= 2);
    } else {
        // Without the aux page nothing is kept free above the panes: they start at the very top of
        // the area.
        QCOMPARE(whole.top(), 0.0);
    }
    if (mode == 4 && aux)
        QVERIFY(m_view->grabWindow().save(outputDir() + "/sub-windows.png"));
}

void tst_MainWindow::panesShowTheirViews_data()
{
    QTest::addColumn<int>("subWindow");
    QTest::newRow("a shown sub-window") << 1;
    // The views of a sub-window the layout hides are made when it first shows.
    QTest::newRow("a hidden sub-window, then shown") << 4;
}

// Each leaf of a page shows the view its plot type names; a split places its two children. The
// track map's 3-D scene needs a hardware-backed window, which this software-drawn one is not: it
// is seen in the program's own picture (tst_startup) and its view's test.
void tst_MainWindow::panesShowTheirViews()
{
    QFETCH(int, subWindow);
    // Builds the JSON of a single plot. Leaves and splits share one object kind and are told apart
    // by hasChildren.
    const auto leaf = [](int type) {
        return QJsonObject{{"object", "PlotPresenter"}, {"hasChildren", false}, {"plotType", type}};
    };
    // Builds a split: its two children are leaves or further splits, which is how the page below
    // nests three levels deep.
    const auto split = [](int direction, const QJsonObject &first, const QJsonObject &second) {
        return QJsonObject{{"object", "PlotPresenter"}, {"hasChildren", true}, {"splitType", direction},
                           {"child1", first}, {"child2", second}};
    };
    const int line = 0, scatter = 1, splitTimes = 3, lapMatrix = 5, histogram = 6;
    // The scatter's third channel colours its points by the colour points it carries.
    QJsonObject colouredScatter = leaf(scatter);
    // Two colour points, green at 0 and red at 100; the test later looks for the second one in the
    // scatter view to see that they came through.
    const QJsonArray points{QJsonObject{{"value", 0}, {"color", "#00ff00"}}, QJsonObject{{"value", 100}, {"color", "#ff0000"}}};
    colouredScatter.insert("channelSettings", QJsonArray{QJsonObject{{"channelID", 1}}, QJsonObject{{"channelID", 2}},
                                                         QJsonObject{{"channelID", 3}, {"colorPoints", points}}});
    // One page with all five kinds of view. The lap matrix and split times sit one level deeper
    // than the rest, so a split inside a split's child is covered as well.
    const QJsonObject root = split(1, split(0, leaf(line), colouredScatter),
                                   split(0, leaf(histogram), split(1, leaf(splitTimes), leaf(lapMatrix))));
    auto *page = new PagePresenter(m_layout.get(), QJsonObject{{"name", "All"}, {"rootPresenter", root}});
    m_layout->set_layoutMode(1);
    // The page is announced before the view exists, so the document has to find it when it is
    // created and cannot rely on catching the signal.
    emit m_layout->pageAdded(page, subWindow);
    SHOW("qrc:/qml/Main.qml");
    auto *panes = qobject_cast<QQuickItem *>(find(qPrintable(QStringLiteral("subWindow%1").arg(subWindow))));
    QVERIFY(panes);
    // Lists the kinds of view found below the sub-window. The names come back in the fixed order
    // of the loop, not the page's order, and once per kind, so the result compares directly with a
    // literal list. A type defined in QML has a class name with a generated ending, such as
    // LinePlot_QMLTYPE_12, so only the beginning is compared.
    const auto viewsShown = [panes] {
        QStringList shown;
        const QList<QQuickItem *> all = panes->findChildren<QQuickItem *>();
        for (const char *kind : {"LinePlot", "ScatterPlot", "HistogramPlot", "SplitTimeView", "LapMatrixView"}) {
            const bool found = std::any_of(all.begin(), all.end(), [kind](QQuickItem *item) {
                return QString::fromLatin1(item->metaObject()->className()).startsWith(QLatin1String(kind));
            });
            if (found)
                shown.append(QString::fromLatin1(kind));
        }
        return shown;
    };
    // Taken by the row for sub-window 4 only, because mode 1 hides it. It must hold no views yet,
    // and they must all be there once mode 4 has shown it.
    if (!panes->isVisible()) {
        QCOMPARE(viewsShown(), QStringList());
        m_layout->set_layoutMode(4);
        QVERIFY(panes->isVisible());
    }
    QCOMPARE(viewsShown(), (QStringList{"LinePlot", "ScatterPlot", "HistogramPlot", "SplitTimeView", "LapMatrixView"}));
    // Searched again here because the views may have been created only by the change of mode
    // above. The comparison just before has proved that a ScatterPlot exists, so the iterator can
    // be dereferenced.
    const QList<QQuickItem *> all = panes->findChildren<QQuickItem *>();
    const auto scatterItem = std::find_if(all.begin(), all.end(), [](QQuickItem *item) {
        return QByteArray(item->metaObject()->className()).startsWith("ScatterPlot");
    });
    // The points were given as JSON on the third channel and arrive at the view as typed values:
    // two of them, in the order given.
    const PlotColorPointList colours = (*scatterItem)->property("colorPoints").value<PlotColorPointList>();
    QCOMPARE(colours.size(), 2);
    QCOMPARE(colours.at(1).color, QStringLiteral("#ff0000"));
    if (subWindow == 1)
        QVERIFY(m_view->grabWindow().save(outputDir() + "/pane-kinds.png"));
    // Hidden again, the sub-window keeps what it made.
    m_layout->set_layoutMode(subWindow == 1 ? 1 : 3);
    // Row 1 stays in mode 1 and is still visible. Row 4 went from mode 4 to 3, so it is hidden and
    // yet must still report all five views.
    QVERIFY(subWindow == 1 || !panes->isVisible());
    QCOMPARE(viewsShown().size(), 5);
}

// Clicks the play, editing and laps buttons and follows each click into its presenter and back to
// the tip, which names what the next click will do, not the present state.
void tst_MainWindow::playAndLayoutButtons()
{
    SHOW("qrc:/qml/Main.qml");
    QObject *play = find("playButton");
    QCOMPARE(play->property("tip").toString(), QStringLiteral("Play"));
    QVERIFY(QMetaObject::invokeMethod(play, "clicked"));
    // The document itself writes this property on the double; nothing in the test sets it.
    QVERIFY(m_logs->playingLog);
    QCOMPARE(play->property("tip").toString(), QStringLiteral("Stop"));

    QObject *editing = find("layoutEditingButton");
    QCOMPARE(editing->property("tip").toString(), QStringLiteral("Edit Layout"));
    // The help follows what is being done: the general topic applies until layout editing starts,
    // and the editor's own topic from then on.
    QCOMPARE(m_help->contextTopic(), QStringLiteral("pellaris"));
    QVERIFY(QMetaObject::invokeMethod(editing, "clicked"));
    QVERIFY(m_layout->layoutEditing());
    QCOMPARE(editing->property("tip").toString(), QStringLiteral("Finish Editing Layout"));
    QCOMPARE(m_help->contextTopic(), QStringLiteral("layout-editor"));

    QObject *laps = find("lapsButton");
    // The starting value is read, not assumed, so the test holds for either default. If the laps
    // were shown, the click hides them and the tip must offer to show them again.
    const bool shown = m_layout->showLaps();
    QVERIFY(QMetaObject::invokeMethod(laps, "clicked"));
    QCOMPARE(m_layout->showLaps(), !shown);
    QCOMPARE(laps->property("tip").toString(),
             shown ? QStringLiteral("Show Laps and Sectors on Plots")
                   : QStringLiteral("Hide Laps and Sectors on Plots"));
    QVERIFY(!find("betaBadge")->property("visible").toBool());
}

// Progress 0 while something is running means "not known yet", so the bar is indeterminate. Any
// other progress is shown as it is, while the text rounds it: 0.426 stays 0.426 on the bar and
// reads "43%". Being busy alone moves the bar but gives no text.
void tst_MainWindow::progressRules_data()
{
    QTest::addColumn<bool>("loadingOrClosing");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<double>("progress");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("indeterminate");
    QTest::addColumn<QString>("text");
    QTest::newRow("idle") << false << false << 0.0 << 0.0 << false << "";
    QTest::newRow("opening, no progress yet") << true << false << 0.0 << 0.0 << true << "Opening log…";
    QTest::newRow("opening, partway") << true << false << 0.426 << 0.426 << false << "Opening log… 43%";
    // A finished open shows an empty bar rather than a full one.
    QTest::newRow("finished") << false << false << 1.0 << 0.0 << false << "";
    QTest::newRow("busy without progress") << false << true << 0.0 << 0.0 << true << "";
}

void tst_MainWindow::progressRules()
{
    QFETCH(bool, loadingOrClosing);
    QFETCH(bool, busy);
    QFETCH(double, progress);
    QFETCH(double, value);
    QFETCH(bool, indeterminate);
    QFETCH(QString, text);
    SHOW("qrc:/qml/Main.qml");
    // The flags go first and the progress after them, as separate signals, and both only once the
    // document is there to receive them.
    m_logs->set("loadingOrClosing", loadingOrClosing);
    m_logs->set("busy", busy);
    emit m_logs->loadingProgressChanged(float(progress));
    QObject *bar = find("loadingProgress");
    QCOMPARE(bar->property("height").toInt(), 12);
    // The value has passed through a float, so 0.426 comes back very slightly off; an exact
    // comparison with the double would fail.
    QVERIFY(qAbs(bar->property("value").toDouble() - value) < 1e-6);
    QCOMPARE(bar->property("indeterminate").toBool(), indeterminate);
    QCOMPARE(bar->property("text").toString(), text);
}

// The primary window can never close itself from the menu, however many windows there are.
// Creating adds one up to four: the last row starts at four and stays there, although its entry is
// still enabled.
void tst_MainWindow::windowEntries_data()
{
    QTest::addColumn<bool>("primary");
    QTest::addColumn<int>("windows");
    QTest::addColumn<bool>("closeEnabled");
    QTest::addColumn<int>("afterCreate");
    QTest::newRow("primary alone") << true << 1 << false << 2;
    QTest::newRow("primary of two") << true << 2 << false << 3;
    QTest::newRow("second of two") << false << 2 << true << 3;
    QTest::newRow("fourth of four") << false << 4 << true << 4;
}

void tst_MainWindow::windowEntries()
{
    QFETCH(bool, primary);
    QFETCH(int, windows);
    QFETCH(bool, closeEnabled);
    QFETCH(int, afterCreate);
    m_layout->set_isPrimaryWindow(primary);
    // Sets the count as if the windows were already open; only the number matters to the entries,
    // and no second window is made.
    m_settings->set_windowCount(windows);
    SHOW("qrc:/qml/Main.qml");
    QCOMPARE(find("closeWindowItem")->property("enabled").toBool(), closeEnabled);
    trigger("createWindowItem");
    QCOMPARE(m_settings->windowCount(), afterCreate);
    // Entries whose objects are absent are off, whatever else holds.
    for (const char *off : {"mathsItem", "tablesItem", "userChannelsItem", "exportSetupPackItem", "importSetupPackItem",
                            "logDownloadItem"})
        QVERIFY2(!find(off)->property("enabled").toBool(), off);
}

// The two setup pack entries drive the presenter through their dialogs: what the export dialog
// wrote, the import dialog gives back.
void tst_MainWindow::setupPackExportThenImport()
{
    // The configuration presenter, the pack presenter and the file's folder are all local, so this
    // test hands them to the document itself.
    ConfigurationPresenter config(nullptr, QStringLiteral("api"), api::EnumReflectionAnchor_descriptor());
    // One named entry in each of the three parts, maths, user channels and tables, so that the
    // comparison at the end would notice a part left out of the pack.
    auto exported = std::make_shared<api::PellarisClientConfig>();
    exported->mutable_math()->add_groups()->set_name("exported maths");
    exported->mutable_userchannels()->add_channels()->set_name("exported channel");
    exported->mutable_tablechannels()->add_tablechannels()->set_name("exported table");
    config.setBinaryClientConfiguration(exported);
    ClientSetupPackPresenter packs(&config);
    SHOW("qrc:/qml/Main.qml");
    // Has to come after SHOW, because show() sets this name to null. The change of the context
    // property makes the two entries evaluate again and become enabled.
    m_view->rootContext()->setContextProperty(QStringLiteral("clientSetupPackPresenter"), &packs);
    QTemporaryDir dir;
    const QUrl file = QUrl::fromLocalFile(dir.filePath(QStringLiteral("maths.kamtc")));
    // Starts listening only now, so toasts from showing the document are not counted.
    QSignalSpy toasts(&ToastManager::instance(), &ToastManager::toastRequested);

    // Each entry makes and opens its dialog, which is answered directly: choosing a file in it is
    // the file dialogs' own test.
    for (const char *entry : {"exportSetupPackItem", "importSetupPackItem"})
        QVERIFY2(find(entry)->property("enabled").toBool(), entry);
    trigger("exportSetupPackItem");
    QObject *exportDialog = find("exportSetupPackDialog");
    QVERIFY(exportDialog);
    // The dialog is answered in the order a user's choice would have: the file is set, then
    // acceptance is signalled. Emitting accepted does not close the dialog, so it is closed
    // separately.
    QVERIFY(exportDialog->setProperty("selectedFile", file));
    QVERIFY(QMetaObject::invokeMethod(exportDialog, "accepted"));
    QVERIFY(QMetaObject::invokeMethod(exportDialog, "close"));
    QVERIFY(QFile::exists(file.toLocalFile()));

    // Replaces the configuration between the two steps. Without this the import would have nothing
    // to restore, and the final comparison would pass even if it did nothing. The new one has no
    // channels or tables, so these must come back from the file as well.
    auto edited = std::make_shared<api::PellarisClientConfig>();
    edited->mutable_math()->add_groups()->set_name("edited maths");
    config.setBinaryClientConfiguration(edited);
    trigger("importSetupPackItem");
    QObject *importDialog = find("importSetupPackDialog");
    QVERIFY(importDialog);
    QVERIFY(importDialog->setProperty("selectedFile", file));
    QVERIFY(QMetaObject::invokeMethod(importDialog, "accepted"));
    QVERIFY(QMetaObject::invokeMethod(importDialog, "close"));
    const auto &mounted = dynamic_cast<const api::PellarisClientConfig &>(*config.clientConfiguration());
    // Protobuf messages have no equality operator, so their serialised bytes are compared: this
    // covers every field at once.
    QCOMPARE(mounted.SerializeAsString(), exported->SerializeAsString());
    QStringList shown;
    for (const QList<QVariant> &toast : toasts)
        shown << toast.at(0).toString();
    QCOMPARE(shown, (QStringList{"Setup pack exported", "Setup pack imported"}));
    // The pack presenter ends with this function while the view lives on until cleanup(), so the
    // document lets go of it here.
    m_view->rootContext()->setContextProperty(QStringLiteral("clientSetupPackPresenter"), nullptr);
}

// Shows the document with distance data first and takes it away afterwards, so both the plain
// texts and the change are seen. The three drag marker entries turn off and say why, and the menu
// grows from 400 to 430 pixels for the longer texts.
void tst_MainWindow::withoutDistanceData()
{
    SHOW("qrc:/qml/Main.qml");
    QObject *item = find("dragMarkersAtCursorItem");
    QCOMPARE(item->property("text").toString(), QStringLiteral("Generate drag distance markers from cursor"));
    QCOMPARE(find("toolsMenu")->property("width").toInt(), 400);
    m_logs->set("noDistanceData", true);
    for (const char *name : {"dragMarkersAtCursorItem", "dragMarkersFromTriggerItem", "clearDragMarkersItem"}) {
        QObject *entry = find(name);
        QVERIFY2(entry->property("text").toString().endsWith(" (no distance data)"), name);
        QVERIFY2(!entry->property("enabled").toBool(), name);
    }
    QCOMPARE(find("toolsMenu")->property("width").toInt(), 430);
}

// "Export Log" waits for an open log, then opens the export dialog over the window's presenter.
void tst_MainWindow::exportLogOpensTheDialog()
{
    SHOW("qrc:/qml/Main.qml");
    // Checked before the log opens, because trigger() below proves only the enabled half of the
    // rule.
    QVERIFY(!find("exportLogItem")->property("enabled").toBool());
    m_logs->set("logOpen", true);
    trigger("exportLogItem");
    QObject *dialog = find("exportPopup");
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->property("visible").toBool());
    QCOMPARE(dialog->property("title").toString(), QStringLiteral("Export Log"));
    // The dialog must work on the very presenter the window uses, so the pointers are compared.
    QCOMPARE(dialog->property("presenter").value<QObject *>(), m_logs.get());
}

void tst_MainWindow::dataViewKeysAndDrawers()
{
    // Shortcuts are loaded only by the tests that press keys; the other documents run with a null
    // keyboardShortcuts.
    KeyboardShortcuts shortcuts;
    loadKeyboardShortcuts(&shortcuts);
    m_keyboardShortcuts = &shortcuts;
    SHOW("qrc:/qml/Main.qml");
    m_keyboardShortcuts = nullptr;
    // Key presses go to the item with the focus in the active window, so the window must be active
    // first, and the focus must be on the data view, for the keys below to mean anything.
    m_view->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    QVERIFY2(m_view->activeFocusItem(), "nothing has the keyboard focus");
    QCOMPARE(m_view->activeFocusItem()->objectName(), QStringLiteral("dataView"));
    // One press for each direction. The settings were cleared, so the axis starts at time, goes to
    // distance and comes back.
    QTest::keyClick(m_view.get(), Qt::Key_F9);
    QCOMPARE(m_settings->xAxisMode(), XAxis::Distance);
    QTest::keyClick(m_view.get(), Qt::Key_F9);
    QCOMPARE(m_settings->xAxisMode(), XAxis::Time);

    // Dragging the file drawer's edge 60 pixels to the right widens it by as much, stored.
    auto *edge = qobject_cast<QQuickItem *>(find("fileDrawerEdge"));
    QVERIFY(edge);
    // The middle of the edge in scene coordinates, which in a QQuickView are the window
    // coordinates the mouse functions expect.
    const QPoint start = edge->mapToScene(QPointF(edge->width() / 2, edge->height() / 2)).toPoint();
    const double before = m_settings->viewFileDrawerWidth();
    QTest::mousePress(m_view.get(), Qt::LeftButton, {}, start);
    // Both moves are measured from the starting point. The result must be 60 wider, not 90, so a
    // drag that added up the offsets of its single moves would be caught.
    QTest::mouseMove(m_view.get(), start + QPoint(30, 0));
    QTest::mouseMove(m_view.get(), start + QPoint(60, 0));
    QTest::mouseRelease(m_view.get(), Qt::LeftButton, {}, start + QPoint(60, 0));
    // The setting and the drawer are checked separately: one shows that the drag was stored, the
    // other that the drawer's width follows what was stored.
    QCOMPARE(m_settings->viewFileDrawerWidth(), before + 60);
    QCOMPARE(find("fileDrawer")->property("width").toDouble(), before + 60);
}

// The keys that set the layout mode and toggle the aux page change what the data view shows, and
// dragging the edge between the columns sets the layout's split ratio.
void tst_MainWindow::layoutKeysAndDividers()
{
    KeyboardShortcuts shortcuts;
    loadKeyboardShortcuts(&shortcuts);
    m_keyboardShortcuts = &shortcuts;
    // Starts with a single pane, so that the first key has a change to make and sub-window 4 is
    // hidden.
    m_layout->set_layoutMode(1);
    SHOW("qrc:/qml/Main.qml");
    m_keyboardShortcuts = nullptr;
    m_view->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    QVERIFY(!m_layout->auxPageVisible());
    QCOMPARE(m_layout->horisontalSplitRatio(), 0.5);
    QObject *fourth = find("subWindow4");
    QObject *aux = find("subWindow0");
    QVERIFY(fourth && aux);
    QTest::keyClick(m_view.get(), Qt::Key_4, Qt::ControlModifier);
    QCOMPARE(m_layout->layoutMode(), 4);
    QVERIFY(fourth->property("visible").toBool());
    // Counting the changes catches a key that is handled twice: the page would be toggled and
    // toggled back, and a look at the final state alone could not tell that from a key that did
    // nothing.
    QSignalSpy auxChanges(m_layout.get(), &LayoutPresenter::auxPageVisibleChanged);
    QTest::keyClick(m_view.get(), Qt::Key_QuoteLeft, Qt::ControlModifier);
    QCOMPARE(auxChanges.count(), 1);
    QVERIFY(m_layout->auxPageVisible());
    QVERIFY(aux->property("visible").toBool());
    QTest::keyClick(m_view.get(), Qt::Key_QuoteLeft, Qt::ControlModifier);
    QCOMPARE(auxChanges.count(), 2);
    QVERIFY(!aux->property("visible").toBool());

    auto *divider = qobject_cast<QQuickItem *>(find("columnDivider"));
    auto *main = qobject_cast<QQuickItem *>(find("mainPanes"));
    QVERIFY(divider && main);
    // Above the right column's own edge, which crosses it halfway down.
    const QPoint start = divider->mapToScene(QPointF(divider->width() / 2, divider->height() / 4)).toPoint();
    // A fifth of the panes' width to the left takes the ratio from 0.5 to 0.3. The halfway point
    // should read 0.4, which is checked while the button is still down, so the split has to follow
    // the drag and not just its end.
    const QPoint end = start - QPoint(int(main->width() * 0.2), 0);
    QTest::mousePress(m_view.get(), Qt::LeftButton, {}, start);
    QTest::mouseMove(m_view.get(), (start + end) / 2);
    QVERIFY2(qAbs(m_layout->horisontalSplitRatio() - 0.4) < 0.01, qPrintable(QString::number(m_layout->horisontalSplitRatio())));
    QTest::mouseMove(m_view.get(), end);
    QTest::mouseRelease(m_view.get(), Qt::LeftButton, {}, end);
    QVERIFY2(qAbs(m_layout->horisontalSplitRatio() - 0.3) < 0.01, qPrintable(QString::number(m_layout->horisontalSplitRatio())));

    // Back to one pane: the divider must go along with the right column, or it would be left lying
    // over the remaining pane.
    QTest::keyClick(m_view.get(), Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(m_layout->layoutMode(), 1);
    QVERIFY(!fourth->property("visible").toBool());
    QVERIFY(!divider->isVisible());
}

// A press inside a view selects its sub-window, and the press still reaches what lies under it:
// a view that takes its presses (as the line plot's gestures do with a log open), and a page tab,
// which switches the page on the same click.
void tst_MainWindow::aPressAnywhereSelectsItsSubWindow()
{
    // Makes a page holding a single line plot; type 0 is the line plot, as in
    // panesShowTheirViews().
    const auto linePage = [this](const char *name) {
        const QJsonObject plot{{"object", "PlotPresenter"}, {"hasChildren", false}, {"plotType", 0}};
        return new PagePresenter(m_layout.get(), QJsonObject{{"name", name}, {"rootPresenter", plot}});
    };
    // Two panes with both pages in the lower one, so that sub-window 2 has two tabs and one of
    // them is not current. Sub-window 1 is the one selected at the start.
    m_layout->set_layoutMode(2);
    emit m_layout->pageAdded(linePage("First"), 2);
    emit m_layout->pageAdded(linePage("Second"), 2);
    SHOW("qrc:/qml/Main.qml");
    auto *lower = qobject_cast<QQuickItem *>(find("subWindow2"));
    QVERIFY(lower);
    QCOMPARE(m_layout->selectedSubWindowIndex(), 1);
    QQuickItem *plot = nullptr;
    // The search runs inside the condition, so it is repeated until the plot exists and is
    // visible, and the pointer is kept for use below.
    QTRY_VERIFY((plot = lower->findChild<QQuickItem *>(QStringLiteral("linePlot"))) && plot->isVisible());
    QQmlComponent taker(m_view->engine());
    taker.setData("import QtQuick\nMouseArea { anchors.fill: parent; preventStealing: true; property int presses: 0; "
                  "onPressed: presses++ }",
                  QUrl(QStringLiteral("qrc:/test/PressTaker.qml")));
    // Created in two steps so that the parent is in place when the bindings complete, as
    // anchors.fill refers to it. If the text did not compile the pointer is null and the error is
    // printed. Being set as a visual parent gives the plot no ownership, so the unique_ptr keeps
    // it.
    std::unique_ptr<QQuickItem> gestures(qobject_cast<QQuickItem *>(taker.beginCreate(m_view->rootContext())));
    QVERIFY2(gestures, qPrintable(taker.errorString()));
    gestures->setParentItem(plot);
    taker.completeCreate();
    const QPoint inside = plot->mapToScene(QPointF(plot->width() / 2, plot->height() / 2)).toPoint();
    QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, inside);
    QCOMPARE(gestures->property("presses").toInt(), 1);
    QCOMPARE(m_layout->selectedSubWindowIndex(), 2);
    // Removed before the next part, so that it takes no more presses and is gone while the plot it
    // lies on still exists.
    gestures.reset();

    // Puts the selection back to the upper pane; otherwise the click on the tab could not show
    // that it selects anything.
    m_layout->set_selectedSubWindowIndex(1);
    auto *tabs = lower->findChild<QQuickItem *>(QStringLiteral("pageTabs"));
    QVERIFY(tabs && tabs->isVisible());
    const QList<QQuickItem *> tabItems = tabs->childItems();
    // Looks for the tab that is not current. The row's children may include items that are no
    // tabs, such as a repeater, and these have no "current" property, so the value must be valid
    // before false counts.
    const auto other = std::find_if(tabItems.cbegin(), tabItems.cend(), [](QQuickItem *tab) {
        const QVariant current = tab->property("current");
        return current.isValid() && !current.toBool();
    });
    QVERIFY(other != tabItems.cend());
    // A single click has to do both: select sub-window 2 and make the clicked tab the current one.
    QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, (*other)->mapToScene((*other)->boundingRect().center()).toPoint());
    QCOMPARE(m_layout->selectedSubWindowIndex(), 2);
    QTRY_VERIFY((*other)->property("current").toBool());
}

void tst_MainWindow::workspaceEntriesFollowTheList()
{
    m_workspaces->set("Race");
    SHOW("qrc:/qml/Main.qml");
    QObject *menu = find("workspaceMenu");
    QVERIFY(menu);
    // Reads the menu's texts from top to bottom, asking for the count anew each time because the
    // menu is rebuilt when the list changes. An entry without a text, such as a separator, gives
    // an empty string.
    const auto texts = [menu] {
        QStringList list;
        const int count = menu->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QQuickItem *item = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, i));
            list.append(item ? item->property("text").toString() : QString());
        }
        return list;
    };
    // The entries below the workspaces, with the separators as empty strings. They must stay the
    // same and in the same place however long the list above them is.
    const QStringList fixed{"",
                            "New Workspace\u2026",
                            "Manage Workspaces\u2026",
                            "Pages\u2026",
                            "",
                            "Add Floating Gauge"};
    QCOMPARE(texts(), QStringList({"default", "Race \u2713"}) + fixed);
    // The append changes the member without a signal; the set() on the next line announces both
    // the longer list and the new current name. The check mark must move from "Race" to "default",
    // and "Wet" must come in before the fixed entries.
    m_workspaces->workspaceNames.append("Wet");
    m_workspaces->set("default");
    QCOMPARE(texts(), QStringList({"default \u2713", "Race", "Wet"}) + fixed);
}

void tst_MainWindow::newReleaseNotesOpenThePopup()
{
    // The double is handed to show() through the member, which is put back to null as soon as the
    // document has its pointer.
    ReleaseNotesDouble notes;
    m_releaseNotes = &notes;
    SHOW("qrc:/qml/Main.qml");
    m_releaseNotes = nullptr;
    // Every document asks once it has drawn its first frame; the presenter sends nothing while a
    // request runs.
    QCOMPARE(notes.refreshes, 1);
    // Made when first shown: before the news there is none, or none that shows.
    QObject *popup = m_view->rootObject()->findChild<QObject *>(QStringLiteral("releaseNotesPopup"));
    QVERIFY(!popup || !popup->property("visible").toBool());
    // Writing the member directly sends nothing, so the signal is emitted by hand, in this order:
    // the handler reads the flag when it arrives.
    notes.hasNewNotes = true;
    emit notes.hasNewNotesChanged();
    popup = find("releaseNotesPopup");
    QVERIFY(popup);
    QVERIFY(popup->property("visible").toBool());
    QVERIFY(QMetaObject::invokeMethod(popup, "close"));
    // Closing the popup is what marks the notes as seen. It must do so once: the dismissal itself
    // clears the flag and signals again, which must not lead to a second one.
    QCOMPARE(notes.dismissals, 1);
}

// Saves the main window with a log being opened and then the settings popup over it, for looking
// at. Apart from that it checks that the popup creates its view and moves the help to the settings
// topic.
void tst_MainWindow::picture()
{
    m_workspaces->set("default");
    m_logs->set("logOpen", true);
    m_logs->set("circuitOrDragMode", 0);
    m_logs->set("referenceFileName", "sample.klo");
    m_logs->set("loadingOrClosing", true);
    SHOW("qrc:/qml/Main.qml");
    // Sent after SHOW because the progress exists only as a signal: emitted earlier, it would have
    // reached nobody.
    emit m_logs->loadingProgressChanged(0.6f);
    const QImage image = m_view->grabWindow();
    QVERIFY(!image.isNull());
    QVERIFY(image.save(outputDir() + "/main-window.png"));
    trigger("settingsItem");
    QTRY_VERIFY(m_view->rootObject()->findChild<QObject *>("settingsView"));
    QVERIFY(m_view->grabWindow().save(outputDir() + "/settings-popup.png"));
    QCOMPARE(m_help->contextTopic(), QStringLiteral("settings"));
}

// The window's gauges float above its content; the menu entry adds one at the default place.
void tst_MainWindow::floatingGaugeFromTheMenu()
{
    SHOW("qrc:/qml/Main.qml");
    // The gauges belong to the layout presenter, so the model can be compared with what the window
    // shows of it.
    FloatingGaugesPresenter *gauges = m_layout->floatingGaugesPresenter();
    trigger("addFloatingGaugeItem");
    QCOMPARE(gauges->gauges().size(), 1);
    QObject *items = find("floatingGaugeItems");
    QVERIFY(items);
    QCOMPARE(items->property("count").toInt(), 1);
    QQuickItem *item = nullptr;
    // Fetches the item the way QML does, by index. A null item means that the model has an entry
    // but nothing was made for it.
    QVERIFY(QMetaObject::invokeMethod(items, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, 0)));
    QVERIFY(item);
    QCOMPARE(item->position(), QPointF(100, 100));
    QCOMPARE(item->size(), QSizeF(260, 44));
    QVERIFY(m_view->grabWindow().save(outputDir() + "/main-window-gauge.png"));
    // The gauge's setup is made from its own document when a gauge first asks for it, and opens
    // on that gauge.
    QVERIFY(!m_view->rootObject()->findChild<QObject *>(QStringLiteral("floatingGaugeSetup")));
    // Asks for the setup as the gauge itself would. The id handed over is 1, the first gauge's,
    // and the same id removes it below.
    QVERIFY(QMetaObject::invokeMethod(item, "editRequested"));
    QObject *setup = find("floatingGaugeSetup");
    QVERIFY(setup);
    QVERIFY(setup->property("visible").toBool());
    QCOMPARE(setup->property("editedGaugeId").toInt(), 1);
    QVERIFY(QMetaObject::invokeMethod(setup, "close"));
    gauges->removeGauge(1);
    // Removing the gauge from the presenter must take its item out of the window too, with the
    // setup already closed.
    QCOMPARE(items->property("count").toInt(), 0);
}

// The help panel is made from its own document the first time the help is asked for, and the
// menu entry that asks shows it, as F1 does.
void tst_MainWindow::helpPanelFromTheMenu()
{
    SHOW("qrc:/qml/Main.qml");
    // The panel must not exist yet: it is created on the first request, so opening the window does
    // not pay for it.
    QVERIFY(!m_view->rootObject()->findChild<QObject *>(QStringLiteral("helpPanel")));
    trigger("pageHelpItem");
    QVERIFY(m_help->panelVisible());
    QObject *panel = find("helpPanel");
    QVERIFY(panel);
    QTRY_VERIFY(panel->property("visible").toBool());
    QObject *overlay = find("helpOverlay");
    QVERIFY(overlay);
    // The overlay's "item" is the loaded document, which has its own notion of whether the panel
    // is shown. Checking this flag as well as the panel's visibility lets the close below be
    // tested at once, with no waiting.
    QVERIFY(overlay->property("item").value<QObject *>()->property("panelShown").toBool());
    m_help->close();
    QVERIFY(!overlay->property("item").value<QObject *>()->property("panelShown").toBool());
}

void tst_MainWindow::mathsPopup()
{
    // A real configuration presenter over a small configuration: one group with one expression
    // that uses output channel 100 and error index 1. Both numbers matter further down.
    ConfigurationPresenter config(nullptr, QStringLiteral("api"), api::EnumReflectionAnchor_descriptor());
    auto client = std::make_shared<api::PellarisClientConfig>();
    api::MathExpression *boost = client->mutable_math()->add_groups()->add_expressions();
    boost->set_name("Boost ratio");
    boost->set_outputchannelid(100);
    boost->set_errorchannelindex(1);
    boost->set_expression("pressure / ambient * 2");
    for (const char *name : {"pressure", "ambient"})
        boost->add_inputs()->set_name(name);
    config.setBinaryClientConfiguration(client);
    // The key is the expression's output channel id as text; under any other key the editor would
    // have no message to show for this expression.
    m_logs->set("mathCompileMessages", QVariantMap{{"100", "ambient: no channel picked"}});
    SHOW("qrc:/qml/Main.qml");
    // Set after SHOW, as show() names "config" as null. This change is what turns the maths entry
    // on.
    m_view->rootContext()->setContextProperty(QStringLiteral("config"), &config);
    trigger("mathsItem");
    QTRY_VERIFY(m_view->rootObject()->findChild<QObject *>("mathsConfigView"));
    QCOMPARE(m_help->contextTopic(), QStringLiteral("math-channels"));
    QTRY_COMPARE(find("compileMessage")->property("text").toString(), QStringLiteral("ambient: no channel picked"));
    QCOMPARE(find("expressionTextArea")->property("text").toString(), QStringLiteral("pressure / ambient * 2"));
    QTRY_COMPARE(find("mathsPopup")->property("opacity").toReal(), 1.0);
    QVERIFY(m_view->grabWindow().save(outputDir() + "/maths-config.png"));

    // A new group gets the default name, and its first expression the smallest free error index
    // across all groups.
    QVERIFY(QMetaObject::invokeMethod(find("newGroupButton"), "clicked"));
    // The new group is appended, so it is number 1 behind the existing group 0, and the new
    // expression goes into it and becomes the one being edited.
    QCOMPARE(config.size("math.groups", ConfigurationPresenter::Client), 2);
    QCOMPARE(config.read("math.groups[1].name", ConfigurationPresenter::Client).toString(), QStringLiteral("New Group"));
    QVERIFY(QMetaObject::invokeMethod(find("newExpressionButton"), "clicked"));
    QCOMPARE(config.size("math.groups[1].expressions", ConfigurationPresenter::Client), 1);
    // Index 1 is held by the expression in the other group, so the new one gets 2. Counting within
    // its own empty group would have given a duplicate.
    QCOMPARE(config.read("math.groups[1].expressions[0].errorChannelIndex", ConfigurationPresenter::Client).toUInt(), 2u);
    QCOMPARE(find("expressionNameInput")->property("text").toString(), QStringLiteral("New Expression"));
}

// Adds channels and an event to an empty configuration through the buttons, checks the ids and
// defaults they are given, then edits one channel through the view's fields.
void tst_MainWindow::userChannelsPopup()
{
    ConfigurationPresenter config(nullptr, QStringLiteral("api"), api::EnumReflectionAnchor_descriptor());
    config.setBinaryClientConfiguration(std::make_shared<api::PellarisClientConfig>());
    SHOW("qrc:/qml/Main.qml");
    m_view->rootContext()->setContextProperty(QStringLiteral("config"), &config);
    trigger("userChannelsItem");
    QTRY_VERIFY(m_view->rootObject()->findChild<QObject *>("userChannelsView"));
    for (const char *button : {"newChannelButton", "newChannelButton", "newEventButton"})
        QVERIFY(QMetaObject::invokeMethod(find(button), "clicked"));
    const auto read = [&](const QString &path) { return config.read(path, ConfigurationPresenter::Client); };
    // Both flags together are 0x11000000. The first channel's id is therefore 0x1100C000 and the
    // second's 0x1100C001. An event also sets bit 29 and counts from 0xC000 on its own, giving
    // 0x3100C000, so the first event and the first channel do not share an id.
    constexpr quint32 versionAndUser = (1u << 24) | (1u << 28);
    QCOMPARE(read("userChannels.channels[0].id").toUInt(), 0xC000u | versionAndUser);
    QCOMPARE(read("userChannels.channels[1].id").toUInt(), 0xC001u | versionAndUser);
    QCOMPARE(read("userChannels.events[0].id").toUInt(), 0xC000u | versionAndUser | (1u << 29));
    QCOMPARE(read("userChannels.channels[1].category").toString(), QStringLiteral("User"));
    QCOMPARE(read("userChannels.channels[1].color").toString(), QStringLiteral("#FFFFFF"));
    QCOMPARE(read("userChannels.events[0].name").toString(), QStringLiteral("New Event"));

    // A cleared category comes back as the user's own on the next rename.
    config.modify(ConfigurationCommand::Edit, QStringLiteral("userChannels.channels[1].category"), QString(),
                  ConfigurationPresenter::Client);
    QObject *view = find("userChannelsView");
    // Selects the second channel for editing. The event was created last, so the view must be
    // switched back to channels before the index means a channel.
    view->setProperty("kind", "channels");
    view->setProperty("currentIndex", 1);
    QObject *name = find("userChannelNameInput");
    QTRY_COMPARE(name->property("text").toString(), QStringLiteral("New Channel"));
    // Setting the text alone stores nothing; editingFinished is what writes it. That same write
    // has to fill in the category that was emptied above.
    name->setProperty("text", "Boost target");
    QVERIFY(QMetaObject::invokeMethod(name, "editingFinished"));
    QCOMPARE(read("userChannels.channels[1].name").toString(), QStringLiteral("Boost target"));
    QCOMPARE(read("userChannels.channels[1].category").toString(), QStringLiteral("User"));
    QTRY_COMPARE(find("userChannelUnitsInput")->property("visible").toBool(), true);
    // The decimal places show the stored count, and one the user sets is written.
    QObject *places = find("decimalPlacesSpinBox");
    QCOMPARE(places->property("value").toInt(), 0);
    // As with the text, the value is set first and then reported with valueModified, the signal a
    // spin box sends for a user's change and not for one made by code.
    places->setProperty("value", 3);
    QVERIFY(QMetaObject::invokeMethod(places, "valueModified"));
    QCOMPARE(read("userChannels.channels[1].decPlaces").toInt(), 3);
    // The popup fades in; the picture is taken once it is fully shown.
    QTRY_COMPARE(find("userChannelsPopup")->property("opacity").toReal(), 1.0);
    QVERIFY(m_view->grabWindow().save(outputDir() + "/user-channels.png"));
}

// Shows the settings view on its own, without the main window, and steps through its panels.
void tst_MainWindow::settingsPanels()
{
    SHOW("qrc:/modules/Kavori/Views/SettingsView.qml");
    QObject *panels = find("settingsPanels");
    QVERIFY(panels);
    // The order is that of the panel indexes, so entry i must be visible exactly when currentIndex
    // is i. Checking all three for every index also catches two panels shown on top of each other.
    const char *names[] = {"generalPanel", "vehiclePanel", "navigationPanel"};
    for (int i = 0; i < 3; ++i) {
        panels->setProperty("currentIndex", i);
        for (int j = 0; j < 3; ++j)
            QCOMPARE(find(names[j])->property("visible").toBool(), i == j);
        QVERIFY(m_view->grabWindow().save(outputDir() + QStringLiteral("/settings-%1.png").arg(i)));
    }
    // A value with a unit says it beside the field; a plain factor has none.
    panels->setProperty("currentIndex", 1);
    QVERIFY(m_view->grabWindow().save(outputDir() + QStringLiteral("/settings-units.png")));
    const QList<std::pair<const char *, QString>> units{
        {"vehicleWidth", "m"}, {"vehicleHeight", "m"}, {"navigationDebounce", "s"}, {"navigationScrollBoost", ""}};
    for (const auto &[field, unit] : units) {
        // Each field carries its own child called "unit", so the search starts at the field and
        // not at the root. A field without a unit still has the child, with an empty text.
        QObject *shown = find(field)->findChild<QObject *>(QStringLiteral("unit"));
        QVERIFY2(shown, field);
        QCOMPARE(shown->property("text").toString(), unit);
    }
}

// The writes column counts the change signals a finished edit may cause: 1 for a new value, 0
// where the typed text is refused or changes nothing. The shown column is what the field displays
// afterwards: six decimals for most fields, two for the grid line density.
void tst_MainWindow::settingsFieldWritesOnce_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("writes");
    QTest::newRow("width") << QByteArray("vehicleWidth") << QByteArray("vehicleDimensionWidth") << "2.05" << 2.05
                           << "2.050000" << 1;
    QTest::newRow("debounce") << QByteArray("navigationDebounce") << QByteArray("plotNavigationDebounce") << "0.1"
                              << 0.1 << "0.100000" << 1;
    // Rounded to two places before it is stored, so the setting and the field agree on 1.26.
    QTest::newRow("density rounded") << QByteArray("gridlineDensity") << QByteArray("plotGridlineDensity") << "1.257"
                                     << 1.26 << "1.26" << 1;
    // A value out of range is refused, not clamped to the nearest limit: the stored 1.0 stays and
    // the field goes back to showing it.
    QTest::newRow("density above range") << QByteArray("gridlineDensity") << QByteArray("plotGridlineDensity") << "2.5"
                                         << 1.0 << "1.00" << 0;
    QTest::newRow("density below range") << QByteArray("gridlineDensity") << QByteArray("plotGridlineDensity") << "0.05"
                                         << 1.0 << "1.00" << 0;
    // Text that is no number leaves the setting alone, and the field returns to the stored value
    // instead of keeping the word.
    QTest::newRow("not a number") << QByteArray("vehicleHeight") << QByteArray("vehicleDimensionHeight") << "tall"
                                  << 1.32 << "1.320000" << 0;
    // The typed number equals the stored one, so nothing is written, but the text is still brought
    // into the field's own format.
    QTest::newRow("same value") << QByteArray("vehicleLength") << QByteArray("vehicleDimensionLength") << "4.08" << 4.08
                                << "4.080000" << 0;
}

void tst_MainWindow::settingsFieldWritesOnce()
{
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, setting);
    QFETCH(QString, typed);
    QFETCH(double, stored);
    QFETCH(QString, shown);
    QFETCH(int, writes);
    SHOW("qrc:/modules/Kavori/Views/SettingsView.qml");
    // Created after the document is shown, so that only the edit is counted and nothing the view
    // may write while it is being set up.
    QSignalSpy saved(m_settings.get(), &SettingsPresenter::propertyChanged);
    QObject *input = find(field.constData());
    QVERIFY(input);
    input->setProperty("text", typed);
    // Ends the edit as Enter or leaving the field would. Changing the text by itself is not
    // expected to write anything.
    QVERIFY(QMetaObject::invokeMethod(input, "editingFinished"));
    QCOMPARE(saved.size(), writes);
    QCOMPARE(m_settings->property(setting.constData()).toDouble(), stored);
    QCOMPARE(input->property("text").toString(), shown);
}

// The view against a real presenter and a unit on loopback: storage, sizes, durations, sync icons,
// a download part way with its bar at the fraction, one not reported yet and one without a length
// whose bars are indeterminate, with Cancel shown and their rows' buttons off.
void tst_MainWindow::logDownloadView()
{
    LocalHttpServer unit;
    QVERIFY(unit.isListening());
    // These bytes are both hashed for the unit's list and written to the local file, so row 0 is
    // in sync by construction, with no hash spelled out here.
    const QByteArray synced = "synced bytes";
    // The second half of the list reply: it ends with the closing brackets, and the beginning is
    // put in front where it is used. This way the same five files can be sent with the storage
    // figures now and without them for the refresh at the end.
    const QByteArray files = "{\"name\":\"car-1s-20240301-093000.klo\",\"size\":0,\"xxhash\":\""
        + LogDownloadPresenter::readXxhashOfBytes(synced).toLatin1() + "\"},"
        "{\"name\":\"car-95s-20240302-101500.klo\",\"size\":204800,\"xxhash\":\"0\"},"
        "{\"name\":\"car-30s-20240303-111500.klo\",\"size\":4096,\"xxhash\":\"1\"},"
        "{\"name\":\"car-0s-20240304-120000.klo\",\"size\":8192,\"xxhash\":\"2\"},"
        "{\"name\":\"car-2s-20240305-130000.klo\",\"size\":8192,\"xxhash\":\"3\"}]}";
    // Half of the storage is used: 536870912 of 1073741824 bytes is 512 of 1024 MB, and the used
    // part of the bar must be half its frame.
    const QByteArray list = "{\"bytesUsed\":536870912,\"bytesTotal\":1073741824,\"fileInfo\":[" + files;
    unit.setReply("/logs.json", {200, list, "application/json", false});
    // Row 2's reply never delivers any of its body, which holds that download at the point before
    // its first progress report.
    LocalHttpServer::Reply stalled{200, "", "application/octet-stream", true};
    unit.setReply("/logs/car-30s-20240303-111500.klo", stalled);
    LocalHttpServer::Reply partWay{200, QByteArray(8192, 'p'), "application/octet-stream", false};
    // Qt reports progress at most every 100 ms: the second piece comes later, and the line stays open.
    partWay.stallAfterBody = 2048;
    // Two pieces of 1024 bytes, 150 ms apart, make up the 2048 after which the reply stalls. Of
    // the 8192 announced that is the fraction 0.25 that row 3's bar must show.
    partWay.trickleBytes = 1024;
    partWay.trickleMs = 150;
    unit.setReply("/logs/car-0s-20240304-120000.klo", partWay);
    // Without a length, and in one burst before the stall: the layer reports none of it, the row still shows it.
    partWay.framing = LocalHttpServer::Reply::Framing::NoLength;
    partWay.trickleBytes = 0;
    partWay.trickleMs = 0;
    unit.setReply("/logs/car-2s-20240305-130000.klo", partWay);
    QTemporaryDir folder;
    // Row 0 has a local copy with the same bytes and row 1 one with other bytes; the remaining
    // rows have none. That gives the three sync icons expected below.
    QFile a(folder.filePath("car-1s-20240301-093000.klo"));
    QVERIFY(a.open(QIODevice::WriteOnly));
    a.write(synced);
    a.close();
    QFile b(folder.filePath("car-95s-20240302-101500.klo"));
    QVERIFY(b.open(QIODevice::WriteOnly));
    b.write("changed");
    b.close();

    LogDownloadPresenter presenter(unit.url("/"));
    presenter.set_localDownloadPath(QUrl::fromLocalFile(folder.path()));
    m_logDownload = &presenter;
    SHOW("qrc:/modules/Kavori/Views/LogsDownload.qml");
    m_logDownload = nullptr;
    QTRY_COMPARE(presenter.availableLogsModel()->rowCount(), 5);
    // Showing the view asks for the list once; the later counts of 4 and 5 build on this.
    QCOMPARE(unit.requests().size(), 1);
    QCOMPARE(find("storageText")->property("text").toString(), QStringLiteral("Used 512 of 1024 MB"));
    auto *frame = qobject_cast<QQuickItem *>(find("storageFrame"));
    auto *used = qobject_cast<QQuickItem *>(find("storageUsed"));
    QVERIFY(frame && used && frame->width() >= 200);
    QCOMPARE(used->width(), frame->width() / 2);

    // Starts rows 2, 3 and 4 together, so all three downloads are open at the same time.
    QVERIFY(QMetaObject::invokeMethod(inRow(2, "downloadLog"), "clicked"));
    QVERIFY(QMetaObject::invokeMethod(inRow(3, "downloadLog"), "clicked"));
    QVERIFY(QMetaObject::invokeMethod(inRow(4, "downloadLog"), "clicked"));
    // Waits until both partial replies have reached the point where they stall. From here on the
    // transfers stand still, so the checks below see a fixed state.
    QTRY_COMPARE(presenter.availableLogsModel()->logs().at(3).received, 2048);
    QTRY_COMPARE(presenter.availableLogsModel()->logs().at(4).received, 2048);
    // -1 stands for a length the unit did not give; a 0 could not be told from a file that is
    // really empty.
    QCOMPARE(presenter.availableLogsModel()->logs().at(4).total, -1);
    // The list and three downloads: nothing was requested twice.
    QCOMPARE(unit.requests().size(), 4);

    // The duration comes out of the file name: "car-95s-..." gives 95 seconds, with the singular
    // only for exactly 1. Sizes are in units of 1024 bytes, so 204800 is 200 KB, and a size of 0
    // counts as unknown.
    const QStringList durations{"1 second", "95 seconds", "30 seconds", "0 seconds", "2 seconds"};
    const QStringList sizes{"Unknown size", "200 KB", "4 KB", "8 KB", "8 KB"};
    const QStringList icons{"sync", "sync_problem", "sync_disabled", "sync_disabled", "sync_disabled"};
    const QStringList colours{"colorGood", "colorError", "colorForegroundDisabled", "colorForegroundDisabled",
                              "colorForegroundDisabled"};
    QList<bool> indeterminate;
    for (int row = 0; row < 5; ++row) {
        const QByteArray tag = QByteArray::number(row);
        QCOMPARE(inRow(row, "logDuration")->property("text").toString(), durations[row]);
        QCOMPARE(inRow(row, "logSize")->property("text").toString(), sizes[row]);
        QObject *icon = inRow(row, "syncIcon");
        // The expected icon and colour are read from the same singletons the view uses, so a
        // change of theme does not break the test, while a wrong choice of name does.
        QCOMPARE(icon->property("codePoint").toString(), evaluate("FontIcons." + icons[row]).toString());
        QCOMPARE(icon->property("color").value<QColor>(), evaluate("Style." + colours[row]).value<QColor>());
        QObject *bar = inRow(row, "downloadBar");
        // Rows 2 to 4 were started above. In those the bar, the text and Cancel are shown and the
        // row's own buttons are off; in the first two it is the other way round.
        const bool downloading = row >= 2;
        QVERIFY2(bar->property("visible").toBool() == downloading, tag);
        QVERIFY2(inRow(row, "cancelDownload")->property("visible").toBool() == downloading, tag);
        QVERIFY2(inRow(row, "downloadedText")->property("visible").toBool() == downloading, tag);
        QVERIFY2(inRow(row, "downloadLog")->property("enabled").toBool() == !downloading, tag);
        QVERIFY2(inRow(row, "deleteLog")->property("enabled").toBool() == !downloading, tag);
        indeterminate.append(bar->property("visible").toBool() && bar->property("indeterminate").toBool());
    }
    // Before the first report, and without a length: nothing to measure against.
    QCOMPARE(indeterminate, (QList<bool>{false, false, true, false, true}));
    // The three texts match the three states: nothing reported yet gives zeros on both sides, a
    // known length gives both figures, and an unknown one gives only what has arrived.
    QCOMPARE(inRow(2, "downloadedText")->property("text").toString(), QStringLiteral("0 / 0 KB"));
    QCOMPARE(inRow(3, "downloadBar")->property("value").toDouble(), 0.25);
    QCOMPARE(inRow(3, "downloadedText")->property("text").toString(), QStringLiteral("2 / 8 KB"));
    QCOMPARE(inRow(4, "downloadedText")->property("text").toString(), QStringLiteral("2 KB"));
    QVERIFY(m_view->grabWindow().save(outputDir() + "/log-download.png"));

    // A unit that reports no storage: an empty bar, and the downloads carry on through the refresh.
    unit.setReply("/logs.json", {200, "{\"fileInfo\":[" + files, "application/json", false});
    // The new list is the same five files without the storage figures. Row 3 must keep its
    // transfer and its figures although the rows were reported again, and the request count rises
    // only by the list itself, so no download was started afresh.
    QVERIFY(QMetaObject::invokeMethod(find("refreshLogs"), "clicked"));
    QTRY_COMPARE(find("storageText")->property("text").toString(), QStringLiteral("Storage info unavailable"));
    QCOMPARE(used->width(), 0.0);
    QVERIFY(inRow(3, "cancelDownload")->property("visible").toBool());
    QCOMPARE(inRow(3, "downloadedText")->property("text").toString(), QStringLiteral("2 / 8 KB"));
    QCOMPARE(unit.requests().size(), 5);
    // The presenter and the unit are locals that end with this function, before cleanup() runs, so
    // the view that is bound to them has to go first.
    m_view.reset();
}

// Toasts follow what happened: without a folder "Download all logs" warns and calls nothing; a
// folder chosen re-checks the rows and shows in the "Save to:" text; a cancel reports the cancelled
// transfer as well as the cancel itself.
void tst_MainWindow::logDownloadFolderAsPath_data()
{
    // A folder under a temporary one, and whether its path is too long for the text's 200 px. The
    // temporary folder's random letters vary the width, so a short path stays well inside it.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("elided");
    QTest::newRow("plain") << "logs" << false;
    // "#" and "%" have a meaning of their own in a URL and are escaped there. The text must show
    // them plainly, which it would not if it printed the URL.
    QTest::newRow("signs a URL escapes") << "#3 5%" << false;
    QTest::newRow("deep") << "Kavori Data/Season 2024/Round 7/Circuit Logs/Car 12/Friday/Practice" << true;
}

// "Save to:" shows the download folder as the local path the user knows, whole or cut at its end.
void tst_MainWindow::logDownloadFolderAsPath()
{
    QFETCH(QString, folder);
    QFETCH(bool, elided);
    LocalHttpServer unit;
    QVERIFY(unit.isListening());
    unit.setReply("/logs.json", {200, "{\"fileInfo\":[]}", "application/json", false});
    // Qt adds random letters to this one-letter prefix, which keeps the folder's own share of the
    // width small so that the short rows fit.
    QTemporaryDir top(QDir::tempPath() + "/d");
    const QString path = QDir::cleanPath(top.path() + "/" + folder);
    QVERIFY(QDir().mkpath(path));
    LogDownloadPresenter presenter(unit.url("/"));
    // The presenter and the setting are given the same folder here, as the two are kept in step
    // when the program runs.
    presenter.set_localDownloadPath(QUrl::fromLocalFile(path));
    m_settings->set_logPath(QUrl::fromLocalFile(path));
    m_logDownload = &presenter;
    SHOW("qrc:/modules/Kavori/Views/LogsDownload.qml");
    m_logDownload = nullptr;
    auto *saveTo = qobject_cast<QQuickItem *>(find("saveTo"));
    QVERIFY(saveTo);
    // The text property holds the whole path even in the long row; cutting it is a matter of
    // drawing, which "truncated" reports.
    QCOMPARE(saveTo->property("text").toString(), path);
    QCOMPARE(saveTo->width(), 200.0);
    QCOMPARE(saveTo->property("elide").toInt(), int(Qt::ElideRight));
    QCOMPARE(saveTo->property("truncated").toBool(), elided);
    QVERIFY(m_view->grabWindow().save(outputDir() + "/log-download-folder-" + QTest::currentDataTag() + ".png"));
    m_view.reset();
}

// Follows one view from "no folder chosen" to a cancelled download and compares the exact toasts
// at each step. The unit lists one file and never finishes sending it, so the download stays open
// until it is cancelled.
void tst_MainWindow::logDownloadToasts()
{
    LocalHttpServer unit;
    QVERIFY(unit.isListening());
    unit.setReply("/logs.json", {200, "{\"fileInfo\":[{\"name\":\"car-5s-20240301-093000.klo\",\"size\":10}]}",
                                 "application/json", false});
    unit.setReply("/logs/car-5s-20240301-093000.klo", {200, "", "application/octet-stream", true});
    LogDownloadPresenter presenter(unit.url("/"));
    m_logDownload = &presenter;
    SHOW("qrc:/modules/Kavori/Views/LogsDownload.qml");
    m_logDownload = nullptr;
    QTRY_COMPARE(presenter.availableLogsModel()->rowCount(), 1);
    QSignalSpy toasts(&ToastManager::instance(), &ToastManager::toastRequested);
    QSignalSpy finished(&presenter, &LogDownloadPresenter::downloadFinished);
    // Returns the toasts since the last call as "type text" and empties the spy, so each
    // comparison covers one step only and a toast too many is noticed at once.
    const auto shown = [&toasts] {
        QStringList texts;
        for (const QList<QVariant> &toast : toasts)
            texts << QStringLiteral("%1 %2").arg(toast.at(1).toInt()).arg(toast.at(0).toString());
        toasts.clear();
        return texts;
    };

    QVERIFY(QMetaObject::invokeMethod(find("downloadAll"), "clicked"));
    QVERIFY(QMetaObject::invokeMethod(inRow(0, "downloadLog"), "clicked"));
    // Two identical warnings, one for each button. That nothing was started is seen from
    // downloadFinished, which has not been sent.
    QCOMPARE(shown(), QStringList(2, QStringLiteral("%1 Please select a download folder").arg(ToastManager::Warning)));
    QCOMPARE(finished.size(), 0);

    // The folder dialog needs a platform dialog the test machine lacks, and takes no folder from
    // outside one: it is answered directly without a folder, and the folder is set as it would set it.
    QObject *dialog = find("folderDialog");
    QVERIFY(dialog);
    // Accepting with no folder set and cancelling are different cases: the first is a warning, the
    // second only information, and neither may change the folder.
    QVERIFY(QMetaObject::invokeMethod(dialog, "accepted"));
    QVERIFY(QMetaObject::invokeMethod(dialog, "rejected"));
    QCOMPARE(shown(), (QStringList{QStringLiteral("%1 Invalid folder selected").arg(ToastManager::Warning),
                                   QStringLiteral("%1 Folder selection canceled").arg(ToastManager::Info)}));
    QVERIFY(presenter.localDownloadPath().isEmpty());
    // The program keeps the setting in step with the presenter; so does this test.
    connect(&presenter, &LogDownloadPresenter::localDownloadPathChanged, m_settings.get(), &SettingsPresenter::set_logPath);
    QTemporaryDir folder;
    // A local file with the same name but other contents. It makes the row "NotSynced" once the
    // folder is known and serves as the file the cancelled download must leave untouched.
    QFile old(folder.filePath("car-5s-20240301-093000.klo"));
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old copy") == 8);
    old.close();
    const QUrl chosen = QUrl::fromLocalFile(folder.path());
    presenter.set_localDownloadPath(chosen);
    QCOMPARE(find("saveTo")->property("text").toString(), folder.path());
    QCOMPARE(presenter.availableLogsModel()->logs().at(0).syncStatus, QStringLiteral("NotSynced"));
    QVERIFY(QMetaObject::invokeMethod(find("downloadAll"), "clicked"));
    QCOMPARE(shown(), QStringList{QStringLiteral("%1 Downloading 1 log(s)").arg(ToastManager::Info)});
    // The list and the download. Waiting for the unit to have received the second request makes
    // sure that the cancel meets a transfer under way and not one still to be sent.
    QTRY_COMPARE(unit.requests().size(), 2);
    QObject *cancel = inRow(0, "cancelDownload");
    QVERIFY(cancel->property("visible").toBool());
    QVERIFY(QMetaObject::invokeMethod(cancel, "clicked"));
    // The order is part of the rule: the transfer's own failure is reported first and the cancel
    // after it.
    QCOMPARE(shown(), (QStringList{QStringLiteral("%1 Download failed: Cancelled").arg(ToastManager::Error),
                                   QStringLiteral("%1 Download canceled").arg(ToastManager::Info)}));
    QCOMPARE(finished.size(), 1);
    // Hidden files are listed too, so a partial file left behind under any name would be found.
    // The bytes read back below show that the old copy was not replaced by the unfinished
    // download.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"car-5s-20240301-093000.klo"});
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old copy"));
    m_view.reset();
}

// Both buttons with an accepting and a refusing unit. 500 and 404 are both refusals, and the text
// distinguishes one log from all of them.
void tst_MainWindow::logDownloadDeleteToasts_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<int>("type");
    QTest::newRow("one deleted") << QByteArray("deleteLog") << 200 << "Log deleted" << int(ToastManager::Success);
    QTest::newRow("one refused") << QByteArray("deleteLog") << 500 << "Failed to delete log" << int(ToastManager::Error);
    QTest::newRow("all deleted") << QByteArray("deleteAll") << 200 << "All logs deleted" << int(ToastManager::Success);
    QTest::newRow("all refused") << QByteArray("deleteAll") << 404 << "Failed to delete logs" << int(ToastManager::Error);
}

// A delete is toasted once the unit has answered, with what it answered.
void tst_MainWindow::logDownloadDeleteToasts()
{
    QFETCH(QByteArray, button);
    QFETCH(int, status);
    LocalHttpServer unit;
    QVERIFY(unit.isListening());
    // The "+" in the name is deliberate: in a query it can be read as a space, so the request must
    // carry it as %2B for the unit to find the right file.
    unit.setReply("/logs.json", {200, "{\"fileInfo\":[{\"name\":\"a+b.klo\",\"size\":10}]}", "application/json", false});
    unit.setReply("/logs-clear", {status, "", "text/plain", false});
    LogDownloadPresenter presenter(unit.url("/"));
    m_logDownload = &presenter;
    SHOW("qrc:/modules/Kavori/Views/LogsDownload.qml");
    m_logDownload = nullptr;
    QTRY_COMPARE(presenter.availableLogsModel()->rowCount(), 1);
    QSignalSpy toasts(&ToastManager::instance(), &ToastManager::toastRequested);
    // "Delete all" is answered at its confirmed signal, which stands for the user having said yes;
    // a single row is deleted directly by its button.
    if (button == "deleteAll")
        QVERIFY(QMetaObject::invokeMethod(find("deleteAll"), "confirmed"));
    else
        QVERIFY(QMetaObject::invokeMethod(inRow(0, "deleteLog"), "clicked"));
    // The click has sent the request, but the event loop has not run since, so no answer can have
    // arrived. A toast at this point would be claiming success too early.
    QCOMPARE(toasts.size(), 0);
    QTRY_COMPARE(toasts.size(), 1);
    // QTEST compares with the column of the given name in the current row, which is why these two
    // are not fetched at the top.
    QTEST(toasts.at(0).at(0).toString(), "toast");
    QTEST(toasts.at(0).at(1).toInt(), "type");
    QCOMPARE(unit.requests().last().target,
             button == "deleteAll" ? QByteArray("/logs-clear") : QByteArray("/logs-clear?file=a%2Bb.klo"));
    m_view.reset();
}

// "Log Download" in the main window opens the view in its popup with its help, and the unit is
// asked for its list once.
void tst_MainWindow::logDownloadEntryOpensTheView()
{
    LocalHttpServer unit;
    QVERIFY(unit.isListening());
    unit.setReply("/logs.json", {200, "{\"fileInfo\":[{\"name\":\"a.klo\",\"size\":10}]}", "application/json", false});
    LogDownloadPresenter presenter(unit.url("/"));
    m_logDownload = &presenter;
    SHOW("qrc:/qml/Main.qml");
    m_logDownload = nullptr;
    // The main window alone must not contact the unit, even with the presenter present; only
    // opening the view does.
    QVERIFY(unit.requests().isEmpty());
    trigger("logDownloadItem");
    QObject *popup = find("logDownloadPopup");
    QTRY_VERIFY(popup->property("visible").toBool());
    // The popup's help context and the help topic have different names: "logDownload" leads to the
    // topic "opening-logs".
    QCOMPARE(popup->property("helpContext").toString(), QStringLiteral("logDownload"));
    QCOMPARE(m_help->contextTopic(), QStringLiteral("opening-logs"));
    QTRY_VERIFY(m_view->rootObject()->findChild<QObject *>("logsDownload"));
    QTRY_COMPARE(presenter.availableLogsModel()->rowCount(), 1);
    // Held until the newest list request has ended, so none is still on its way.
    QTRY_VERIFY(!presenter.refreshing());
    QCOMPARE(unit.requests().size(), 1);
    QCOMPARE(unit.requests().at(0).target, QByteArray("/logs.json"));
    m_view.reset();
}

// Asks the list view for the item of a row. The view only has items for rows it has created, so a
// row outside the visible part can give null just as a wrong index does; both are warned about.
QQuickItem *tst_MainWindow::logRow(int row) const
{
    QObject *list = find("logList");
    QQuickItem *item = nullptr;
    if (list)
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, row));
    if (!item)
        qWarning() << "no row" << row;
    return item;
}

// Finds a named object inside one row, where the same name occurs once per row and a search from
// the root would stop at the first. It never returns null, so its result can be used without a
// check.
QObject *tst_MainWindow::inRow(int row, const char *name) const
{
    QQuickItem *item = logRow(row);
    QObject *object = item ? item->findChild<QObject *>(QString::fromLatin1(name)) : nullptr;
    if (object)
        return object;
    // Something without the properties asked of it: the comparisons that follow fail, nothing crashes.
    qWarning() << "no" << name << "in row" << row;
    // One shared object for every miss. Reading a property from it gives an invalid value, so it
    // is only fit for reading and for calls that are expected to fail.
    static QObject missing;
    return &missing;
}

// A value of the component module's singletons, read as the view's own document reads it.
QVariant tst_MainWindow::evaluate(const QString &expression) const
{
    // The expression runs in the context of the root object's document, so names imported there,
    // such as Style and FontIcons, resolve as they do in the view itself. An error is logged and
    // the returned value then matches nothing expected.
    QQuickItem *root = m_view->rootObject();
    QQmlExpression evaluated(qmlContext(root), root, expression);
    const QVariant value = evaluated.evaluate();
    if (evaluated.hasError())
        qWarning() << evaluated.error();
    return value;
}

// Provides main() and runs the private slots in the order of their declaration. The moc file
// included after it is needed because the classes with Q_OBJECT are defined in this source file
// and not in a header.
QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
