/*
 * Loads QML dialogs and the log explorer into a real window over real presenters, works their
 * controls by object name and checks what they show and which calls reach the worker's test
 * double. Worker signals go in through report(), and syncCalls() has to run before recorded calls
 * are read. The worker, presenters, engine and window are new for each test, and load() gives the
 * loaded view to the fixture. The explorer tests add a summary presenter of their own as a context
 * property, and so drop the view before that presenter goes out of scope. Pictures are saved along
 * the way but not compared.
 */
#include "logsdatamodeldouble.h"
#include "logsdatapresenter.h"
#include "logssummarypresenter.h"
#include "manualtime.h"
#include "settingspresenter.h"
#include "toastmanager.h"

#include <QDir>
#include <QFontDatabase>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStandardPaths>
#include <QTest>

namespace {

// Searches depth first and returns the first match, or null. Both trees are walked because neither
// is complete: a popup is no QQuickItem and is reached through its object children, while items
// made by a view may hang only in the visual tree.
QObject *findNamed(QObject *root, const QString &name)
{
    if (root->objectName() == name)
        return root;
    if (auto *item = qobject_cast<QQuickItem *>(root)) {
        for (QQuickItem *child : item->childItems()) {
            if (QObject *found = findNamed(child, name))
                return found;
        }
    }
    for (QObject *child : root->children()) {
        if (QObject *found = findNamed(child, name))
            return found;
    }
    return nullptr;
}

// Follows only the visual tree, where an item has one parent, so nothing is found twice. The root
// has to be an item for its descendants to be found; for a dialog the tests therefore start from
// the window's content item. They use the position in the result as the row number, so the order
// of child items matters.
QList<QObject *> allNamed(QObject *root, const QString &name)
{
    QList<QObject *> found;
    if (root->objectName() == name)
        found << root;
    if (auto *item = qobject_cast<QQuickItem *>(root)) {
        for (QQuickItem *child : item->childItems())
            found << allNamed(child, name);
    }
    return found;
}

LapSummary lapOf(const QString &path, int number, bool reference, int overlay, double seconds, bool best)
{
    LapSummary lap;
    lap.id = {path, number};
    lap.name = QStringLiteral("Lap %1").arg(number);
    lap.reference = reference;
    lap.overlayIndex = overlay;
    lap.time = seconds;
    lap.best = best;
    // Lap number 2 has an offset from the start, and the other laps stand at zero.
    lap.offsetX = number == 2 ? 0.25 : 0.0;
    return lap;
}

LogFileSummary logOf(const QString &path, const QList<LapSummary> &laps)
{
    LogFileSummary log;
    log.pathAndFileName = path;
    log.fileName = path.section(QLatin1Char('/'), -1);
    log.laps = laps;
    return log;
}

} // namespace

// The session constants and log adjustments dialogs, loaded over a real presenter whose worker is
// the test double; each edit in a dialog must reach the worker.
class TestLogsViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sessionConstantsDialog();
    void logAdjustmentsDialog();
    void exportDialog();
    void logExplorer();
    void logExplorerRowsFitItsWidth_data();
    void logExplorerRowsFitItsWidth();

private:
    QObject *load(const QString &type);
    void grab(const QString &fileName);
    // Emits signals as the worker and returns after delivery. The emitter is copied into the
    // queued function, so a temporary lambda can be passed.
    void report(const std::function<void(LogsDataModelDouble *)> &emitter)
    {
        LogsDataModelDouble *model = m_worker->model();
        model->emitReport([model, emitter] { emitter(model); });
        LogsDataModelDouble::deliver();
    }
    // Must stand between an action in a view and a look at callsNamed() or calls(), since the
    // request has to get through to the double first.
    void syncCalls()
    {
        LogsDataModelDouble::deliver();
        m_worker->model()->sync();
    }

    std::unique_ptr<WorkerModelDouble> m_worker;
    std::unique_ptr<SettingsPresenter> m_settings;
    std::unique_ptr<LogsDataPresenter> m_presenter;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QObject> m_root;
    // Messages of the toast manager during the current test; init() empties the list, while the
    // connection made in initTestCase() lasts for the whole run.
    QStringList m_toasts;
};

