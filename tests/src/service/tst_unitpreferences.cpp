// The unit preferences popup of the running program's main document over a small catalogue:
// what the tuner changes in a row or in bulk reaches the channel manager's preferences, a saved
// preference file loads back, and the filters narrow the list. The program has a home folder of
// its own; pictures go to test-output/.
#include "signalcounter.h"
#include "quickitemsearch.h"
#include "applicationfonts.h"
#include "channelmanager.h"
#include "channelmanagermodels.h"
#include "helppresenter.h"
#include "kaquickview.h"
#include "logsdatapresenter.h"
#include "manualtime.h"
#include "programobjects.h"
#include "programwindow.h"
#include "qmltypes.h"
#include "windowset.h"
#include "workerdoubles.h"

#include "src/service/support/channelsfixture.h"

#include <QAbstractItemModelTester>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

using namespace ChannelsFixture;

QString outputDir()
{
    const QString dir = QStringLiteral(PELLARIS_TEST_OUTPUT_DIR);
    QDir().mkpath(dir);
    return dir;
}

} // namespace

#define OPEN()                                                                                                         \
    do {                                                                                                               \
        open();                                                                                                        \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

class tst_UnitPreferences : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void entryOpensTheViewWithItsHelp();
    void rowChangesReachThePreferences();
    void bulkChangeMovesEveryChannelOfThatUnit();
    void resetFiltersRestoresTheCatalogueFrequencies();
    void savedFileLoadsBack();
    void filtersNarrowTheList_data();
    void filtersNarrowTheList();
    void listFollowsTheOpenLogs();

private:
    // Starts the program, opens the popup from the menu and waits until the view stands still.
    void open();
    QVariant call(const char *function, const QVariant &a = {}, const QVariant &b = {});
    // The shown control `objectName` of the row of `channelId`.
    QQuickItem *rowControl(quint32 channelId, const QString &objectName) const;
    // A property of that control; invalid while the row is being made again after a change.
    QVariant rowValue(quint32 channelId, const QString &objectName, const char *property) const;
    ChannelManager *manager() const { return m_program->channelManager(); }

    QTemporaryDir m_home;
    WorkerJournal m_journal;
    std::unique_ptr<ProgramObjects> m_program;
    KaQuickView *m_window = nullptr;
    QQuickItem *m_view = nullptr;
    QObject *m_popup = nullptr;
};

void tst_UnitPreferences::initTestCase()
{
    QVERIFY(m_home.isValid());
    ProgramWindow::setUpSoftwareWindow(m_home);
    QVERIFY(ChannelsFixture::write(m_home.filePath("channels.db")));
}

void tst_UnitPreferences::init()
{
    QSettings().clear();
    QDir(m_home.filePath("data/app")).removeRecursively();
}

void tst_UnitPreferences::cleanup()
{
    if (QTest::currentTestFailed() && m_window)
        m_window->grabWindow().save(outputDir() + "/unitpreferences-failed-" + QTest::currentTestFunction() + ".png");
    m_program.reset();
    m_window = nullptr;
    m_view = nullptr;
    m_popup = nullptr;
}

void tst_UnitPreferences::open()
{
    const QString dataFolder = m_home.filePath("data/app");
    QDir().mkpath(dataFolder);
    ProgramOptions options;
    options.dataFolder = dataFolder;
    options.channelsDatabase = m_home.filePath("channels.db");
    options.releaseServiceUrl = QStringLiteral("http://127.0.0.1:9");
    options.makeRegistry = [this] { return new RecordingRegistry(&m_journal); };
    options.makeLogsDataModel = [this](LogChannelRegistry *, PellarisMathsEvaluator *) {
        return new RecordingLogsModel(&m_journal);
    };
    options.makeTimer = [] { return std::make_unique<ManualTimer>(); };
    m_program = std::make_unique<ProgramObjects>(std::move(options));
    m_program->createWindows();
    m_window = m_program->windows()->window(0);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // The menus' entries are made after the first frame.
    QVERIFY(ProgramWindow::waitForFirstFrame(m_window));

    QObject *entry = m_window->rootObject()->findChild<QObject *>(QStringLiteral("unitPreferencesItem"));
    QVERIFY(entry);
    QVERIFY(entry->property("enabled").toBool());
    QVERIFY(QMetaObject::invokeMethod(entry, "triggered"));
    m_popup = m_window->rootObject()->findChild<QObject *>(QStringLiteral("unitPreferencesPopup"));
    QVERIFY(m_popup);
    QTRY_VERIFY((m_view = findItem(m_window->contentItem(), [](QQuickItem *i) {
                     return i->objectName() == QLatin1String("unitPreferencesView") && i->isVisible();
                 })));
    QTRY_COMPARE(m_popup->property("opacity").toReal(), 1.0);
    QQuickItem *list = m_view->findChild<QQuickItem *>(QStringLiteral("unitPreferencesList"));
    QVERIFY(list);
    QTRY_VERIFY(list->property("count").toInt() > 0);
    // Filtering follows typing at once, so the tests look at the list right after a change.
    m_view->setProperty("filterDelayMs", 0);
}

