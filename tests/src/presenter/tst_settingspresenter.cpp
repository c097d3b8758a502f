/*
 * Runs the settings presenter against a real settings file in a temporary home and checks
 * defaults, loading, saving, restarts and store failures. initTestCase must redirect the
 * environment before the first QSettings is made; from then on init empties the store ahead of
 * each test function and data row, so tests share one file but no values. Tests seed the store
 * through a scoped QSettings or change it through the presenter, then read back with a fresh
 * QSettings or a second presenter that plays the restarted program.
 */
#include "datafolders.h"
#include "manualtime.h"
#include "permissionsbindroot.h"
#include "settingspresenter.h"
#include "startuptables.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <limits>
#include <memory>

class TestSettingsPresenter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls this before each data row as well as each plain test. The temporary QSettings
    // writes the emptied store out when it is destroyed at the end of the statement.
    void init() { QSettings().clear(); }
    void defaults_data();
    void defaults();
    void emptyStoreWritesNothingUntilTheFirstChange();
    void equalValueWritesNothingAndNaNAlwaysSaves();
    void storedValuesLoad();
    void unconvertibleValueKeepsTheDefault_data();
    void unconvertibleValueKeepsTheDefault();
    void survivesARestart_data();
    void survivesARestart();
    void xAxisModeFromQml();
    void storeProblems_data();
    void storeProblems();
    void burstOfChangesIsOneSave();
    void savesKeepWhatTheFileHolds();

private:
    // Counts the keys of all groups through a new QSettings object: 0 before any save, 32 after a
    // full one (31 settings and objectName).
    static int storedKeyCount() { return int(QSettings().allKeys().size()); }

    // Deletes the folder when the test object is destroyed, so it outlives every presenter and
    // store the tests make.
    QTemporaryDir m_home;
};

void TestSettingsPresenter::initTestCase()
{
    // A private home and configuration folder: the store and the documents folder are the test's own.
    QVERIFY(m_home.isValid());
    // QSettings works out its user path once and keeps it, so both variables have to be set before
    // any QSettings exists in this process.
    qputenv("HOME", m_home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_home.path() + "/.config").toUtf8());
    // A default-constructed QSettings finds its file from these two names; without them the tests
    // and the presenter would have no common store.
    QCoreApplication::setOrganizationName(QStringLiteral("Kavori"));
    QCoreApplication::setApplicationName(QStringLiteral("PellarisSettingsTest"));
    // A failure here ends the run before init() can clear a store outside the temporary home.
    QVERIFY(QSettings().fileName().startsWith(m_home.path()));
    QCOMPARE(QSettings().format(), QSettings::NativeFormat);
}

// There are 30 rows, one for each setting except displayUnitUrl, which defaults() checks part by
// part. A new setting needs a row here and a higher property count there.
void TestSettingsPresenter::defaults_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");

    // The name serves as both row title and property name. The C++ type of the value matters,
    // because defaults() compares types too: 200.0 makes a double row, and 200 would make an int
    // row that fails.
    const auto row = [](const char *name, const QVariant &value) { QTest::newRow(name) << QByteArray(name) << value; };
    row("xAxisMode", QVariant::fromValue(XAxis::Time));
    row("circuitSpeedChannelId", QVariant::fromValue(KavoriId::Raw(0x0100078C)));
    row("dragSpeedChannelId", QVariant::fromValue(KavoriId::Raw(0x01000090)));
    row("dragEventTriggerChannelId", QVariant::fromValue(KavoriId::Raw(0x21010A83)));
    row("navigatorChannelId", QVariant::fromValue(KavoriId::Raw(0x01000090)));
    row("plotGridlineDensity", 1.0);
    row("vehicleDimensionWidth", 1.93);
    row("vehicleDimensionLength", 4.08);
    row("vehicleDimensionHeight", 1.32);
    row("plotNavigationDebounce", 0.05);
    row("plotNavigationInitialSpeed", 0.015);
    row("plotNavigationFinalSpeed", 0.5);
    row("plotNavigationAcceleration", 0.05);
    row("plotNavigationScrollBoostFactor", 20.0);
    row("plotNavigationZoomBoostFactor", 20.0);
    row("viewFileDrawerWidth", 200.0);
    row("viewMeasurementsDrawerClosed", false);
    row("viewMeasurementsDrawerWidth", 220.0);
    row("currentWorkspaceName", QStringLiteral("default"));
    row("fileSortColumn", 0);
    row("fileSortAscending", true);
    // Evaluated while the rows are built, which is after initTestCase has moved the home folder,
    // so the expected path follows the redirected one.
    row("logPath", QUrl::fromLocalFile(pellarisLogsFolder()));
    row("rootPath", StartupTables::documentsLocation() + QStringLiteral("/Kavori"));
    row("rootPageLayoutPath", QString());
    row("windowCount", 1);
    row("zoomOnTrackOnly", false);
    row("logsPath", QUrl::fromLocalFile(pellarisLogsFolder()));
    row("pagesPath", QUrl::fromLocalFile(pellarisPagesFolder()));
    row("mathGroupIndex", 0);
    row("mathExpressionIndex", 0);
}