void TestLogsViews::initTestCase()
{
    // Standard locations point to test directories from here on, so the run leaves the user's own
    // files alone.
    QStandardPaths::setTestModeEnabled(true);
    // A QSettings made without arguments finds its storage by these two names, so they are set
    // before init() creates the first SettingsPresenter.
    QCoreApplication::setOrganizationName(QStringLiteral("PellarisTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_logsviews"));
    // The backend must be chosen before the first QQuickWindow exists. The software renderer draws
    // and grabs windows without a graphics card.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    registerPresenterTestTypes();
    LogsDataPresenter::registerTypes();
    ToastManager::registerQmlSingleton();
    // The manager is a singleton, so it is connected once here; connecting in init() would record
    // each message several times.
    connect(&ToastManager::instance(), &ToastManager::toastRequested, this,
            [this](const QString &message) { m_toasts << message; });
    // Makes missing parent directories too and succeeds if the directory is already there, so
    // grab() can save into it.
    QDir().mkpath(QStringLiteral(PELLARIS_TEST_OUTPUT_DIR));
    // The views' icons; without the font they draw as empty boxes.
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialSymbolsOutlined.ttf"));
}

void TestLogsViews::init()
{
    m_toasts.clear();
    m_worker = std::make_unique<WorkerModelDouble>();
    m_settings = std::make_unique<SettingsPresenter>();
    // Takes the settings and the worker's model, so both are created before it and destroyed after
    // it.
    m_presenter = std::make_unique<LogsDataPresenter>(m_settings.get(), m_worker->model());
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/modules"));
    // Set before any view is loaded, because the QML looks the presenter up by this name.
    m_engine->rootContext()->setContextProperty(QStringLiteral("logsDataPresenter"), m_presenter.get());
    m_window = std::make_unique<QQuickWindow>();
    // Large enough for the explorer at its widest test size of 700 pixels.
    m_window->resize(720, 560);
    m_window->setColor(Qt::black);
    m_window->show();
    // A window that is not exposed renders no frames, so the tests wait here before opening
    // dialogs or grabbing pictures.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestLogsViews::cleanup()
{
    // The view goes first: its bindings use the presenter, and its items live in the window and
    // the engine.
    m_root.reset();
    m_window.reset();
    m_engine.reset();
    m_presenter.reset();
    m_settings.reset();
    m_worker.reset();
}

// Builds a small QML document around the named type and returns the created object, or null after
// printing the errors. The fixture keeps ownership, so callers must not delete the result, and a
// second load destroys the earlier view.
QObject *TestLogsViews::load(const QString &type)
{
    QQmlComponent component(m_engine.get());
    component.setData(
        QStringLiteral(
            "import QtQuick\nimport QtQuick.Controls\nimport Kavori.Views 1.0\n%1 { parent: Overlay.overlay }\n")
            .arg(type)
            .toUtf8(),
        QUrl(QStringLiteral("qrc:/test/%1Host.qml").arg(type)));
    // Creation is split in two so that the parent can be set to the window's content item before
    // it completes. The object is not in any window at first, and so has no overlay to attach to.
    QObject *dialog = component.beginCreate(m_engine->rootContext());
    if (!dialog) {
        qWarning() << component.errors();
        return nullptr;
    }
    dialog->setProperty("parent", QVariant::fromValue(m_window->contentItem()));
    component.completeCreate();
    // The object outlives the component, which is local to this function.
    m_root.reset(dialog);
    return dialog;
}

void TestLogsViews::grab(const QString &fileName)
{
    // Gives running transitions and pending layout some event loop time before the picture is
    // taken.
    QTest::qWait(50);
    const QImage image = m_window->grabWindow();
    // A failed check returns from this helper only; the calling test is marked as failed but goes
    // on.
    QVERIFY(!image.isNull());
    QVERIFY(image.save(QStringLiteral(PELLARIS_TEST_OUTPUT_DIR "/") + fileName));
}

void TestLogsViews::sessionConstantsDialog()
{
    QObject *dialog = load(QStringLiteral("SessionConstantsDialog"));
    QVERIFY(dialog);
    QMetaObject::invokeMethod(dialog, "open");
    // Opening a popup may run a transition, so its state is polled instead of read once.
    QTRY_VERIFY(dialog->property("visible").toBool());
    QCOMPARE(findNamed(dialog, QStringLiteral("constantsStatus"))->property("text").toString(),
             QStringLiteral("Open a log"));

    ChannelProperties fuel;
    fuel.name = QStringLiteral("Fuel density");
    fuel.units = QStringLiteral("kg/l");
    ChannelProperties lambda;
    lambda.name = QStringLiteral("Lambda target");
    report([=](LogsDataModelDouble *m) {
        emit m->logOpenChanged(true);
        emit m->channelPropertiesChanged({{KavoriId(20), fuel}, {KavoriId(30), lambda}});
        emit m->allIdsChanged({KavoriId(20), KavoriId(30)});
        // Constants are keyed by the channel id as text: "20" is the fuel density, which gives the
        // dialog its single row.
        emit m->sessionConstantsChanged({{QStringLiteral("20"), 0.745}}, {});
    });
    QTRY_COMPARE(dialog->property("count").toInt(), 1);
    QVERIFY(!findNamed(dialog, QStringLiteral("constantsStatus"))->property("visible").toBool());

    // Overriding the logged value in its row.
    QObject *field = findNamed(dialog, QStringLiteral("constantEffectiveField"));
    QVERIFY(field);
    QCOMPARE(field->property("text").toString(), QStringLiteral("0.745"));
    // Setting the text from code does not emit editingFinished, so the signal is raised by hand to
    // stand for the user leaving the field.
    field->setProperty("text", QStringLiteral("0.752"));
    QMetaObject::invokeMethod(field, "editingFinished");
    syncCalls();
    QList<RecordedCall> calls = m_worker->model()->callsNamed("setConstantOverride");
    QCOMPARE(calls.size(), 1);
    // The channel goes out as its raw number, not as a KavoriId, so the expected variant is built
    // from the raw type.
    QCOMPARE(calls.at(0).values, (QVariantList{QVariant::fromValue(KavoriId::Raw(20)), 0.752}));
    // The test makes no report between the edit and this check, so the reset button must appear
    // without one.
    QTRY_VERIFY(findNamed(dialog, QStringLiteral("constantResetButton"))->property("visible").toBool());
    QCOMPARE(findNamed(dialog, QStringLiteral("constantResetButton"))->property("text").toString(),
             QStringLiteral("Reset"));

    // Adding without a channel warns; with one, the channel's name comes from the presenter.
    QMetaObject::invokeMethod(dialog, "addOverride");
    // Comparing the whole list also shows that the override above raised no message.
    QCOMPARE(m_toasts, QStringList{"Choose a channel"});
    QObject *chooser = findNamed(dialog, QStringLiteral("constantChannelChooser"));
    // Finds the chooser's row by channel id, which the model gives in role 258, so the test does
    // not depend on the order of the channels. Without a match it is -1, which the check below
    // turns into a failure.
    const int lambdaRow = [&] {
        QAbstractItemModel *channels = m_presenter->channelListModel();
        for (int row = 0; row < channels->rowCount(); ++row) {
            if (channels->index(row, 0).data(258).toUInt() == 30)
                return row;
        }
        return -1;
    }();
    QVERIFY(lambdaRow >= 0);
    chooser->setProperty("currentIndex", lambdaRow);
    findNamed(dialog, QStringLiteral("constantValueField"))->setProperty("text", QStringLiteral("1.05"));
    QMetaObject::invokeMethod(dialog, "addOverride");
    QTRY_COMPARE(dialog->property("count").toInt(), 2);
    // Row 1 was added only by the override, yet it carries the name that was reported for channel
    // 30.
    QCOMPARE(m_presenter->sessionConstantsModel()->rows().at(1).name, QStringLiteral("Lambda target"));
    // After a successful add the value field is back at zero.
    QCOMPARE(findNamed(dialog, QStringLiteral("constantValueField"))->property("text").toString(), QStringLiteral("0"));
    syncCalls();
    calls = m_worker->model()->callsNamed("setConstantOverride");
    // The record is not cleared in this test, so the count includes the earlier override and the
    // new call is at index 1.
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls.at(1).values, (QVariantList{QVariant::fromValue(KavoriId::Raw(30)), 1.05}));
    grab(QStringLiteral("session_constants_dialog.png"));

    // Raises the button's signal directly; no mouse event is involved, so its position does not
    // matter.
    QMetaObject::invokeMethod(findNamed(dialog, QStringLiteral("constantsClearButton")), "clicked");
    syncCalls();
    QCOMPARE(m_worker->model()->callsNamed("clearAllConstantOverrides").size(), 1);
    // Of the two rows the logged constant stays, while the row that existed only through an
    // override goes.
    QTRY_COMPARE(dialog->property("count").toInt(), 1);
}

