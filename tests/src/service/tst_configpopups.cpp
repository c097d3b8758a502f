// The maths and user channels popups of the running program's main document, driven with the
// mouse and the keyboard: what the user enters lands in "client.bin" and reaches the worker, undo
// stays inside the popup it was made in, expression and group files load back, groups reorder by
// drag. The program has a home folder of its own; pictures go to test-output/.
#include "accesspresenter.h"
#include "applicationfonts.h"
#include "channelproperties.h"
#include "clientconfigurationfile.h"
#include "configurationpresenter.h"
#include "kaquickview.h"
#include "logsdatapresenter.h"
#include "manualanimationdriver.h"
#include "manualtime.h"
#include "programobjects.h"
#include "programwindow.h"
#include "qmltypes.h"
#include "quickitemsearch.h"
#include "signalcounter.h"
#include "savefailurenotices.h"
#include "threadsync.h"
#include "toastmanager.h"
#include "windowset.h"
#include "workerdoubles.h"

#include "messages_pellaris.pb.h"

#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// Raw ids of the two channels start() reports as open. The configuration holds channel ids as
// plain numbers, so the tests compare against these directly.
constexpr KavoriId::Raw manifoldPressure = 0x0100;
constexpr KavoriId::Raw ambientPressure = 0x0101;

QString outputDir()
{
    // Creates the folder on each call, because saving a picture does not create missing folders;
    // an existing folder is left as it is.
    const QString dir = QStringLiteral(PELLARIS_TEST_OUTPUT_DIR);
    QDir().mkpath(dir);
    return dir;
}

// The visual tree below `from`, popups' overlay included when `from` is the window's content.
} // namespace

// A failing QVERIFY returns just from the function it stands in. Without the check here, a test
// would go on after a failed start() and use pointers that were never set.
#define START(...)                                                                                                     \
    do {                                                                                                               \
        start(__VA_ARGS__);                                                                                            \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)
// The same guard for any helper call. Inside a lambda it leaves the lambda alone, so a call to
// such a lambda is wrapped in STEP again by the test.
#define STEP(call)                                                                                                     \
    do {                                                                                                               \
        call;                                                                                                          \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)
#define OPEN(...)                                                                                                      \
    do {                                                                                                               \
        openPopup(__VA_ARGS__);                                                                                        \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

// Runs the real program against a temporary home folder and a recording worker side. A test fills
// a stored configuration, calls start(), opens a popup with openPopup() and acts through click(),
// enter() and pick(). It then compares three places: read() for the configuration in memory,
// savedFile() for the disk, and m_journal with m_model for what reached the worker. init() and
// cleanup() surround each test and each data row, so rows do not see each other's state.
class tst_ConfigPopups : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void mathsEntriesReachFileAndWorker();
    void completionKeys();
    void undoStaysInItsPopup();
    void savedFileLoadsBackAsLast_data();
    void savedFileLoadsBackAsLast();
    void groupsReorderByDrag();
    void versionOnlyForDevelopers();
    void userChannelsGetTheirIds();
    void expressionListActions_data();
    void expressionListActions();
    void deleteTableRemovesTheSelectedOne();
    void failedSaveNoticeShows_data();
    void failedSaveNoticeShows();

private:
    void start(const api::PellarisClientConfig &stored = {});
    QQuickItem *item(const QString &objectName) const;
    QQuickItem *listEntry(const QString &text) const;
    // The visible item named `objectName` inside the one named `within`.
    QQuickItem *itemIn(const QString &within, const QString &objectName) const;
    void click(QQuickItem *target);
    void type(const QString &text);
    void settle(QQuickItem *target);
    // Clicks the field, replaces its text with `text` and presses Return.
    void enter(const QString &objectName, const QString &text);
    // Opens the picker and chooses the first channel whose name holds `filter`.
    void pick(const QString &objectName, const QString &filter);
    void openPopup(const char *menuItem, const char *popup, const char *view, QQuickItem **shown = nullptr);
    void closePopup(const char *popup);
    QVariant read(const QString &path) const;
    api::PellarisClientConfig savedFile() const;

    // Declared ahead of m_program, as is the journal: members are destroyed in reverse order, so
    // the program goes before the folder and the journal it uses.
    QTemporaryDir m_home;
    WorkerJournal m_journal;
    // Made by the factory in start() and handed to the program. The test just keeps the pointer to
    // look at the last maths bytes, and cleanup() clears it.
    RecordingLogsModel *m_model = nullptr;
    std::unique_ptr<ProgramObjects> m_program;
    KaQuickView *m_window = nullptr;
    ConfigurationPresenter *m_config = nullptr;
};

void tst_ConfigPopups::initTestCase()
{
    // The window set-up takes its paths from this folder, so a folder that could not be made stops
    // the run here.
    QVERIFY(m_home.isValid());
    ProgramWindow::setUpSoftwareWindow(m_home);
}

// Removes what would carry over from the previous test or data row: stored settings, journal
// entries and the data folder with its client.bin.
void tst_ConfigPopups::init()
{
    QSettings().clear();
    m_journal.clear();
    QDir(m_home.filePath("data/app")).removeRecursively();
}

void tst_ConfigPopups::cleanup()
{
    // What the window showed when a step failed, to look at.
    if (QTest::currentTestFailed() && m_window)
        m_window->grabWindow().save(outputDir() + "/configpopups-failed-" + QTest::currentTestFunction() + ".png");
    // The picture above has to be taken before this, as the window goes with the program. The
    // pointers cleared below refer to objects of the program and would dangle after it.
    m_program.reset();
    m_window = nullptr;
    m_config = nullptr;
    m_model = nullptr;
}