void TestSettingsPresenter::defaults()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);

    const SettingsPresenter settings;
    // 31 settings and the inherited objectName.
    QCOMPARE(settings.metaObject()->propertyCount(), 32);
    QVariant read = settings.property(property.constData());
    QVERIFY(read.isValid());
    // Types are compared first because QVariant equality converts between numbers: an int 1 equals
    // a double 1.0 and would hide a property of the wrong type.
    QCOMPARE(read.metaType(), value.metaType());
    QCOMPARE(read, value);
    QVERIFY(pellarisLogsFolder().endsWith(QStringLiteral("/Kavori/Pellaris/Logs")));

    // The display unit: HTTP, a ".local" host, port 8081, path "/".
    const QUrl unit = settings.displayUnitUrl();
    QCOMPARE(unit.scheme(), QStringLiteral("http"));
    QVERIFY(unit.host().endsWith(QStringLiteral(".local")));
    QCOMPARE(unit.port(), 8081);
    QCOMPARE(unit.path(), QStringLiteral("/"));
}

void TestSettingsPresenter::emptyStoreWritesNothingUntilTheFirstChange()
{
    SettingsPresenter settings;
    QCOMPARE(storedKeyCount(), 0);
    QVERIFY(settings.set_windowCount(2));
    // One changed setting stores the whole set, defaults included. The count is read straight
    // after the setter with no event loop in between, so a presenter built without a timer has
    // saved by the time the setter returns.
    QCOMPARE(storedKeyCount(), 32);
    QSettings store;
    QCOMPARE(store.value("settings/windowCount").toInt(), 2);
    QVERIFY(store.contains("settings/objectName"));
    QCOMPARE(store.value("settings/currentWorkspaceName").toString(), QStringLiteral("default"));
}

void TestSettingsPresenter::equalValueWritesNothingAndNaNAlwaysSaves()
{
    SettingsPresenter settings;
    QSignalSpy density(&settings, &SettingsPresenter::plotGridlineDensityChanged);
    QSignalSpy anyChange(&settings, &SettingsPresenter::propertyChanged);

    // 1.0 is already the default. A setter returns false for an equal value, emits nothing and
    // leaves the store empty.
    QVERIFY(!settings.set_plotGridlineDensity(1.0));
    QVERIFY(!settings.set_currentWorkspaceName(QStringLiteral("default")));
    QCOMPARE(anyChange.count(), 0);
    QCOMPARE(storedKeyCount(), 0);

    // NaN compares unequal to itself, so setting it over a stored NaN still counts as a change.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QVERIFY(settings.set_plotGridlineDensity(nan));
    QCOMPARE(storedKeyCount(), 32);
    // Emptying the store behind the presenter's back lets the second count of 32 prove a second
    // save, rather than show the keys left by the first.
    QSettings().clear();
    QVERIFY(settings.set_plotGridlineDensity(nan));
    QCOMPARE(density.count(), 2);
    QCOMPARE(storedKeyCount(), 32);
}

void TestSettingsPresenter::storedValuesLoad()
{
    {
        // The inner scope destroys the store, which flushes it, before the presenter reads.
        QSettings store;
        store.setValue("settings/windowCount", 7);
        store.setValue("settings/objectName", QStringLiteral("stored name"));
        // A key that matches no property is ignored on loading and left in place, which is why
        // three keys remain at the end.
        store.setValue("settings/noSuchSetting", 5);
    }
    const SettingsPresenter settings;
    // The shell bounds the count; the store keeps what was written.
    QCOMPARE(settings.windowCount(), 7);
    QCOMPARE(settings.objectName(), QStringLiteral("stored name"));
    // Loading writes nothing back.
    QCOMPARE(storedKeyCount(), 3);
}