void TestLogsViews::logAdjustmentsDialog()
{
    ChannelProperties boost;
    boost.name = QStringLiteral("Boost");
    boost.units = QStringLiteral("kPa");
    boost.decPlaces = 2;
    ChannelProperties rpm;
    rpm.name = QStringLiteral("rpm");
    rpm.decPlaces = 0;
    report([=](LogsDataModelDouble *m) {
        emit m->channelPropertiesChanged({{KavoriId(3), boost}, {KavoriId(4), rpm}});
        // The channels are reported with rpm first; the dialog must sort them by name, which puts
        // Boost in row 0 and rpm in row 1.
        emit m->channelsWithAvailableDataInSelectedLogChanged({KavoriId(4), KavoriId(3)});
    });
    QObject *dialog = load(QStringLiteral("LogAdjustmentsDialog"));
    QVERIFY(dialog);
    QMetaObject::invokeMethod(dialog, "openFor", Q_ARG(QVariant, QStringLiteral("/logs/a.klo")));
    QTRY_VERIFY(dialog->property("visible").toBool());
    // Opening for a path makes the dialog ask the worker for that log's stored adjustments.
    syncCalls();
    QCOMPARE(m_worker->model()->callsNamed("requestChannelOverlaySnapshot").at(0).values,
             QVariantList{QStringLiteral("/logs/a.klo")});
    QObject *notes = findNamed(dialog, QStringLiteral("adjustmentsNotes"));
    // The notes stay locked until the snapshot has arrived, so a user cannot type over text not
    // yet shown.
    QVERIFY(!notes->property("enabled").toBool());

    // The snapshot answers for the path that was asked for. Its channel map is again keyed by id
    // as text and has an entry for channel 3 only, so rpm has to show up with default values.
    report([](LogsDataModelDouble *m) {
        emit m->channelOverlaySnapshotReady(
            QStringLiteral("/logs/a.klo"),
            {{QStringLiteral("notes"), QStringLiteral("Wet track")},
             {QStringLiteral("path"), QStringLiteral("/logs/a.kloy")},
             {QStringLiteral("channels"),
              QVariantMap{{QStringLiteral("3"),
                           QVariantMap{{QStringLiteral("scale"), 1.1}, {QStringLiteral("offset"), 0.0}}}}}});
    });
    QTRY_VERIFY(notes->property("enabled").toBool());
    QCOMPARE(notes->property("text").toString(), QStringLiteral("Wet track"));
    // Two rows are expected although the snapshot names one channel. The search starts at the
    // window's content item because the popup's contents are drawn there.
    QTRY_COMPARE(allNamed(m_window->contentItem(), QStringLiteral("adjustmentsScale")).size(), 2);
    QList<QObject *> scales = allNamed(m_window->contentItem(), QStringLiteral("adjustmentsScale"));
    QCOMPARE(scales.at(0)->property("text").toString(), QStringLiteral("1.10")); // Boost, two decimals, sorted first

    // Row 1 is rpm, which had no stored entry.
    QObject *offset = allNamed(m_window->contentItem(), QStringLiteral("adjustmentsOffset")).at(1);
    offset->setProperty("text", QStringLiteral("-250"));
    QMetaObject::invokeMethod(offset, "editingFinished");
    notes->setProperty("text", QStringLiteral("Wet track, new tyres"));
    QMetaObject::invokeMethod(notes, "editingFinished");
    syncCalls();
    const QList<RecordedCall> overlay = m_worker->model()->callsNamed("setChannelOverlay");
    // One edit gives one call carrying both scale and offset: the untouched scale goes along as
    // 1.0 beside the new -250.
    QCOMPARE(overlay.size(), 1);
    QCOMPARE(overlay.at(0).values,
             (QVariantList{QStringLiteral("/logs/a.klo"), QVariant::fromValue(KavoriId::Raw(4)), 1.0, -250.0}));
    QCOMPARE(m_worker->model()->callsNamed("setLogNotes").at(0).values,
             (QVariantList{QStringLiteral("/logs/a.klo"), QStringLiteral("Wet track, new tyres")}));
    grab(QStringLiteral("log_adjustments_dialog.png"));

    // Spaces around the text and its case must not matter: "  BOO " still finds Boost and hides
    // rpm.
    findNamed(dialog, QStringLiteral("adjustmentsFilter"))->setProperty("text", QStringLiteral("  BOO "));
    QTRY_COMPARE(m_presenter->channelModsModel()->rowCount(), 1);
}