QVariant tst_UnitPreferences::call(const char *function, const QVariant &a, const QVariant &b)
{
    QVariant result;
    bool ok = false;
    if (!b.isValid())
        ok = QMetaObject::invokeMethod(m_view, function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a));
    else
        ok = QMetaObject::invokeMethod(m_view, function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a),
                                       Q_ARG(QVariant, b));
    if (!ok)
        qWarning() << "the view has no function" << function;
    return result;
}

QQuickItem *tst_UnitPreferences::rowControl(quint32 channelId, const QString &objectName) const
{
    QQuickItem *row = findItem(m_view, [&](QQuickItem *i) {
        return i->objectName() == QStringLiteral("preferenceRow_%1").arg(channelId);
    });
    return row ? findItem(row, [&](QQuickItem *i) { return i->objectName() == objectName; }) : nullptr;
}

QVariant tst_UnitPreferences::rowValue(quint32 channelId, const QString &objectName, const char *property) const
{
    QQuickItem *control = rowControl(channelId, objectName);
    return control ? control->property(property) : QVariant();
}

void tst_UnitPreferences::entryOpensTheViewWithItsHelp()
{
    OPEN();
    QCOMPARE(m_popup->property("helpContext").toString(), QStringLiteral("settings"));
    HelpPresenter *help = m_program->helpPresenter();
    QVERIFY(help);
    QCOMPARE(help->contextTopic(), help->topicForPage(QStringLiteral("settings")));
    // Every catalogue channel that is not an event, each with the controls of its preferences.
    QQuickItem *list = m_view->findChild<QQuickItem *>(QStringLiteral("unitPreferencesList"));
    QCOMPARE(list->property("count").toInt(),
             ChannelManagerModels::of(manager())->fixedChannels()->rowCount());
    // The list makes its rows as it lays them out, which a slow build may not have done yet.
    QQuickItem *units = nullptr;
    QTRY_VERIFY((units = rowControl(cylinderTemp1, QStringLiteral("unitBox"))) != nullptr);
    QCOMPARE(units->property("model").toStringList(), (QStringList{"°C", "°F"}));
    QTRY_COMPARE(units->property("currentText").toString(), QStringLiteral("°C"));
    QCOMPARE(rowValue(cylinderTemp1, QStringLiteral("decimalPlacesBox"), "value").toInt(), 1);
    QCOMPARE(rowValue(cylinderTemp1, QStringLiteral("lowpassInput"), "text").toString(),
             QStringLiteral("10"));
    // The pickers' arrows are painted a frame after their boxes.
    SignalCounter drawn(m_window, &QQuickWindow::frameSwapped);
    for (int frames = 1; frames <= 3; ++frames) {
        m_window->update();
        QTRY_VERIFY(drawn.size() >= frames);
    }
    QVERIFY(m_window->grabWindow().save(outputDir() + "/unit-preferences.png"));

    QVERIFY(QMetaObject::invokeMethod(m_popup, "close"));
    QTRY_VERIFY(!m_popup->property("visible").toBool());
    QCOMPARE(help->contextTopic(), help->topicForPage(QStringLiteral("main")));
}