void TestSettingsPresenter::unconvertibleValueKeepsTheDefault_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("a word") << "sideways";
    // Numbers the mode does not name are no modes at all.
    QTest::newRow("past the modes") << "7";
    QTest::newRow("negative") << "-1";
}

// Each bad value falls back on its own. The text "3" for fileSortColumn does convert and gives 3,
// which shows that one bad entry does not discard the good ones.
void TestSettingsPresenter::unconvertibleValueKeepsTheDefault()
{
    QFETCH(QString, mode);
    {
        QSettings store;
        store.setValue("settings/plotGridlineDensity", QStringLiteral("dense"));
        store.setValue("settings/xAxisMode", mode);
        store.setValue("settings/circuitSpeedChannelId", QStringLiteral("speed"));
        store.setValue("settings/fileSortColumn", QStringLiteral("3"));
        // Neither this text nor the next, whose bracket is never closed, parses as a URL, so both
        // settings keep their defaults.
        store.setValue("settings/logPath", QStringLiteral("::/x"));
        store.setValue("settings/displayUnitUrl", QStringLiteral("http://[::1"));
    }
    const SettingsPresenter settings;
    QCOMPARE(settings.plotGridlineDensity(), 1.0);
    QCOMPARE(settings.xAxisMode(), XAxis::Time);
    QCOMPARE(settings.circuitSpeedChannelId(), KavoriId::Raw(0x0100078C));
    QCOMPARE(settings.fileSortColumn(), 3);
    QCOMPARE(settings.logPath(), QUrl::fromLocalFile(pellarisLogsFolder()));
    QCOMPARE(settings.displayUnitUrl(), QUrl(QStringLiteral("http://kavori-display.local:8081/")));
}

void TestSettingsPresenter::survivesARestart_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("enum") << QByteArray("xAxisMode") << QVariant::fromValue(XAxis::Distance);
    QTest::newRow("url") << QByteArray("logPath") << QVariant(QUrl::fromLocalFile(QStringLiteral("/data/logs dir/ü")));
    // The top bit is set: 0xA1000090 is 2701131920, above the largest signed 32-bit value of
    // 2147483647, so a detour through int would damage it.
    QTest::newRow("raw id") << QByteArray("navigatorChannelId") << QVariant::fromValue(KavoriId::Raw(0xA1000090));
    QTest::newRow("double") << QByteArray("vehicleDimensionWidth") << QVariant(2.0345678901234);
    QTest::newRow("bool") << QByteArray("viewMeasurementsDrawerClosed") << QVariant(true);
    // A comma separates list items and "=" ends a key in the INI syntax, so this text survives
    // only if it is quoted or escaped.
    QTest::newRow("text") << QByteArray("currentWorkspaceName") << QVariant(QStringLiteral("Track day, wet = ü"));
}

void TestSettingsPresenter::survivesARestart()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    {
        // The first presenter is destroyed before the second is built, so the value can reach the
        // second only through the store.
        SettingsPresenter settings;
        QVERIFY(settings.setProperty(property.constData(), value));
    }
    QVERIFY(QFile::exists(QSettings().fileName()));
    const SettingsPresenter restarted;
    QCOMPARE(restarted.property(property.constData()), value);
}

void TestSettingsPresenter::xAxisModeFromQml()
{
    SettingsPresenter settings;
    // The enum must be found under the presenter's name as well as its own, and both have to lead
    // to the same meta type.
    QVERIFY(QMetaType::fromName("SettingsPresenter::XAxisMode") == QMetaType::fromType<XAxis::XAxisMode>());
    QSignalSpy spy(&settings, &SettingsPresenter::xAxisModeChanged);
    // A plain int is converted to the enum on the way in, and the signal carries the enum value.
    QVERIFY(settings.setProperty("xAxisMode", 1));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().value<XAxis::XAxisMode>(), XAxis::Distance);
}

void TestSettingsPresenter::storeProblems_data()
{
    QTest::addColumn<int>("fileMode"); // 0: no file
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<QString>("problem"); // after the file's name
    QTest::newRow("a store that works") << 0644 << 0755 << "";
    QTest::newRow("unreadable file")
        << 0200 << 0755
        << " cannot be read: the settings saved before are not used, and changes made now are not kept.";
    QTest::newRow("read-only file") << 0444 << 0755 << " cannot be written: changes made now are not kept.";
    QTest::newRow("read-only folder, no file yet") << 0 << 0555 << " cannot be written: changes made now are not kept.";
}