void TestLogsViews::exportDialog()
{
    ChannelProperties rpm;
    rpm.name = QStringLiteral("Engine Speed");
    rpm.units = QStringLiteral("rpm");
    ChannelProperties oil;
    oil.name = QStringLiteral("Oil Temp");
    oil.units = QStringLiteral("°C");
    report([=](LogsDataModelDouble *m) {
        emit m->logOpenChanged(true);
        emit m->channelPropertiesChanged({{KavoriId(1), rpm}, {KavoriId(2), oil}});
        // The third id has no reported properties, but it can be ticked and exported like the
        // others.
        emit m->loggedChannelsChanged({KavoriId(1), KavoriId(2), KavoriId(16779148)});
    });
    ExportChannelModel *channels = m_presenter->exportChannels();
    // Ticked before the dialog opens, so that there is something for the opening to clear.
    channels->setSelectedById(2, true);
    QObject *dialog = load(QStringLiteral("ExportDialog"));
    QVERIFY(dialog);
    QMetaObject::invokeMethod(dialog, "open");
    QTRY_VERIFY(dialog->property("visible").toBool());
    QCOMPARE(dialog->property("title").toString(), QStringLiteral("Export Log"));
    QCOMPARE(dialog->property("width").toInt(), 480);
    // Opening clears the ticks: nothing to export yet.
    QCOMPARE(channels->selectedCount(), 0);
    // The button follows the number of ticks and the running export, so the pointer is kept and
    // checked at each stage below.
    QObject *exportButton = findNamed(dialog, QStringLiteral("exportButton"));
    QCOMPARE(exportButton->property("text").toString(), QStringLiteral("Export…"));
    QVERIFY(!exportButton->property("enabled").toBool());
    QCOMPARE(findNamed(dialog, QStringLiteral("exportFormat"))->property("model").toStringList(),
             (QStringList{"CSV (.csv)", "Kavori Log (.klo)"}));
    QCOMPARE(findNamed(dialog, QStringLiteral("exportRange"))->property("model").toStringList(),
             (QStringList{"Entire log", "Visible window"}));
    QCOMPARE(findNamed(dialog, QStringLiteral("exportFilter"))->property("placeholderText").toString(),
             QStringLiteral("Filter channels…"));

    // A tick that the filter hides still counts.
    findNamed(dialog, QStringLiteral("exportFilter"))->setProperty("text", QStringLiteral("speed"));
    // Of the three channels only "Engine Speed" matches the filter.
    QCOMPARE(channels->rowCount(), 1);
    channels->setSelectedById(16779148, true);
    QTRY_VERIFY(exportButton->property("enabled").toBool());
    QMetaObject::invokeMethod(findNamed(dialog, QStringLiteral("exportAll")), "clicked");
    // All works on the channels hidden by the filter too: one was ticked and one is shown, so
    // ticking just the shown rows would give 2, not 3.
    QCOMPARE(channels->selectedCount(), 3);
    findNamed(dialog, QStringLiteral("exportFilter"))->setProperty("text", QString());
    QMetaObject::invokeMethod(findNamed(dialog, QStringLiteral("exportNone")), "clicked");
    // Ticked again after None, so the export below is expected to hold exactly channels 1 and
    // 16779148, without the oil temperature.
    channels->setSelectedById(1, true);
    channels->setSelectedById(16779148, true);
    grab(QStringLiteral("export_dialog.png"));

    // The dialog is given a file URL, while the worker must get a plain local path, with the space
    // in the name intact.
    QMetaObject::invokeMethod(dialog, "startExport",
                              Q_ARG(QVariant, QUrl::fromLocalFile(QStringLiteral("/tmp/run 3.csv"))));
    QCOMPARE(dialog->property("status").toString(), QStringLiteral("Exporting…"));
    // No second export can be started while one is running.
    QVERIFY(!exportButton->property("enabled").toBool());
    syncCalls();
    const QList<RecordedCall> calls = m_worker->model()->callsNamed("exportReferenceLog");
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.at(0).values.at(0), QVariant(0));
    // NaN is not equal to itself, so it cannot be checked with a comparison.
    QVERIFY(std::isnan(calls.at(0).values.at(1).toDouble()));
    QCOMPARE(calls.at(0).values.at(3).value<QList<KavoriId>>(), (QList<KavoriId>{KavoriId(1), KavoriId(16779148)}));
    QCOMPARE(calls.at(0).values.at(4), QVariant(QStringLiteral("/tmp/run 3.csv")));

    QObject *progress = findNamed(dialog, QStringLiteral("exportProgress"));
    QObject *status = findNamed(dialog, QStringLiteral("exportStatus"));
    report([](LogsDataModelDouble *m) { emit m->exportProgress(0.4f); });
    // 0.4f widened to double is not the same number as 0.4, so the expected value takes the same
    // route through float.
    QCOMPARE(progress->property("value").toDouble(), double(0.4f));
    QVERIFY(progress->property("visible").toBool());
    grab(QStringLiteral("export_dialog_progress.png"));
    // Success fills the bar and frees the button again.
    report([](LogsDataModelDouble *m) { emit m->exportFinished(true, QString()); });
    QCOMPARE(status->property("text").toString(), QStringLiteral("Export complete."));
    QCOMPARE(progress->property("value").toDouble(), 1.0);
    QVERIFY(exportButton->property("enabled").toBool());
    // Reported without a new export, only to bring the dialog from its finished state to the
    // failed one; the worker's text must appear behind the prefix.
    report([](LogsDataModelDouble *m) { emit m->exportFinished(false, QStringLiteral("Write error: disk full")); });
    QCOMPARE(status->property("text").toString(), QStringLiteral("Export failed: Write error: disk full"));
    QCOMPARE(progress->property("value").toDouble(), 0.0);
    QVERIFY(!progress->property("visible").toBool());

    // Without a measured reference cursor the window has no time stamps: the dialog says so.
    dialog->setProperty("wholeLog", false);
    QMetaObject::invokeMethod(dialog, "startExport",
                              Q_ARG(QVariant, QUrl::fromLocalFile(QStringLiteral("/tmp/w.csv"))));
    QCOMPARE(status->property("text").toString(),
             QStringLiteral("Export failed: The visible window can be exported in time mode only."));
    grab(QStringLiteral("export_dialog_failed.png"));
    syncCalls();
    // Still the one call from before: the refused export of the visible window never reached the
    // worker.
    QCOMPARE(m_worker->model()->callsNamed("exportReferenceLog").size(), 1);
}