void tst_UnitPreferences::rowChangesReachThePreferences()
{
    OPEN();
    call("setUnit", cylinderTemp1, QStringLiteral("°F"));
    // Units and places belong to the base channel: every instance follows.
    QCOMPARE(manager()->units(cylinderTemp1), QStringLiteral("°F"));
    QCOMPARE(manager()->units(cylinderTemp2), QStringLiteral("°F"));
    QCOMPARE(manager()->units(engineSpeed), QStringLiteral("rpm"));
    QTRY_COMPARE(rowValue(cylinderTemp1, QStringLiteral("unitBox"), "currentText").toString(),
                 QStringLiteral("°F"));
    QCOMPARE(manager()->displayValue(cylinderTemp1, 100.0), QStringLiteral("212.00"));

    // The places asked for are those of the catalogue's unit; the shown unit may add its own.
    call("setUnit", cylinderTemp1, QStringLiteral("°C"));
    call("setDecimalPlaces", cylinderTemp2, 3);
    QCOMPARE(manager()->decPlaces(cylinderTemp1), 3);
    QTRY_COMPARE(rowValue(cylinderTemp1, QStringLiteral("decimalPlacesBox"), "value").toInt(), 3);
    QCOMPARE(manager()->displayValue(cylinderTemp1, 100.0), QStringLiteral("100.000"));

    call("setExportEnabled", exhaustTemp, true);
    QVERIFY(manager()->exportEnabled(exhaustTemp));
    QTRY_VERIFY(rowValue(exhaustTemp, QStringLiteral("exportBox"), "checked").toBool());
    call("setExportEnabled", exhaustTemp, false);
    QVERIFY(!manager()->exportEnabled(exhaustTemp));

    // A frequency that is not a number, or below zero, is not written.
    QVERIFY(call("setLowpassFilter", engineSpeed, QStringLiteral("25")).toBool());
    QCOMPARE(manager()->channelLowpassFrequencyHz(KavoriId(engineSpeed)), 25.0);
    QVERIFY(!call("setLowpassFilter", engineSpeed, QStringLiteral("fast")).toBool());
    QVERIFY(!call("setLowpassFilter", engineSpeed, QStringLiteral("-1")).toBool());
    QCOMPARE(manager()->channelLowpassFrequencyHz(KavoriId(engineSpeed)), 25.0);
    QVERIFY(call("setLowpassFilter", engineSpeed, QString()).toBool());
    QCOMPARE(manager()->channelLowpassFrequencyHz(KavoriId(engineSpeed)), 0.0);
}

void tst_UnitPreferences::bulkChangeMovesEveryChannelOfThatUnit()
{
    OPEN();
    QQuickItem *from = m_view->findChild<QQuickItem *>(QStringLiteral("fromUnitBox"));
    QVERIFY(from);
    // Only units that convert to another are offered.
    QCOMPARE(from->property("model").toStringList(), QStringList{QStringLiteral("°C")});

    call("changeUnits", QStringLiteral("°C"), QStringLiteral("°F"));
    for (quint32 id : {cylinderTemp1, cylinderTemp2, oilTemp})
        QCOMPARE(manager()->units(id), QStringLiteral("°F"));
    QCOMPARE(manager()->units(exhaustTemp), QStringLiteral("K"));
    QCOMPARE(manager()->units(engineSpeed), QStringLiteral("rpm"));
    QTRY_COMPARE(rowValue(cylinderTemp2, QStringLiteral("unitBox"), "currentText").toString(),
                 QStringLiteral("°F"));
}

void tst_UnitPreferences::resetFiltersRestoresTheCatalogueFrequencies()
{
    OPEN();
    call("setLowpassFilter", cylinderTemp1, QStringLiteral("2.5"));
    call("setLowpassFilter", engineSpeed, QStringLiteral("40"));
    QCOMPARE(manager()->channelLowpassFrequencyHz(KavoriId(cylinderTemp2)), 2.5);
    QTRY_COMPARE(rowValue(cylinderTemp1, QStringLiteral("lowpassInput"), "text").toString(),
                 QStringLiteral("2.5"));

    QQuickItem *reset = m_view->findChild<QQuickItem *>(QStringLiteral("resetFiltersButton"));
    QVERIFY(reset);
    QVERIFY(QMetaObject::invokeMethod(reset, "clicked"));
    QCOMPARE(manager()->channelLowpassFrequencyHz(KavoriId(cylinderTemp1)), 10.0);
    QCOMPARE(manager()->channelLowpassFrequencyHz(KavoriId(engineSpeed)), 0.0);
    QTRY_COMPARE(rowValue(cylinderTemp1, QStringLiteral("lowpassInput"), "text").toString(),
                 QStringLiteral("10"));
}

void tst_UnitPreferences::savedFileLoadsBack()
{
    OPEN();
    const QUrl file = QUrl::fromLocalFile(m_home.filePath("mine.kpref"));
    call("setDecimalPlaces", cylinderTemp1, 4);
    call("setUnit", cylinderTemp1, QStringLiteral("°F"));
    QVERIFY(call("savePreferences", file).toBool());
    QVERIFY(QFileInfo(file.toLocalFile()).size() > 0);

    call("setDecimalPlaces", cylinderTemp1, 0);
    call("setUnit", cylinderTemp1, QStringLiteral("°C"));
    QCOMPARE(manager()->decPlaces(cylinderTemp1), 0);
    QVERIFY(call("loadPreferences", file).toBool());
    // Four places asked for, one more for the shown unit.
    QCOMPARE(manager()->decPlaces(cylinderTemp1), 5);
    QCOMPARE(manager()->units(cylinderTemp1), QStringLiteral("°F"));
    // The catalogue is read again under the loaded preferences, and the rows show them.
    QTRY_COMPARE(rowValue(cylinderTemp1, QStringLiteral("decimalPlacesBox"), "value").toInt(), 5);
    QTRY_COMPARE(rowValue(cylinderTemp1, QStringLiteral("unitBox"), "currentText").toString(),
                 QStringLiteral("°F"));

    // A file that is not there changes nothing.
    QVERIFY(!call("loadPreferences", QUrl::fromLocalFile(m_home.filePath("missing.kpref"))).toBool());
    QCOMPARE(manager()->decPlaces(cylinderTemp1), 5);
}