// Brings the program to a known state in a fixed order: stored file, program, exposed window,
// first frame, two reported channels, empty journal. The stored file has to be there before the
// program is built, which reads its configuration from that folder.
void tst_ConfigPopups::start(const api::PellarisClientConfig &stored)
{
    const QString dataFolder = m_home.filePath("data/app");
    QDir().mkpath(dataFolder);
    // A message with nothing set serializes to zero bytes, so start() without an argument writes
    // no client.bin and the program begins with no stored configuration.
    if (stored.ByteSizeLong() > 0)
        QVERIFY(
            saveClientConfiguration(dataFolder + "/client.bin", std::make_shared<api::PellarisClientConfig>(stored)));
    ProgramOptions options;
    options.dataFolder = dataFolder;
    // A path at which the test creates nothing, so the channels known to the program are the ones
    // reported below.
    options.channelsDatabase = m_home.filePath("no-channels.db");
    // Points at the local machine, so the result does not depend on an outside service.
    options.releaseServiceUrl = QStringLiteral("http://127.0.0.1:9");
    options.makeRegistry = [this] { return new RecordingRegistry(&m_journal); };
    // The factory keeps a pointer to the model it returns; m_model->lastMaths later shows the
    // bytes the worker was given.
    options.makeLogsDataModel = [this](LogChannelRegistry *, PellarisMathsEvaluator *) {
        m_model = new RecordingLogsModel(&m_journal);
        return m_model;
    };
    // The debounced pushes never run out by themselves: only the popups' own pushes count.
    options.makeTimer = [] { return std::make_unique<ManualTimer>(); };
    m_program = std::make_unique<ProgramObjects>(std::move(options));
    m_program->createWindows();
    m_window = m_program->windows()->window(0);
    // Clicks, key presses and grabbed pictures need a window that is really shown, so the wait
    // comes before any of them.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // The menus' entries are made after the first frame.
    QVERIFY(ProgramWindow::waitForFirstFrame(m_window));
    // The root object exposes the presenter as a plain QObject property. The cast gives null when
    // the property is missing or of another type, which the check below turns into a failure.
    m_config = qobject_cast<ConfigurationPresenter *>(
        qvariant_cast<QObject *>(m_window->rootObject()->property("configuration")));
    QVERIFY(m_config);

    // Two channels of an open log, as the open logs model reports them.
    ChannelIdToProperties properties;
    ChannelProperties manifold;
    manifold.name = QStringLiteral("Manifold Pressure");
    manifold.variableName = QStringLiteral("map");
    properties.insert(KavoriId(manifoldPressure), manifold);
    ChannelProperties ambient;
    ambient.name = QStringLiteral("Ambient Pressure");
    ambient.variableName = QStringLiteral("baro");
    properties.insert(KavoriId(ambientPressure), ambient);
    LogsDataPresenter *logs = m_program->logsDataPresenter();
    // Called by name through the meta-object system. The call returns false when the name or the
    // argument types do not match, so a renamed slot fails here instead of leaving the pickers
    // empty.
    QVERIFY(QMetaObject::invokeMethod(logs, "onChannelPropertiesChanged", Q_ARG(ChannelIdToProperties, properties)));
    // The inner parentheses keep the commas of the braced list from being read as separate macro
    // arguments.
    QVERIFY(QMetaObject::invokeMethod(
        logs, "onAllIdsChanged",
        Q_ARG(QList<KavoriId>, (QList<KavoriId>{KavoriId(manifoldPressure), KavoriId(ambientPressure)}))));
    // Waits for the worker first and clears afterwards: in the other order, entries still on their
    // way from the start would be counted by the test.
    syncWith(m_program->workerThread());
    m_journal.clear();
}

// Searches the tree anew on each call and does not wait. The result is null while the item is
// missing or hidden, so callers retry with QTRY_VERIFY when they expect it to appear and use
// !item() to check that it is gone.
QQuickItem *tst_ConfigPopups::item(const QString &objectName) const
{
    QQuickItem *found = findItem(m_window->contentItem(),
                                 [&](QQuickItem *i) { return i->objectName() == objectName && i->isVisible(); });
    return found;
}

// Needed for names used in more than one place: "removeButton" is looked up inside
// "expressionActions" by one test and inside "tableActions" by another.
QQuickItem *tst_ConfigPopups::itemIn(const QString &within, const QString &objectName) const
{
    return findItem(item(within), [&](QQuickItem *i) { return i->objectName() == objectName && i->isVisible(); });
}

// Matches on the entryText property. An item without that property yields an empty string and so
// never matches a text that is not empty.
QQuickItem *tst_ConfigPopups::listEntry(const QString &text) const
{
    return findItem(m_window->contentItem(),
                    [&](QQuickItem *i) { return i->isVisible() && i->property("entryText").toString() == text; });
}

// A null target fails here, so callers can pass the result of item() or findItem() straight in.
// The centre is worked out after settle(), because a position taken earlier could belong to a
// layout that has since moved.
void tst_ConfigPopups::click(QQuickItem *target)
{
    QVERIFY(target);
    QTRY_VERIFY(target->isVisible() && target->width() > 0);
    settle(target);
    if (QTest::currentTestFailed())
        return;
    // The event is sent to the window, not to the item: whatever lies on top at this point
    // receives it, as with a real mouse.
    const QPoint centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre);
}

// Compares the item's scene rectangle from one drawn frame to the next. With left edges 10, 14, 14
// the first pass stores 10, the second stores 14 and the third finds no change and returns.
void tst_ConfigPopups::settle(QQuickItem *target)
{
    // Layouts place their items in the polish before a frame, and the popup's content is built
    // over several frames: the target is where the user sees it once a frame leaves it in place.
    QRectF before;
    for (int frames = 0; frames < 100; ++frames) {
        const QRectF now = target->mapRectToScene(QRectF(0, 0, target->width(), target->height()));
        // The first pass has nothing to compare with: `before` is still an empty rectangle, which
        // an item of no size at the origin would equal.
        if (frames > 0 && now == before)
            return;
        before = now;
        // The counter is connected before the update is requested, so the frame cannot slip past
        // it. The request itself is needed because a scene at rest draws no new frames.
        SignalCounter drawn(m_window, &QQuickWindow::frameSwapped);
        m_window->update();
        QTRY_VERIFY(drawn.size() > 0);
    }
    QFAIL("the item keeps moving");
}

// Sends one key click per character to the window, so the text lands in whichever item has the
// focus. Characters outside Latin-1 become a null character, which limits `text` to that set.
void tst_ConfigPopups::type(const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(m_window, c.toLatin1());
}

// Ctrl+A selects the old text and the first typed character replaces it. An empty `text` would
// therefore leave the old content in place.
void tst_ConfigPopups::enter(const QString &objectName, const QString &text)
{
    QQuickItem *field = nullptr;
    // The inner parentheses mark the assignment as intended; it is repeated on each retry until
    // the field is visible.
    QTRY_VERIFY((field = item(objectName)));
    click(field);
    // Keys sent before the focus arrives would go to another item.
    QTRY_VERIFY(field->hasActiveFocus());
    QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
    type(text);
    QTest::keyClick(m_window, Qt::Key_Return);
}