void TestSettingsPresenter::storeProblems()
{
    QFETCH(int, fileMode);
    QFETCH(int, folderMode);
    QFETCH(QString, problem);
    const QString file = QSettings().fileName();
    const QByteArray folder = QFileInfo(file).absolutePath().toLocal8Bit();
    // init() empties the store but may leave its file behind, and the row without a file needs it
    // gone.
    QFile::remove(file);
    if (fileMode != 0) {
        QSettings().setValue(QStringLiteral("a"), 1);
        QCOMPARE(::chmod(file.toLocal8Bit().constData(), mode_t(fileMode)), 0);
    }
    QVERIFY(QDir().mkpath(QString::fromLocal8Bit(folder)));
    // The folder is closed last, since a folder of mode 0555 would not let the file be created in
    // it.
    QCOMPARE(::chmod(folder.constData(), mode_t(folderMode)), 0);
    // Kept outside the scope so the modes are restored before the comparison. QCOMPARE returns
    // from the function on failure, and a locked folder would then spoil the following rows.
    QString found;
    {
        // Mode bits do not normally stop root, so the presenter is built and questioned while this
        // object lives.
        const PermissionsBindRoot bound;
        found = SettingsPresenter().storeProblem();
    }
    ::chmod(folder.constData(), 0755);
    ::chmod(file.toLocal8Bit().constData(), 0644);
    QCOMPARE(found, problem.isEmpty() ? QString() : "The settings file " + file + problem);
}

// A drawer's edge dragged: the steps are saved once, after the last, and what is still due at the
// end is saved then.
void TestSettingsPresenter::burstOfChangesIsOneSave()
{
    auto timer = std::make_unique<ManualTimer>();
    // Ownership moves into the presenter on the next line; this plain pointer stays usable only
    // while the presenter lives.
    ManualTimer *saveTimer = timer.get();
    SettingsPresenter settings(std::move(timer));
    // Starts at 201 because the default is 200, and an equal value would make the setter return
    // false. The 60 changes leave the store empty until the timer fires.
    for (double width = 201; width <= 260; ++width)
        QVERIFY(settings.set_viewFileDrawerWidth(width));
    QCOMPARE(storedKeyCount(), 0);
    QVERIFY(saveTimer->fire());
    QCOMPARE(QSettings().value("settings/viewFileDrawerWidth").toDouble(), 260.0);
    QVERIFY(settings.set_windowCount(3));
    // Saves the pending change without waiting, and stops the timer so the same change is not
    // written twice.
    QVERIFY(settings.saveNow());
    QVERIFY(!saveTimer->isActive());
    QCOMPARE(QSettings().value("settings/windowCount").toInt(), 3);
}

// A settings file as an earlier version, or the user, left it: its own keys stay, and what the
// program writes reads back as QSettings wrote it.
void TestSettingsPresenter::savesKeepWhatTheFileHolds()
{
    {
        QSettings store;
        store.setValue("logIntegrity/key", QStringLiteral("00112233"));
        store.setValue("settings/vehicleDimensionLength", 9.99);
        store.setValue("window0/width", 1300);
    }
    // Made private at start-up, as the file holds keys: the save keeps it so.
    QCOMPARE(::chmod(QSettings().fileName().toLocal8Bit().constData(), 0600), 0);
    SettingsPresenter settings;
    QCOMPARE(settings.vehicleDimensionLength(), 9.99);
    QVERIFY(settings.set_viewFileDrawerWidth(333));
    const QSettings store;
    QCOMPARE(store.value("logIntegrity/key").toString(), QStringLiteral("00112233"));
    QCOMPARE(store.value("window0/width").toInt(), 1300);
    QCOMPARE(store.value("settings/viewFileDrawerWidth").toDouble(), 333.0);
    QCOMPARE(store.value("settings/vehicleDimensionLength").toDouble(), 9.99);
    // The process owns the file, so Qt reports mode 0600 as both the Owner and the User flags. Any
    // group or other bit added by the save would break the equality.
    QCOMPARE(QFileInfo(store.fileName()).permissions(),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    const SettingsPresenter restarted;
    QCOMPARE(restarted.viewFileDrawerWidth(), 333.0);
}

QTEST_GUILESS_MAIN(TestSettingsPresenter)
#include "tst_settingspresenter.moc"