void TestLogsViews::logExplorer()
{
    // This timer has no clock; the test fires it by hand when a held offset should go out.
    auto timer = std::make_unique<ManualTimer>();
    // The raw pointer is taken before ownership moves to the presenter, and it is valid as long as
    // summary lives.
    ManualTimer *offsetTimer = timer.get();
    LogsSummaryPresenter summary(m_worker->model(), nullptr, std::move(timer));
    // Has to be set before the explorer is loaded, which finds its logs under this name.
    m_engine->rootContext()->setContextProperty(QStringLiteral("logsSummaryPresenter"), &summary);
    const QString a = QStringLiteral("/logs/2026-06-13 Race.klo");
    const QString b = QStringLiteral("/logs/2026-06-14 Practice.klo");
    // The lap controls are counted across both logs: rows 0 to 2 are the race laps 1 to 3, and
    // rows 3 and 4 are the practice laps 1 and 2. The reference is row 0 and comparison 1 is row
    // 3.
    const QList<LogFileSummary> files{
        logOf(a,
              {lapOf(a, 1, true, 0, 92.41, false), lapOf(a, 2, false, 0, 91.873, true),
               lapOf(a, 3, false, 0, 95.2, false)}),
        logOf(b, {lapOf(b, 1, false, 1, 93.05, false), lapOf(b, 2, false, 0, 94.5, false)})};
    // Twice: a new log's laps take their visibility at the first update in place.
    for (int i = 0; i < 2; ++i)
        report([=](LogsDataModelDouble *m) { emit m->fileSummariesChanged(files, {}, {{a, 2}}); });

    QObject *view = load(QStringLiteral("LogExplorer"));
    QVERIFY(view);
    view->setProperty("width", 700);
    view->setProperty("height", 520);
    QTRY_COMPARE(allNamed(view, QStringLiteral("lapReference")).size(), 5);
    QCOMPARE(allNamed(view, QStringLiteral("logName")).at(1)->property("text").toString(),
             QStringLiteral("2026-06-14 Practice.klo"));
    // 91.873 seconds is one minute and 31.873 seconds, shown with two digits for the minutes.
    QCOMPARE(allNamed(view, QStringLiteral("lapTime")).at(1)->property("text").toString(), QStringLiteral("01:31.873"));
    // Collects the lap rows whose section frame is visible, so one comparison checks both the
    // framed lap and the absence of frames elsewhere.
    auto framed = [&] {
        QList<int> laps;
        const QList<QObject *> frames = allNamed(view, QStringLiteral("lapSectionFrame"));
        for (int i = 0; i < frames.size(); ++i) {
            if (frames.at(i)->property("visible").toBool())
                laps << i;
        }
        return laps;
    };
    // The frame starts on the reference lap. Selecting section 1 on the data presenter moves it to
    // the comparison 1 lap in the other log.
    QCOMPARE(framed(), QList<int>{0});
    m_presenter->set_selectedSection(1);
    QCOMPARE(framed(), QList<int>{3});
    syncCalls();
    m_worker->model()->clearCalls();

    // Setting checked from code does not emit toggled, which a button raises for user input, so
    // the helper does both in the order a click would.
    auto toggle = [](QObject *box, bool checked) {
        box->setProperty("checked", checked);
        QMetaObject::invokeMethod(box, "toggled");
    };
    // The reference box is off on the reference lap; another lap asks to become it.
    QVERIFY(!allNamed(view, QStringLiteral("lapReference")).at(0)->property("enabled").toBool());
    toggle(allNamed(view, QStringLiteral("lapReference")).at(1), true);
    // Ticking the second comparison box asks for marker 2, while unticking a comparison box, as on
    // the next line, asks for marker 0.
    toggle(allNamed(view, QStringLiteral("lapComparison2")).at(2), true);
    toggle(allNamed(view, QStringLiteral("lapComparison1")).at(3), false);
    QMetaObject::invokeMethod(allNamed(view, QStringLiteral("lapVisible")).at(2), "confirmed");
    syncCalls();
    QStringList sent;
    // Turns the recorded calls into short texts and empties the record, so each check sees only
    // the calls since the one before. Call it after syncCalls(), or late calls would turn up in
    // the next check.
    auto describe = [&] {
        sent.clear();
        for (const RecordedCall &call : m_worker->model()->calls()) {
            QStringList parts{QString::fromLatin1(call.name)};
            for (const QVariant &v : call.values) {
                // A lap is written as file name and number, such as "x.klo#2"; other arguments use
                // their plain text.
                parts << (v.metaType() == QMetaType::fromType<LapIdentifier>()
                              ? v.value<LapIdentifier>().first.section(QLatin1Char('/'), -1) + QLatin1Char('#')
                                  + QString::number(v.value<LapIdentifier>().second)
                              : v.toString());
            }
            sent << parts.join(QLatin1Char(' '));
        }
        m_worker->model()->clearCalls();
        return sent;
    };
    QCOMPARE(describe(),
             (QStringList{"changeLapReference 2026-06-13 Race.klo#2", "changeLapSelection 2026-06-13 Race.klo#3 2",
                          "changeLapSelection 2026-06-14 Practice.klo#1 0",
                          "changeLapVisibility 2026-06-13 Race.klo#3 true"}));

    // The offset editor of one lap at a time, applied at once by the presenter.
    QMetaObject::invokeMethod(allNamed(view, QStringLiteral("lapOffsetToggle")).at(1), "confirmed");
    QTRY_VERIFY(allNamed(view, QStringLiteral("lapOffsetEditor")).at(1)->property("visible").toBool());
    QMetaObject::invokeMethod(allNamed(view, QStringLiteral("lapOffsetToggle")).at(3), "confirmed");
    // Opening row 3 must also close the editor in row 1, even though the two laps are in different
    // logs.
    QTRY_VERIFY(allNamed(view, QStringLiteral("lapOffsetEditor")).at(3)->property("visible").toBool());
    QVERIFY(!allNamed(view, QStringLiteral("lapOffsetEditor")).at(1)->property("visible").toBool());
    QObject *field = allNamed(view, QStringLiteral("lapOffset")).at(3);
    QCOMPARE(field->property("text").toString(), QStringLiteral("0.000"));
    grab(QStringLiteral("log_explorer.png"));

    // Lap 1 of the practice is comparison 1: its nudge moves the section; a typed offset waits for the timer.
    QMetaObject::invokeMethod(allNamed(view, QStringLiteral("lapNudgeUp")).at(3), "clicked");
    field->setProperty("text", QStringLiteral("-1.5"));
    QMetaObject::invokeMethod(field, "editingFinished");
    syncCalls();
    // Only the nudge is there: it goes out at once as a change by 0.1, while the typed offset is
    // still held.
    QCOMPARE(describe(), QStringList{"changeLapOffsetByDelta 2026-06-14 Practice.klo#1 0.1"});
    // The typed text does not stay; the field shows the row's offset again, which is still zero
    // because no new summary has come.
    QCOMPARE(field->property("text").toString(), QStringLiteral("0.000"));
    // Stands in for the end of the waiting time, after which the typed offset goes out as an
    // absolute value.
    QVERIFY(offsetTimer->fire());
    syncCalls();
    QCOMPARE(describe(), QStringList{"changeLapOffset 2026-06-14 Practice.klo#1 -1.5"});

    // Collapsing a log hides its laps; closing one asks the model.
    QMetaObject::invokeMethod(allNamed(view, QStringLiteral("logExpand")).at(0), "confirmed");
    // The first log has 3 of the 5 laps, so 2 reference boxes remain when its rows are gone.
    QTRY_COMPARE(allNamed(view, QStringLiteral("lapReference")).size(), 2);
    QVERIFY(!summary.logList().rowAt(0)->expanded());
    QMetaObject::invokeMethod(allNamed(view, QStringLiteral("logClose")).at(1), "confirmed");
    syncCalls();
    QCOMPARE(describe(), QStringList{"closeFile " + b});
    grab(QStringLiteral("log_explorer_collapsed.png"));
    // The presenter is a local that ends with this function, before cleanup() runs, so the view
    // bound to it has to be destroyed here.
    m_root.reset();
}