// Works with one picker at a time, because the filter field has the same name whichever picker
// opened it.
void tst_ConfigPopups::pick(const QString &objectName, const QString &filter)
{
    QQuickItem *picker = nullptr;
    QTRY_VERIFY((picker = item(objectName)));
    click(picker);
    QQuickItem *field = nullptr;
    // Typing starts once the filter field has the focus, since the picker's list opens some time
    // after the click.
    QTRY_VERIFY((field = item("filterField")) && field->hasActiveFocus());
    type(filter);
    QTest::keyClick(m_window, Qt::Key_Return);
    // Waits until the list is gone, so that the next click reaches the popup and not the picker's
    // list above it.
    QTRY_VERIFY(!item("filterField"));
}

// Triggers the menu entry itself without walking through the menu, then waits in three stages: the
// popup's own loader, the loader of the view, and the end of the fade.
void tst_ConfigPopups::openPopup(const char *menuItem, const char *popup, const char *view, QQuickItem **shown)
{
    QObject *entry = m_window->rootObject()->findChild<QObject *>(QString::fromLatin1(menuItem));
    // Emitting the signal directly would work on a disabled entry too, so the enabled state, which
    // would stop a user, is checked separately.
    QVERIFY(entry && entry->property("enabled").toBool());
    QVERIFY(QMetaObject::invokeMethod(entry, "triggered"));
    QObject *shownPopup = m_window->rootObject()->findChild<QObject *>(QString::fromLatin1(popup));
    QVERIFY(shownPopup);
    // The popup builds its content over several frames: its items are there before their
    // bindings, so nothing is looked at before both loaders are ready.
    const auto ready = [](const QObject *loader) { return loader && loader->property("status").toInt() == 1; };
    // Status 1 is Loader.Ready. The popup's content item is the outer loader, and the parent of
    // the view found below is the inner one.
    QTRY_VERIFY(ready(qvariant_cast<QObject *>(shownPopup->property("contentItem"))));
    QQuickItem *found = nullptr;
    QTRY_VERIFY((found = item(QString::fromLatin1(view))) != nullptr && ready(found->parentItem()));
    if (shown)
        *shown = found;
    // The popup fades in; controls take clicks once it stands still.
    QTRY_COMPARE(shownPopup->property("opacity").toReal(), 1.0);
}

// Escape goes to the item with the focus, so nothing that takes the key for itself, such as an
// open completion list, may be showing. The wait ends once the popup is hidden, after its closing
// transition.
void tst_ConfigPopups::closePopup(const char *popup)
{
    QObject *shown = m_window->rootObject()->findChild<QObject *>(QString::fromLatin1(popup));
    QVERIFY(shown);
    QTest::keyClick(m_window, Qt::Key_Escape);
    QTRY_VERIFY(!shown->property("visible").toBool());
}

// Gives the configuration in memory, where edits are seen at once. Use savedFile() for what has
// reached the disk.
QVariant tst_ConfigPopups::read(const QString &path) const
{
    return m_config->read(path, ConfigurationPresenter::Client);
}

// Returns a value, so QVERIFY, which expands to a plain return, cannot be used here. A file that
// does not load leaves a warning in the output that explains the comparison failing in the caller.
api::PellarisClientConfig tst_ConfigPopups::savedFile() const
{
    auto saved = std::make_shared<api::PellarisClientConfig>();
    if (!loadClientConfiguration(m_home.filePath("data/app/client.bin"), saved))
        qWarning() << "client.bin does not read";
    return *saved;
}