void tst_UnitPreferences::filtersNarrowTheList_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("units");
    QTest::addColumn<int>("rows");
    // The catalogue's retired numbers are listed too, under the names of what replaced them.
    QTest::newRow("name") << "cylinder" << "" << 4;
    QTest::newRow("words of the name") << "cylinder temp 1" << "" << 1;
    QTest::newRow("word inside the name") << "temp" << "" << 7;
    QTest::newRow("units") << "" << "rpm" << 1;
    QTest::newRow("start of the units") << "" << "k" << 2;
    QTest::newRow("both") << "temp" << "°C" << 6;
    QTest::newRow("nothing matches") << "pressure" << "" << 0;
}

void tst_UnitPreferences::filtersNarrowTheList()
{
    QFETCH(QString, name);
    QFETCH(QString, units);
    QFETCH(int, rows);
    OPEN();
    QQuickItem *list = m_view->findChild<QQuickItem *>(QStringLiteral("unitPreferencesList"));
    const int all = list->property("count").toInt();
    QVERIFY(all > rows);
    m_view->findChild<QQuickItem *>(QStringLiteral("nameFilterInput"))->setProperty("text", name);
    m_view->findChild<QQuickItem *>(QStringLiteral("unitsFilterInput"))->setProperty("text", units);
    QTRY_COMPARE(list->property("count").toInt(), rows);
    m_view->findChild<QQuickItem *>(QStringLiteral("nameFilterInput"))->setProperty("text", QString());
    m_view->findChild<QQuickItem *>(QStringLiteral("unitsFilterInput"))->setProperty("text", QString());
    QTRY_COMPARE(list->property("count").toInt(), all);
}

// The list holds the catalogue's channels and those that only the open logs describe: another log
// opened in place of one, a catalogue read again and every log closed each show the logs open now.
void tst_UnitPreferences::listFollowsTheOpenLogs()
{
    OPEN();
    QQuickItem *list = m_view->findChild<QQuickItem *>(QStringLiteral("unitPreferencesList"));
    auto *channels = m_view->property("presenter").value<QObject *>()->property("channels").value<QAbstractItemModel *>();
    QVERIFY(channels);
    QAbstractItemModelTester tester(channels, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const int catalogue = list->property("count").toInt();
    // As the open logs model reports the logs' channels to the presenter.
    const auto report = [this](const ChannelIdToProperties &logs) {
        return QMetaObject::invokeMethod(m_program->logsDataPresenter(), "onChannelPropertiesChanged",
                                         Q_ARG(ChannelIdToProperties, logs));
    };
    const auto logged = [](const QString &name) {
        ChannelProperties properties;
        properties.name = name;
        properties.units = QStringLiteral("bar");
        return properties;
    };
    const quint32 first = 0x01000777, second = 0x01000888;
    const auto listed = [this](quint32 id) { return rowControl(id, QStringLiteral("unitBox")) != nullptr; };

    QVERIFY(report({{KavoriId(first), logged("First Log Pressure")}, {KavoriId(engineSpeed), logged("Engine Speed")}}));
    QTRY_COMPARE(list->property("count").toInt(), catalogue + 1);
    QTRY_VERIFY(listed(first));

    QVERIFY(report({{KavoriId(second), logged("Second Log Pressure")}}));
    QTRY_VERIFY(listed(second));
    QCOMPARE(list->property("count").toInt(), catalogue + 1);
    QVERIFY(!listed(first));

    // Preferences loaded from a file read the catalogue again; the open log's channel stays.
    const QUrl file = QUrl::fromLocalFile(m_home.filePath("follow.kpref"));
    QVERIFY(call("savePreferences", file).toBool());
    QVERIFY(call("loadPreferences", file).toBool());
    QTRY_VERIFY(listed(second));
    const int reloaded = list->property("count").toInt();
    QCOMPARE(reloaded, ChannelManagerModels::of(manager())->fixedChannels()->rowCount());

    QVERIFY(report({}));
    QTRY_COMPARE(list->property("count").toInt(), reloaded - 1);
    QVERIFY(!listed(second));
}

QTEST_MAIN(tst_UnitPreferences)
#include "tst_unitpreferences.moc"