void TestLogsViews::logExplorerRowsFitItsWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("the drawer's first width") << 200;
    QTest::newRow("its own width") << 360;
    QTest::newRow("wide") << 700;
}

// Every control of a lap row, its offset editor's too, is whole inside the list at the drawer's
// widths, and no two of them lie over each other.
void TestLogsViews::logExplorerRowsFitItsWidth()
{
    // Only the width varies between the data rows; the laps and the open editor are the same at
    // each size.
    QFETCH(int, width);
    LogsSummaryPresenter summary(m_worker->model(), nullptr, std::make_unique<ManualTimer>());
    m_engine->rootContext()->setContextProperty(QStringLiteral("logsSummaryPresenter"), &summary);
    const QString path = QStringLiteral("/logs/2026-06-13 Race.klo");
    // The last lap is chosen for long text: a two-digit lap number and 3599.999 seconds, which is
    // 59:59.999.
    const QList<LogFileSummary> files{logOf(path, {lapOf(path, 1, true, 0, 92.41, false),
                                                   lapOf(path, 2, false, 1, 91.873, true),
                                                   lapOf(path, 13, false, 0, 3599.999, false)})};
    report([=](LogsDataModelDouble *m) { emit m->fileSummariesChanged(files, {}, {}); });

    auto *view = qobject_cast<QQuickItem *>(load(QStringLiteral("LogExplorer")));
    QVERIFY(view);
    view->setWidth(width);
    view->setHeight(400);
    QTRY_COMPARE(allNamed(view, QStringLiteral("lapReference")).size(), 3);
    // One editor is opened, so its four controls are measured together with those of the rows.
    QMetaObject::invokeMethod(allNamed(view, QStringLiteral("lapOffsetToggle")).at(1), "confirmed");
    QTRY_VERIFY(allNamed(view, QStringLiteral("lapOffsetEditor")).at(1)->property("visible").toBool());
    // Drawn first: the rows take their places as the window is polished for a frame.
    grab(QStringLiteral("log_explorer_%1.png").arg(width));

    // The first six controls belong to each lap row and the last four to the offset editor.
    const QStringList controls{"lapVisible",      "lapTime",     "lapReference", "lapComparison1",
                               "lapComparison2",  "lapOffsetToggle", "lapNudgeDown", "lapOffset",
                               "lapNudgeUp",      "lapOffsetReset"};
    // Holds the description and rectangle of each control measured so far. Each new one is
    // compared with all before it, so every pair is checked once.
    QList<std::pair<QString, QRectF>> placed;
    for (const QString &name : controls) {
        const QList<QObject *> found = allNamed(view, name);
        for (int lap = 0; lap < found.size(); ++lap) {
            auto *item = qobject_cast<QQuickItem *>(found.at(lap));
            QVERIFY(item);
            // The editors of the other laps can be found but are hidden, and their size says
            // nothing about the layout.
            if (!item->isVisible())
                continue;
            // Mapped into the view's coordinates, so controls of different rows can be compared
            // and the left edge of the view is 0.
            const QRectF bounds = item->mapRectToItem(view, QRectF(0, 0, item->width(), item->height()));
            const QString what = QStringLiteral("%1 of lap row %2 at %3..%4, %5..%6").arg(name).arg(lap)
                                     .arg(bounds.left()).arg(bounds.right()).arg(bounds.top()).arg(bounds.bottom());
            QVERIFY2(bounds.left() >= 0 && bounds.right() <= width, qPrintable(what + " in " + QString::number(width)));
            // Only controls that have a contentWidth take part; text wider than its item would be
            // cut off even if the item itself fits.
            if (item->property("contentWidth").isValid())
                QVERIFY2(item->property("contentWidth").toReal() <= item->width(), qPrintable(what + " is cut"));
            // Rectangles that merely touch at an edge do not intersect, so controls may stand
            // directly side by side.
            for (const auto &[other, at] : placed)
                QVERIFY2(!at.intersects(bounds), qPrintable(what + " lies over " + other));
            placed.append({what, bounds});
        }
    }
    // 3 laps with 6 controls and one open editor with 4 make 22. Without this count a misspelt
    // name or a hidden control would be skipped and the test would still pass.
    QCOMPARE(placed.size(), 3 * 6 + 4);
    // As in logExplorer(), the view has to go before the local presenter it is bound to.
    m_root.reset();
}

QTEST_MAIN(TestLogsViews)
#include "tst_logsviews.moc"