// Builds one expression from nothing using the controls alone, checking the configuration after
// each step, and at the end compares the bytes pushed to the worker with the file on disk.
void tst_ConfigPopups::mathsEntriesReachFileAndWorker()
{
    START();
    QQuickItem *view = nullptr;
    OPEN("mathsItem", "mathsPopup", "mathsConfigView", &view);
    syncWith(m_program->workerThread());
    // The journal was cleared at the end of start(), so this one entry comes from opening the
    // popup.
    QCOMPARE(m_journal.entries().filter("applySyntheticConfigs").size(), 1);

    STEP(click(item("newGroupButton")));
    STEP(click(item("newExpressionButton")));
    QCOMPARE(m_config->size("math.groups[0].expressions", ConfigurationPresenter::Client), 1);
    STEP(enter("expressionNameInput", "Boost ratio"));
    // The filter matches just one of the two channels that start() reported.
    STEP(pick("outputChannelPicker", "Manifold"));
    QCOMPARE(read("math.groups[0].expressions[0].outputChannelId").toUInt(), manifoldPressure);

    // The event field follows the evaluation mode.
    QVERIFY(item("resetEventPicker"));
    QVERIFY(!item("evaluationEventPicker"));
    STEP(click(item("evaluationModeBox")));
    QQuickItem *onEvent = nullptr;
    QTRY_VERIFY((onEvent = listEntry("On Event")));
    STEP(click(onEvent));
    // 1 is the number of api::EventEvaluation, which the saved message is compared with at the
    // end.
    QCOMPARE(read("math.groups[0].expressions[0].evaluationMode").toInt(), 1);
    QTRY_VERIFY(item("evaluationEventPicker"));
    QVERIFY(!item("resetEventPicker"));

    // Two inputs: the count box lists "None" to "Sixteen".
    STEP(click(item("inputCountBox")));
    QQuickItem *two = nullptr;
    QTRY_VERIFY((two = listEntry("Two")));
    STEP(click(two));
    QTRY_COMPARE(m_config->size("math.groups[0].expressions[0].inputs", ConfigurationPresenter::Client), 2);

    // A name outside the pattern is kept in the field, marked, and never written.
    STEP(enter("variableNameInput0", "1st pressure"));
    // The new input has no name yet, so an empty string here shows that the refused text did not
    // get through.
    QCOMPARE(read("math.groups[0].expressions[0].inputs[0].name").toString(), QString());
    QVERIFY(item("variableNameInput0")->property("externalError").toBool());
    QCOMPARE(item("variableNameInput0")->property("text").toString(), QStringLiteral("1st pressure"));
    QVERIFY(item("variableNameMessage"));
    // Picking the channel names the variable after it.
    STEP(pick("inputChannelPicker0", "Manifold"));
    // Choosing the channel sets two values: its id and the name "map", taken from the channel's
    // variableName. That name also replaces the refused text in the field.
    QCOMPARE(read("math.groups[0].expressions[0].inputs[0].channelId").toUInt(), manifoldPressure);
    QCOMPARE(read("math.groups[0].expressions[0].inputs[0].name").toString(), QStringLiteral("map"));
    QTRY_COMPARE(item("variableNameInput0")->property("text").toString(), QStringLiteral("map"));
    QVERIFY(!item("variableNameInput0")->property("externalError").toBool());
    // Shown as the highlighter shows variables again, no longer in the error colour.
    QTRY_COMPARE(item("variableNameInput0")->property("foregroundColor").value<QColor>(), QColor("#E5C07B"));
    // This input gets a name but no channel, so its name can come from nowhere but the typing.
    STEP(enter("variableNameInput1", "ambient_kpa"));
    QCOMPARE(read("math.groups[0].expressions[0].inputs[1].name").toString(), QStringLiteral("ambient_kpa"));
    STEP(click(item("derivativeCheckBox1")));
    QCOMPARE(read("math.groups[0].expressions[0].inputs[1].generateDerivative").toBool(), true);

    // The expression, typed with the completion list: "amb" offers the input, Tab takes it.
    QQuickItem *area = item("expressionTextArea");
    QVERIFY(area);
    STEP(click(area));
    type("map / amb");
    QTRY_VERIFY(item("completionList"));
    QCOMPARE(item("completionList")->property("entries").toStringList(), (QStringList{"ambient_kpa"}));
    // Coloured while it is typed: the known variable in the highlighter's variable colour.
    const auto showsColour = [&](const QColor &wanted) {
        // Searches a picture of the window, limited to the text area and clipped to the picture,
        // so no pixel outside it is read.
        const QImage shown = m_window->grabWindow();
        const QRect box = area->mapRectToScene(QRectF(0, 0, area->width(), area->height())).toAlignedRect();
        for (int y = std::max(box.top(), 0); y <= std::min(box.bottom(), shown.height() - 1); ++y)
            for (int x = std::max(box.left(), 0); x <= std::min(box.right(), shown.width() - 1); ++x) {
                // Adds up the differences of the three colour parts, because smoothed glyph edges
                // rarely have the exact colour. Against 229, 192, 123 a pixel of 225, 188, 118 is
                // 4 + 4 + 5 = 13 away and counts as a match.
                const QColor c = shown.pixelColor(x, y);
                if (std::abs(c.red() - wanted.red()) + std::abs(c.green() - wanted.green())
                        + std::abs(c.blue() - wanted.blue())
                    < 24)
                    return true;
            }
        return false;
    };
    // Retried with a new picture each time, as the colouring may show up a frame after the keys.
    QTRY_VERIFY(showsColour(QColor("#E5C07B")));
    QTest::keyClick(m_window, Qt::Key_Tab);
    type(" * 2");
    // Moves the focus out of the text area before the stored expression is compared.
    STEP(click(item("expressionNameInput")));
    QCOMPARE(read("math.groups[0].expressions[0].expression").toString(), QStringLiteral("map / ambient_kpa * 2"));

    // Compile messages are keyed by the output channel's id in decimal, here "256" for 0x0100.
    // This matches the output picked above, so the message belongs to the expression shown.
    QVERIFY(QMetaObject::invokeMethod(
        m_program->logsDataPresenter(), "onMathCompileMessagesChanged",
        Q_ARG(QVariantMap, (QVariantMap{{QString::number(manifoldPressure), "Compile OK"}}))));
    QTRY_COMPARE(item("compileMessage")->property("text").toString(), QStringLiteral("Compile OK"));
    QVERIFY(m_window->grabWindow().save(outputDir() + "/maths-config.png"));

    // Drops the entries made while editing. The timers never run out by themselves, so the single
    // push counted below is the one made by closing the popup.
    m_journal.clear();
    STEP(closePopup("mathsPopup"));
    syncWith(m_program->workerThread());
    QCOMPARE(m_journal.entries().filter("applySyntheticConfigs").size(), 1);
    api::Math pushed;
    // lastMaths holds the serialized message. It is read after syncWith(), when the worker has
    // finished with the push.
    QVERIFY(pushed.ParseFromArray(m_model->lastMaths.constData(), int(m_model->lastMaths.size())));
    const api::PellarisClientConfig saved = savedFile();
    // The worker and the file have to agree, so the same comparisons run on both messages.
    for (const api::Math &maths : {pushed, saved.math()}) {
        QCOMPARE(maths.groups_size(), 1);
        QCOMPARE(maths.groups(0).name(), "New Group");
        const api::MathExpression &e = maths.groups(0).expressions(0);
        QCOMPARE(e.name(), "Boost ratio");
        QCOMPARE(e.outputchannelid(), manifoldPressure);
        QCOMPARE(e.errorchannelindex(), 1u);
        QCOMPARE(e.evaluationmode(), api::EventEvaluation);
        QCOMPARE(e.expression(), "map / ambient_kpa * 2");
        QCOMPARE(e.inputs_size(), 2);
        QCOMPARE(e.inputs(0).name(), "map");
        QCOMPARE(e.inputs(0).channelid(), manifoldPressure);
        QCOMPARE(e.inputs(1).name(), "ambient_kpa");
        QVERIFY(e.inputs(1).generatederivative());
    }
}

// Types an expression piece by piece and checks after each piece what the completion list offers
// and what the keys do to it.
void tst_ConfigPopups::completionKeys()
{
    api::PellarisClientConfig stored;
    api::MathExpression *e = stored.mutable_math()->add_groups()->add_expressions();
    e->set_name("Rate");
    api::MathVariable *rpm = e->add_inputs();
    rpm->set_name("rpm");
    // Makes "drpm" available as a name beside "rpm"; the input "tps" below has no derivative.
    rpm->set_generatederivative(true);
    e->add_inputs()->set_name("tps");
    START(stored);
    OPEN("mathsItem", "mathsPopup", "mathsConfigView", nullptr);
    QQuickItem *area = nullptr;
    QTRY_VERIFY((area = item("expressionTextArea")));
    STEP(click(area));
    // A hidden list and a list without entries both read as empty, so the checks below need not
    // tell them apart.
    const auto offered = [this] {
        QQuickItem *list = item("completionList");
        return list ? list->property("entries").toStringList() : QStringList();
    };

    // The constant, then every function of the namespace.
    type("ma");
    QTRY_VERIFY(!offered().isEmpty());
    // The constant and 31 functions. Adding a function to the namespace changes this number.
    QCOMPARE(offered().size(), 32);
    QCOMPARE(offered().constFirst(), QStringLiteral("math.PI"));
    // Escape only hides the list; the popup stays open.
    QTest::keyClick(m_window, Qt::Key_Escape);
    QTRY_VERIFY(offered().isEmpty());
    QVERIFY(item("mathsConfigView"));

    type("th.si");
    // Together with the "ma" typed before, the word is now "math.si". It finds Sin and Sign, so
    // capitals are ignored when matching.
    QTRY_COMPARE(offered(), (QStringList{"math.Sin(x)", "math.Sign(x)"}));
    // Up and Down stop at the ends of the list.
    QTest::keyClick(m_window, Qt::Key_Up);
    QTest::keyClick(m_window, Qt::Key_Down);
    QTest::keyClick(m_window, Qt::Key_Down);
    // Starting at 0, Up stays at 0, the first Down goes to 1 and the second stays there. The Up
    // that follows returns to 0, so Return takes math.Sin.
    QCOMPARE(item("completionList")->property("current").toInt(), 1);
    QTest::keyClick(m_window, Qt::Key_Up);
    QTest::keyClick(m_window, Qt::Key_Return);
    QTRY_VERIFY(offered().isEmpty());
    // Only the part up to the opening bracket is inserted; the "(x)" shown in the list gives way
    // to the argument typed next.
    QCOMPARE(area->property("text").toString(), QStringLiteral("math.Sin("));

    // The inputs are offered by name; a derivative's name starts with "d".
    type("rp");
    QTRY_COMPARE(offered(), QStringList{"rpm"});
    QTest::keyClick(m_window, Qt::Key_Tab);
    type(") + dr");
    QTRY_COMPARE(offered(), QStringList{"drpm"});
    // A cursor moved by the user hides the list.
    QTest::keyClick(m_window, Qt::Key_Left);
    QTRY_VERIFY(offered().isEmpty());
    // Hiding the list by moving the cursor completes nothing: the unfinished "dr" stays as typed.
    QCOMPARE(area->property("text").toString(), QStringLiteral("math.Sin(rpm) + dr"));
}

// Makes one edit in the user channels popup and two in the maths popup, then undoes more often
// than the maths popup has edits. The third undo has to change nothing in either place.
void tst_ConfigPopups::undoStaysInItsPopup()
{
    api::PellarisClientConfig stored;
    api::MathExpression *boost = stored.mutable_math()->add_groups()->add_expressions();
    boost->set_name("Boost");
    boost->set_errorchannelindex(1);
    api::ChannelProperties *target = stored.mutable_userchannels()->add_channels();
    // Equal to 0xC000 with bits 24 and 28 set, the id that userChannelsGetTheirIds() expects for a
    // first user channel.
    target->set_id(0x1100C000u);
    target->set_name("Target");
    target->set_category("User");
    START(stored);

    OPEN("userChannelsItem", "userChannelsPopup", "userChannelsView", nullptr);
    QQuickItem *entry = nullptr;
    QTRY_VERIFY((entry = findItem(item("userChannelList"),
                                  [](QQuickItem *i) { return i->property("text").toString() == "Target"; })));
    STEP(click(entry));
    STEP(enter("userChannelNameInput", "Boost target"));
    QCOMPARE(read("userChannels.channels[0].name").toString(), QStringLiteral("Boost target"));
    STEP(closePopup("userChannelsPopup"));

    OPEN("mathsItem", "mathsPopup", "mathsConfigView", nullptr);
    // Each enter() is an undo step of its own, so the two undos below pass through "Boost ratio"
    // on the way back to "Boost".
    STEP(enter("expressionNameInput", "Boost ratio"));
    STEP(enter("expressionNameInput", "Boost ratio 2"));
    QCOMPARE(read("math.groups[0].expressions[0].name").toString(), QStringLiteral("Boost ratio 2"));
    QTest::keyClick(m_window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(read("math.groups[0].expressions[0].name").toString(), QStringLiteral("Boost ratio"));
    QTest::keyClick(m_window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(read("math.groups[0].expressions[0].name").toString(), QStringLiteral("Boost"));
    // Nothing of this popup is left to undo; the other popup's edit stays.
    QTest::keyClick(m_window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(read("math.groups[0].expressions[0].name").toString(), QStringLiteral("Boost"));
    QCOMPARE(read("userChannels.channels[0].name").toString(), QStringLiteral("Boost target"));
    QTest::keyClick(m_window, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(read("math.groups[0].expressions[0].name").toString(), QStringLiteral("Boost ratio"));
    STEP(closePopup("mathsPopup"));
    // The file has to hold the state after the undos and the one redo, not the last text typed,
    // together with the edit made in the other popup.
    QCOMPARE(savedFile().math().groups(0).expressions(0).name(), "Boost ratio");
    QCOMPARE(savedFile().userchannels().channels(0).name(), "Boost target");
}

void tst_ConfigPopups::savedFileLoadsBackAsLast_data()
{
    // "save" and "load" name functions of the maths view. "list" is the configuration path
    // expected to grow by one, and "saved" is the entry the loaded copy is compared with.
    QTest::addColumn<QString>("save");
    QTest::addColumn<QString>("load");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("saved");
    QTest::newRow("expression") << "saveExpression"
                                << "loadExpression"
                                << "boost.mathexpr"
                                << "math.groups[0].expressions"
                                << "math.groups[0].expressions[0]";
    QTest::newRow("group") << "saveGroup"
                           << "loadGroup"
                           << "engine.mathexprg"
                           << "math.groups"
                           << "math.groups[0]";
}

// Saves an entry to a file, loads the same file again and expects a copy at the end of the list,
// selected in the view.
void tst_ConfigPopups::savedFileLoadsBackAsLast()
{
    QFETCH(QString, save);
    QFETCH(QString, load);
    QFETCH(QString, file);
    QFETCH(QString, list);
    QFETCH(QString, saved);
    api::PellarisClientConfig stored;
    api::MathExpressionGroup *engine = stored.mutable_math()->add_groups();
    engine->set_name("Engine");
    for (const char *name : {"Boost", "Lambda error"}) {
        api::MathExpression *e = engine->add_expressions();
        e->set_name(name);
        // The two expressions differ, so a file holding the wrong one, or a group loaded in the
        // wrong order, is noticed.
        e->set_expression(std::string(name) == "Boost" ? "map / baro" : "lambda - 1");
        e->add_inputs()->set_name("map");
        e->mutable_inputs(0)->set_channelid(manifoldPressure);
    }
    // A second group, so both lists start with two entries and the copy lands at index 2 in either
    // row, away from the entry it was saved from.
    stored.mutable_math()->add_groups()->set_name("Chassis");
    START(stored);
    QQuickItem *view = nullptr;
    OPEN("mathsItem", "mathsPopup", "mathsConfigView", &view);

    // Saving takes the entry the view is showing, so the test waits until the first expression is
    // selected.
    QTRY_COMPARE(view->property("expressionPath").toString(), QStringLiteral("math.groups[0].expressions[0]"));
    // The platform's file dialog only hands the view a path; the test hands it one.
    const QString path = m_home.filePath(file);
    // Functions written in QML take their parameters as QVariant when invoked from C++, hence the
    // wrapped URL.
    QVERIFY(QMetaObject::invokeMethod(view, save.toLatin1(), Q_ARG(QVariant, QUrl::fromLocalFile(path))));
    QVERIFY(QFileInfo(path).size() > 0);
    const int count = m_config->size(list, ConfigurationPresenter::Client);
    QVERIFY(QMetaObject::invokeMethod(view, load.toLatin1(), Q_ARG(QVariant, QUrl::fromLocalFile(path))));
    QCOMPARE(m_config->size(list, ConfigurationPresenter::Client), count + 1);
    const QString last = list + "[" + QString::number(count) + "]";
    QCOMPARE(read(last + ".name"), read(saved + ".name"));
    if (save == "saveExpression") {
        QCOMPARE(read(last + ".expression").toString(), QStringLiteral("map / baro"));
        QCOMPARE(read(last + ".inputs[0].channelId").toUInt(), manifoldPressure);
        QTRY_COMPARE(item("expressionNameInput")->property("text").toString(), QStringLiteral("Boost"));
    } else {
        QCOMPARE(m_config->size(last + ".expressions", ConfigurationPresenter::Client), 2);
        QCOMPARE(read(last + ".expressions[1].expression").toString(), QStringLiteral("lambda - 1"));
        // The loaded group becomes the one shown, not merely the last in the list.
        QVERIFY(view->property("groupPath").toString() == last);
    }
}

// Drags the first of three groups onto the last with single mouse events, and checks both the new
// order and the selection.
void tst_ConfigPopups::groupsReorderByDrag()
{
    api::PellarisClientConfig stored;
    for (const char *name : {"Engine", "Chassis", "Aero"})
        stored.mutable_math()->add_groups()->set_name(name);
    START(stored);
    OPEN("mathsItem", "mathsPopup", "mathsConfigView", nullptr);
    QQuickItem *list = item("mathGroupList");
    QVERIFY(list);
    const auto row = [&](const QString &name) {
        return findItem(list, [&](QQuickItem *i) { return i->property("text").toString() == name; });
    };
    QQuickItem *engine = nullptr;
    QQuickItem *aero = nullptr;
    // Waits until the rows have been laid out below each other; before that both could have the
    // same position and the drag would cover no distance.
    QTRY_VERIFY((engine = row("Engine")) && (aero = row("Aero")) && aero->y() > engine->y());
    settle(engine);
    const QPoint from = engine->mapToScene(QPointF(engine->width() / 2, engine->height() / 2)).toPoint();
    const QPoint to = aero->mapToScene(QPointF(aero->width() / 2, aero->height() / 2)).toPoint();
    QTest::mousePress(m_window, Qt::LeftButton, Qt::NoModifier, from);
    // Moves in quarters of the way, for a distance of 80 pixels at 20, 40, 60 and 80, so the list
    // sees a pointer travelling over the rows and not a press and release in two places.
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(m_window, from + (to - from) * step / 4);
    QTest::mouseRelease(m_window, Qt::LeftButton, Qt::NoModifier, to);
    // Engine goes from index 0 to 2 and the other two move up by one, keeping their order.
    QCOMPARE(read("math.groups[0].name").toString(), QStringLiteral("Chassis"));
    QCOMPARE(read("math.groups[1].name").toString(), QStringLiteral("Aero"));
    QCOMPARE(read("math.groups[2].name").toString(), QStringLiteral("Engine"));
    // The dragged group stays the one shown.
    QCOMPARE(item("mathsConfigView")->property("groupIndex").toInt(), 2);
}

void tst_ConfigPopups::versionOnlyForDevelopers()
{
    api::PellarisClientConfig stored;
    stored.mutable_math()->add_groups()->set_name("Engine");
    START(stored);
    OPEN("mathsItem", "mathsPopup", "mathsConfigView", nullptr);
    QTRY_VERIFY(item("newGroupButton"));
    // The new group button is already visible by now, so the missing field is not just a view that
    // is still loading.
    QVERIFY(!item("mathsVersionInput"));
    auto *access = qobject_cast<AccessPresenter *>(
        qvariant_cast<QObject *>(m_window->rootContext()->contextProperty("access")));
    QVERIFY(access);
    // Raised while the popup is open: the field has to appear without reopening it, and enter()
    // waits for that.
    access->forceAccessLevel(AccessLevel::Level::Developer);
    STEP(enter("mathsVersionInput", "7"));
    QCOMPARE(read("math.version").toUInt(), 7u);
    QTest::keyClick(m_window, Qt::Key_Z, Qt::ControlModifier);
    // The stored message never set a version, so undoing returns to 0, the default of an unset
    // number.
    QCOMPARE(read("math.version").toUInt(), 0u);
    QTRY_COMPARE(item("mathsVersionInput")->property("text").toString(), QStringLiteral("0"));
    access->forceAccessLevel(AccessLevel::Level::All);
    QTRY_VERIFY(!item("mathsVersionInput"));
}

// Adds two channels and an event and follows their ids from the configuration into the saved file.
void tst_ConfigPopups::userChannelsGetTheirIds()
{
    START();
    OPEN("userChannelsItem", "userChannelsPopup", "userChannelsView", nullptr);
    STEP(click(item("newChannelButton")));
    STEP(click(item("newChannelButton")));
    STEP(click(item("newEventButton")));
    // The name goes to the entry selected last, the new event, as the read of events[0] below
    // confirms.
    STEP(enter("userChannelNameInput", "Launch"));
    constexpr quint32 versionAndUser = (1u << 24) | (1u << 28);
    // Bits 24 and 28 add up to 0x11000000, so the channels get 0x1100C000 and 0x1100C001. Events
    // count separately: the first starts at 0xC000 again and differs by bit 29, which gives
    // 0x3100C000.
    QCOMPARE(read("userChannels.channels[0].id").toUInt(), 0xC000u | versionAndUser);
    QCOMPARE(read("userChannels.channels[1].id").toUInt(), 0xC001u | versionAndUser);
    QCOMPARE(read("userChannels.events[0].id").toUInt(), 0xC000u | versionAndUser | (1u << 29));
    QCOMPARE(read("userChannels.events[0].name").toString(), QStringLiteral("Launch"));
    QVERIFY(m_window->grabWindow().save(outputDir() + "/user-channels.png"));
    STEP(closePopup("userChannelsPopup"));
    // The snapshot is applied on the worker's thread, so the journal is read once the worker has
    // caught up.
    syncWith(m_program->workerThread());
    QVERIFY(m_journal.entries().contains("applyUserChannelsSnapshot bytes"));
    const api::Channels saved = savedFile().userchannels();
    QCOMPARE(saved.channels_size(), 2);
    QCOMPARE(saved.channels(1).id(), 0xC001u | versionAndUser);
    QCOMPARE(saved.channels(1).category(), "User");
    QCOMPARE(saved.events(0).id(), 0xC000u | versionAndUser | (1u << 29));
}

void tst_ConfigPopups::expressionListActions_data()
{
    // "names" and "errorChannels" describe the whole list after the clicks, entry by entry;
    // "shown" is the index then selected.
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<uint>>("errorChannels");
    QTest::addColumn<int>("shown");
    // Boost is picked first; its neighbour is shown after it goes.
    QTest::newRow("remove") << QStringList{"removeButton"} << QStringList{"Lambda"} << QList<uint>{2} << 0;
    // The copy lands at the end with every field of Boost but an error channel of its own.
    QTest::newRow("duplicate") << QStringList{"duplicateButton"} << QStringList{"Boost", "Lambda", "Boost"}
                               << QList<uint>{1, 2, 3} << 2;
    // Pasted after the picked expression, as copied.
    QTest::newRow("copy and paste") << QStringList{"copyButton", "pasteButton"}
                                    << QStringList{"Boost", "Boost", "Lambda"} << QList<uint>{1, 1, 2} << 1;
}

// Starts each row with Boost and Lambda, picks Boost, clicks the row's buttons in order and
// compares the resulting list.
void tst_ConfigPopups::expressionListActions()
{
    QFETCH(QStringList, buttons);
    QFETCH(QStringList, names);
    QFETCH(QList<uint>, errorChannels);
    QFETCH(int, shown);
    api::PellarisClientConfig stored;
    api::MathExpressionGroup *group = stored.mutable_math()->add_groups();
    group->set_name("Engine");
    for (const char *name : {"Boost", "Lambda"}) {
        api::MathExpression *e = group->add_expressions();
        e->set_name(name);
        e->set_outputchannelid(std::string(name) == "Boost" ? manifoldPressure : ambientPressure);
        e->set_expression(std::string(name) == "Boost" ? "map / baro" : "lambda - 1");
        // The size is read after the expression has been added, so Boost gets 1 and Lambda 2. The
        // expected lists tell a new number, as for a duplicate, from a copied one by these values.
        e->set_errorchannelindex(uint32_t(group->expressions_size()));
    }
    START(stored);
    OPEN("mathsItem", "mathsPopup", "mathsConfigView", nullptr);
    QQuickItem *boost = nullptr;
    // The rows appear after the view has loaded, so the search is repeated until Boost is there.
    QTRY_VERIFY((boost = findItem(item("mathExpressionList"),
                                  [](QQuickItem *i) { return i->property("text").toString() == "Boost"; })));
    STEP(click(boost));
    for (const QString &button : buttons)
        STEP(click(itemIn("expressionActions", button)));

    const QString list = QStringLiteral("math.groups[0].expressions");
    QCOMPARE(m_config->size(list, ConfigurationPresenter::Client), int(names.size()));
    for (int i = 0; i < names.size(); ++i) {
        const QString at = QStringLiteral("%1[%2].").arg(list).arg(i);
        QCOMPARE(read(at + "name").toString(), names.at(i));
        QCOMPARE(read(at + "errorChannelIndex").toUInt(), errorChannels.at(i));
        QCOMPARE(read(at + "expression").toString(),
                 names.at(i) == "Boost" ? QStringLiteral("map / baro") : QStringLiteral("lambda - 1"));
    }
    QCOMPARE(item("mathsConfigView")->property("expressionIndex").toInt(), shown);
    m_window->grabWindow().save(outputDir() + "/configpopups-expression-" + QTest::currentDataTag() + ".png");
}

// Deletes the middle one of three tables, so removing the first or the last by mistake would leave
// a different pair of names.
void tst_ConfigPopups::deleteTableRemovesTheSelectedOne()
{
    api::PellarisClientConfig stored;
    for (const char *name : {"Fuel", "Ignition", "Boost"})
        stored.mutable_tablechannels()->add_tablechannels()->set_name(name);
    START(stored);
    OPEN("tablesItem", "tablesPopup", "tablesConfigView", nullptr);
    QQuickItem *ignition = nullptr;
    QTRY_VERIFY((ignition = findItem(item("tableList"),
                                     [](QQuickItem *i) { return i->property("text").toString() == "Ignition"; })));
    STEP(click(ignition));
    QQuickItem *remove = itemIn("tableActions", "removeButton");
    QVERIFY(remove);
    QCOMPARE(remove->property("text").toString(), QStringLiteral("Delete Table"));
    STEP(click(remove));
    QCOMPARE(m_config->size("tableChannels.tableChannels", ConfigurationPresenter::Client), 2);
    QCOMPARE(read("tableChannels.tableChannels[0].name").toString(), QStringLiteral("Fuel"));
    QCOMPARE(read("tableChannels.tableChannels[1].name").toString(), QStringLiteral("Boost"));
    // The row may leave the list on screen later than the table leaves the configuration, so this
    // is retried while the checks above are immediate.
    QTRY_VERIFY(
        !findItem(item("tableList"), [](QQuickItem *i) { return i->property("text").toString() == "Ignition"; }));
    // Its neighbour is the one shown now.
    QCOMPARE(item("tablesConfigView")->property("tableIndex").toInt(), 1);
    m_window->grabWindow().save(outputDir() + "/configpopups-delete-table.png");
}


void tst_ConfigPopups::failedSaveNoticeShows_data()
{
    // "when" chooses how the popup and the failing save meet; "olderLeaves" adds an earlier notice
    // that is closed as the new one comes in.
    QTest::addColumn<QString>("when");
    QTest::addColumn<bool>("olderLeaves");
    // Clicked, seen over the popup, then after it closes.
    QTest::newRow("while the popup is open") << "open" << false;
    // The popup closes in the turn the save fails: the notice is not left under the layer it had.
    QTest::newRow("as the popup closes") << "closing" << false;
    // The popup opens in the turn the save fails: the notice is not left under its dimmer.
    QTest::newRow("as the popup opens") << "opening" << false;
    // An older notice below it leaves as it comes in, as the open's notices run out a few seconds
    // after the start: the stack moves the new one down in the middle of its entrance, which it
    // finishes all the same.
    QTest::newRow("while the popup is open, as an older notice leaves") << "open" << true;
    QTest::newRow("as the popup closes, as an older notice leaves") << "closing" << true;
}

// A save of the client configuration that the disk refuses tells the user once, drawn where they
// see it, whatever the popup and the other notices do meanwhile. The animations run on time of the
// test's own: the notice's entrance stands at its first frame until the test moves it on.
void tst_ConfigPopups::failedSaveNoticeShows()
{
    QFETCH(QString, when);
    QFETCH(bool, olderLeaves);
    START();
    // A refused save is told once per file and that memory is shared by the whole process, so an
    // earlier row would otherwise silence this one.
    SaveFailureNotices::instance().reset();
    ManualAnimationDriver animations;
    // Installed after START, whose waits for the window run on normal time. From here on,
    // animations move when frames() is called.
    animations.install();
    const auto uninstall = qScopeGuard([&] { animations.uninstall(); });
    // Advances the animations by 16 milliseconds per frame: frames(20) stands for 320
    // milliseconds.
    const auto frames = [&](int count) {
        for (int i = 0; i < count; ++i)
            animations.advanceBy(16);
    };
    const QString client = m_home.filePath("data/app/client.bin");
    // A folder in the place of client.bin makes the save fail. The file has to go first, since a
    // folder cannot be created over it, and the entry inside keeps the folder from being empty.
    QFile::remove(client);
    QVERIFY(QDir().mkpath(client + "/inside"));
    // Removes the folder on an early return as well, when a check fails halfway through.
    const auto cleanUp = qScopeGuard([&] { QDir(client).removeRecursively(); });
    QQuickItem *stack = findItem(m_window->contentItem(), [](QQuickItem *i) { return i->objectName() == "toastStack"; });
    QVERIFY(stack);
    // Looks for the item with both a valid uid and the message, so that a text inside the card
    // showing the same words is not taken for the card.
    const auto card = [&](const QString &message) {
        return findItem(stack, [&](QQuickItem *i) {
            return i->property("uid").isValid() && i->property("message").toString().startsWith(message);
        });
    };
    const QString older = QStringLiteral("Opened: race.klo");
    if (olderLeaves) {
        // Long enough that only the click ends it.
        ToastManager::instance().show(older, ToastManager::Success, 600000);
        QTRY_VERIFY(card(older));
        // Lets the older card finish its own entrance, so that the new notice alone is in motion
        // later.
        frames(20);
    }
    QObject *popup = nullptr;
    // Also fills `popup`, which the closing case below uses, so it has to be called there before
    // the popup is closed by hand.
    const auto popupOpen = [&] {
        popup = m_window->rootObject()->findChild<QObject *>(QStringLiteral("mathsPopup"));
        return popup && popup->property("visible").toBool();
    };
    // The card drawn whole, at rest once its entrance is over: its accent strip shows in the picture.
    const auto drawn = [&](const QString &picture) {
        QQuickItem *notice = nullptr;
        QTRY_VERIFY((notice = card("The client configuration cannot be saved")));
        if (QQuickItem *leaving = card(older)) {
            // Closed in the notice's first frame, before its entrance has moved at all.
            STEP(click(findItem(leaving, [](QQuickItem *i) { return i->objectName() == "toastClose"; })));
            QTRY_VERIFY(!card(older));
        }
        // Enough time for the entrance to finish; the checks after it expect the card at rest and
        // fully opaque.
        frames(20);
        settle(notice);
        QCOMPARE(notice->opacity(), 1.0);
        const QImage shown = m_window->grabWindow();
        QVERIFY(shown.save(outputDir() + "/" + picture + ".png"));
        const QRectF box = notice->mapRectToScene(QRectF(0, 0, notice->width(), notice->height()));
        // A card pushed partly out of the window would still be visible to item(), so its whole
        // rectangle is compared with the picture.
        QVERIFY2(QRectF(shown.rect()).contains(box), qPrintable(QString("card at %1,%2").arg(box.x()).arg(box.y())));
        // Takes a point two pixels inside the left edge at half height, on the accent strip. Under
        // a popup or its dimmer this pixel would have another colour than the card's own
        // accentColor.
        const QColor strip = shown.pixelColor(QPointF(box.left() + 2, box.center().y()).toPoint());
        QCOMPARE(strip.name(), notice->property("accentColor").value<QColor>().name());
    };
    // Changes the configuration through the presenter, without the popup, so a save can be caused
    // while the popup is closed or about to close.
    const auto addGroup = [&] {
        m_config->modify(ConfigurationCommand::Cmd::Append, "math.groups", QVariantMap{{"name", "Engine"}},
                         ConfigurationPresenter::ConfigType::Client);
    };
    const QString row = QString(when).append(olderLeaves ? "-older-leaves" : "");
    if (when == "opening") {
        // The save is queued: it fails in the turn the popup opens.
        addGroup();
        OPEN("mathsItem", "mathsPopup", "mathsConfigView", nullptr);
        STEP(drawn("notice-as-maths-opens"));
        // Closed by the mouse, past the notice over it.
        STEP(click(item("popupClose")));
        QTRY_VERIFY(!popupOpen());
    } else {
        OPEN("mathsItem", "mathsPopup", "mathsConfigView", nullptr);
        if (when == "open") {
            STEP(click(item("newGroupButton")));
            QVERIFY(popupOpen());
            // mid(4) drops "open" from the row's name, so the picture gets "-older-leaves" or
            // nothing added and the two rows do not overwrite each other's pictures.
            STEP(drawn("notice-over-maths" + row.mid(4)));
            QTest::keyClick(m_window, Qt::Key_Escape);
        } else {
            QVERIFY(popupOpen());
            // The change and the close follow each other without returning to the event loop, so
            // the refused save and the closing fall into the same turn.
            addGroup();
            QVERIFY(QMetaObject::invokeMethod(popup, "close"));
        }
        QTRY_VERIFY(!popupOpen());
    }
    // Repeats the checks with the popup gone: the card has to be whole in this position too. An
    // older notice was already closed in the first call, except in the closing case, where that
    // happens here.
    STEP(drawn("notice-after-maths-" + row));
    // Told once: the next refused save of the same file adds nothing.
    addGroup();
    // One group was added earlier in each case, by the button or by addGroup(); this is the
    // second.
    QTRY_COMPARE(m_config->size("math.groups", ConfigurationPresenter::Client), 2);
    // Gives queued work a chance to run before counting, so that a second notice would already be
    // in the stack.
    QCoreApplication::processEvents();
    QCOMPARE(stack->property("count").toInt(), 1);
}

QTEST_MAIN(tst_ConfigPopups)
#include "tst_configpopups.moc"
