/*
 * Checks a table of session constants, where a channel can have a logged value, an override on
 * top, or both. Each test gets a fresh model, watched by Qt's model tester and by a recorder that
 * turns signals and toasts into short texts. A typical test fills the model, empties the recorder,
 * makes one call, then compares the recorded texts and the rows as text. Comparing whole lists
 * pins the order of signals too, and an empty list shows that a call stayed silent. The YAML files
 * share one temporary folder.
 */
#include "sessionconstantsmodel.h"
#include "setupconstantsdocument.h"
#include "toastmanager.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

using Names = QHash<KavoriId::Raw, QString>;
using Overrides = QHash<KavoriId::Raw, double>;

// Every signal of the model and of the toast queue, in the order they came, as short texts.
class Recorder : public QObject
{
public:
    // The recorder is the context object of every connection, so Qt drops them when it is
    // destroyed and no lambda runs on a dead recorder. The lambdas need no Q_OBJECT here.
    explicit Recorder(SessionConstantsModel *model)
    {
        connect(model, &QAbstractItemModel::modelReset, this, [this] { events << "reset"; });
        connect(model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &, int first, int) { events << QStringLiteral("insert %1").arg(first); });
        connect(model, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex &, int first, int) { events << QStringLiteral("remove %1").arg(first); });
        // Only the first row of the changed range is written, and the roles keep the order in
        // which the model sent them: "data 0 effectiveValue,overridden" fails if the model swaps
        // the two.
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this, model](const QModelIndex &from, const QModelIndex &, const QList<int> &roles) {
                    QStringList names;
                    for (int role : roles)
                        names << QString::fromLatin1(model->roleNames().value(role));
                    events << QStringLiteral("data %1 %2").arg(from.row()).arg(names.join(','));
                });
        connect(model, &SessionConstantsModel::countChanged, this, [this] { events << "count"; });
        connect(model, &SessionConstantsModel::overrideChanged, this, [this](KavoriId::Raw id, double value, bool on) {
            events << QStringLiteral("override %1 %2 %3").arg(id).arg(value).arg(on ? "on" : "off");
        });
        connect(model, &SessionConstantsModel::allOverridesCleared, this, [this] { events << "allCleared"; });
        // The toast queue is one for the whole process, so each living recorder hears all toasts,
        // whichever model caused them.
        connect(&ToastManager::instance(), &ToastManager::toastRequested, this,
                [this](const QString &message, int type, int ms) {
                    events << QStringLiteral("toast %1 %2 %3").arg(type).arg(ms).arg(message);
                });
    }

    // Hands out the texts and leaves the list empty, so the next check sees only what came after
    // this call.
    QStringList take() { return std::exchange(events, {}); }

    QStringList events;
};

// Builds a log report in the form the model takes: channel ids as text keys. The map sorts by key,
// so the order of the entries given here is lost, and a key given twice keeps its last value.
QVariantMap constants(std::initializer_list<std::pair<const char *, double>> entries)
{
    QVariantMap map;
    for (const auto &[key, value] : entries)
        map.insert(QString::fromLatin1(key), value);
    return map;
}

QStringList rowTexts(const SessionConstantsModel &model)
{
    QStringList texts;
    for (const SessionConstantRow &row : model.rows()) {
        // A dash stands for a missing value, which keeps "log=0" (logged as zero) apart from
        // "log=-" (not in the log). Units are not part of the text; tests see them through roles
        // or signals.
        texts << QStringLiteral("%1 %2 log=%3 ovr=%4")
                     .arg(row.channelId)
                     .arg(row.name)
                     .arg(row.fromLog ? QString::number(row.loggedValue) : "-")
                     .arg(row.hasOverride ? QString::number(row.overrideValue) : "-");
    }
    return texts;
}

} // namespace

class TestSessionConstantsModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void report_data();
    void report();
    void roles();
    void setOverride_data();
    void setOverride();
    void clearOverride_data();
    void clearOverride();
    void clearAllOverrides_data();
    void clearAllOverrides();
    void exportThenImport();
    void exportTexts();
    void importMerge_data();
    void importMerge();
    void failingSecondFileAppliesNothing();

private:
    QString writeFile(const QString &name, const QByteArray &text);
    // Rows: Boost (10, logged 1.5, overridden 2), Fuel (20, logged 7), Oil (30, override only, 4).
    void fillFixture();

    // The tester and the recorder hold on to the model, so it is declared first and, should
    // cleanup not have run, is destroyed after them.
    std::unique_ptr<SessionConstantsModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    std::unique_ptr<Recorder> m_recorder;
    // Lives as long as the test object, so files of one test or data row are still there for the
    // next; a name used again is overwritten.
    QTemporaryDir m_dir;
};

// QtTest runs this before each test function and again before each of its data rows, so no row
// sees the overrides of the one before.
void TestSessionConstantsModel::init()
{
    m_model = std::make_unique<SessionConstantsModel>();
    m_tester = std::make_unique<QAbstractItemModelTester>(m_model.get(),
                                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_recorder = std::make_unique<Recorder>(m_model.get());
}

// The watchers go before the model they watch.
void TestSessionConstantsModel::cleanup()
{
    m_recorder.reset();
    m_tester.reset();
    m_model.reset();
}

// Gives the path back even when the file could not be opened, so that failure shows up in the
// import that reads it. The file is closed, and its text on disk, by the time the caller has the
// path.
QString TestSessionConstantsModel::writeFile(const QString &name, const QByteArray &text)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
    return path;
}

void TestSessionConstantsModel::fillFixture()
{
    // Oil has a name and units but no logged value; its row exists because of the override. The
    // ids are given out of order, yet the rows come out by name.
    m_model->setSessionConstants(constants({{"20", 7}, {"10", 1.5}}), Names{{10, "Boost"}, {20, "Fuel"}, {30, "Oil"}},
                                 Names{{10, "bar"}, {30, "°C"}}, Overrides{{10, 2}, {30, 4}});
    // Filling announces a reset and a count; they are dropped here so that tests compare only the
    // signals of their own call.
    m_recorder->take();
}

void TestSessionConstantsModel::report_data()
{
    QTest::addColumn<QVariantMap>("logged");
    QTest::addColumn<Overrides>("overrides");
    QTest::addColumn<QStringList>("rows");

    const Names none;
    QTest::newRow("sorted by name") << constants({{"20", 7}, {"10", 1.5}}) << Overrides{{10, 2}, {30, 4}}
                                    << QStringList{"10 Boost log=1.5 ovr=2", "20 Fuel log=7 ovr=-",
                                                   "30 Oil log=- ovr=4"};
    // Keys must be positive numbers: "0", "abc" and "-5" give no row, and neither does an override
    // for channel 0. Only 20 is left.
    QTest::newRow("keys that are no channel") << constants({{"0", 1}, {"abc", 2}, {"-5", 3}, {"20", 7}})
                                              << Overrides{{0, 9}} << QStringList{"20 Fuel log=7 ovr=-"};
    QTest::newRow("unnamed channel") << constants({{"99", 1}}) << Overrides{}
                                     << QStringList{"99 Channel 99 log=1 ovr=-"};
    QVariantMap notANumber = constants({{"20", 0}});
    // The helper takes only doubles, so the text is put in afterwards. It reads as 0, and the row
    // stays as a logged one.
    notANumber["20"] = QStringLiteral("fast");
    QTest::newRow("value that is no number") << notANumber << Overrides{} << QStringList{"20 Fuel log=0 ovr=-"};
    QTest::newRow("empty report") << QVariantMap() << Overrides{} << QStringList{};
}

void TestSessionConstantsModel::report()
{
    QFETCH(QVariantMap, logged);
    QFETCH(Overrides, overrides);
    QFETCH(QStringList, rows);

    // A row that the report does not mention. It must be gone afterwards, because a report brings
    // the full set of overrides and does not add to the old one.
    m_model->setOverride(55, 1); // replaced by the report
    m_recorder->take();
    m_model->setSessionConstants(logged, Names{{10, "Boost"}, {20, "Fuel"}, {30, "Oil"}}, Names{}, overrides);
    QCOMPARE(rowTexts(*m_model), rows);
    // One reset covers the whole change, with no override signal for each channel. The count is
    // announced even if it stays the same, as with the unnamed channel: one row before, one after.
    QCOMPARE(m_recorder->take(), (QStringList{"reset", "count"}));
    QCOMPARE(m_model->count(), rows.size());
}

void TestSessionConstantsModel::roles()
{
    fillFixture();
    // Finds the role number from its name. An unknown name gives 0, which is Qt::DisplayRole, and
    // the model answers that with an invalid value, so a misspelt role looks like a missing value.
    const auto value = [this](int row, const char *role) {
        return m_model->data(m_model->index(row), m_model->roleNames().key(role));
    };
    QCOMPARE(value(0, "channelId"), QVariant(10u));
    QCOMPARE(value(0, "units"), QVariant("bar"));
    QCOMPARE(value(0, "loggedValue"), QVariant(1.5));
    QCOMPARE(value(0, "effectiveValue"), QVariant(2.0));
    QCOMPARE(value(0, "overridden"), QVariant(true));
    QCOMPARE(value(1, "effectiveValue"), QVariant(7.0));
    QCOMPARE(value(1, "overridden"), QVariant(false));
    // Without a logged value the answer is invalid, not 0, so a view can tell the two apart.
    QVERIFY(!value(2, "loggedValue").isValid());
    QCOMPARE(value(2, "effectiveValue"), QVariant(4.0));
    QCOMPARE(value(2, "overridden"), QVariant(true));
    QCOMPARE(value(2, "fromLog"), QVariant(false));
    QVERIFY(!m_model->data(m_model->index(0), Qt::DisplayRole).isValid());
    // Qt::UserRole is 256, so these two pin the numbers UserRole + 1 and UserRole + 7.
    QCOMPARE(m_model->roleNames().key("channelId"), 257);
    QCOMPARE(m_model->roleNames().key("fromLog"), 263);
    // The list is flat: a row used as a parent must have no children.
    QCOMPARE(m_model->rowCount(m_model->index(0)), 0);
}

void TestSessionConstantsModel::setOverride_data()
{
    QTest::addColumn<uint>("channel");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("units");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("rows");

    const QStringList fixture{"10 Boost log=1.5 ovr=2", "20 Fuel log=7 ovr=-", "30 Oil log=- ovr=4"};
    // Channel 0 is refused without a signal, and the rows stay as they were.
    QTest::newRow("channel 0") << 0u << 1.0 << QString() << QString() << QStringList{} << fixture;
    QTest::newRow("same value still announces")
        << 10u << 2.0 << QString() << QString() << QStringList{"data 0 effectiveValue,overridden", "override 10 2 on"}
        << fixture;
    QTest::newRow("log row") << 20u << 8.0 << QString() << QString()
                             << QStringList{"data 1 effectiveValue,overridden", "override 20 8 on"}
                             << QStringList{"10 Boost log=1.5 ovr=2", "20 Fuel log=7 ovr=8", "30 Oil log=- ovr=4"};
    // The name and units come in a signal of their own, before the value, and list only the roles
    // that changed: the next case sends "units" alone. Empty texts leave the old name and units in
    // place.
    QTest::newRow("renamed and new units")
        << 20u << 8.0 << "Fuel level"
        << "l" << QStringList{"data 1 name,units", "data 1 effectiveValue,overridden", "override 20 8 on"}
        << QStringList{"10 Boost log=1.5 ovr=2", "20 Fuel level log=7 ovr=8", "30 Oil log=- ovr=4"};
    QTest::newRow("units only") << 10u << 3.0 << QString() << "psi"
                                << QStringList{"data 0 units", "data 0 effectiveValue,overridden", "override 10 3 on"}
                                << QStringList{"10 Boost log=1.5 ovr=3", "20 Fuel log=7 ovr=-", "30 Oil log=- ovr=4"};
    QTest::newRow("new channel without a name")
        << 40u << 1.25 << QString() << QString() << QStringList{"insert 1", "count", "override 40 1.25 on"}
        << QStringList{"10 Boost log=1.5 ovr=2", "40 Channel 40 log=- ovr=1.25", "20 Fuel log=7 ovr=-",
                       "30 Oil log=- ovr=4"};
    QTest::newRow("new channel named last")
        << 50u << 5.0 << "Water"
        << "°C" << QStringList{"insert 3", "count", "override 50 5 on"}
        << QStringList{"10 Boost log=1.5 ovr=2", "20 Fuel log=7 ovr=-", "30 Oil log=- ovr=4", "50 Water log=- ovr=5"};
}

void TestSessionConstantsModel::setOverride()
{
    QFETCH(uint, channel);
    QFETCH(double, value);
    QFETCH(QString, name);
    QFETCH(QString, units);
    QFETCH(QStringList, events);
    QFETCH(QStringList, rows);

    fillFixture();
    m_model->setOverride(channel, value, name, units);
    QCOMPARE(m_recorder->take(), events);
    QCOMPARE(rowTexts(*m_model), rows);
}

void TestSessionConstantsModel::clearOverride_data()
{
    QTest::addColumn<uint>("channel");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<int>("count");

    // The "off" signal carries the value the channel falls back to, here the logged 1.5.
    QTest::newRow("log row with override")
        << 10u << QStringList{"data 0 effectiveValue,overridden", "override 10 1.5 off"} << 3;
    QTest::newRow("log row without override") << 20u << QStringList{} << 3;
    // Nothing but the override kept this row, so it is removed, and with no logged value to fall
    // back to the signal carries 0.
    QTest::newRow("override only") << 30u << QStringList{"remove 2", "count", "override 30 0 off"} << 2;
    QTest::newRow("unknown channel") << 77u << QStringList{} << 3;
}

void TestSessionConstantsModel::clearOverride()
{
    QFETCH(uint, channel);
    QFETCH(QStringList, events);
    QFETCH(int, count);

    fillFixture();
    m_model->clearOverride(channel);
    QCOMPARE(m_recorder->take(), events);
    QCOMPARE(m_model->count(), count);
}

void TestSessionConstantsModel::clearAllOverrides_data()
{
    QTest::addColumn<Overrides>("overrides");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("rows");

    // Oil has a name but neither a logged value nor an override, so it gets no row. With no
    // override set, even the final "allCleared" is left out.
    QTest::newRow("nothing to clear") << Overrides{} << QStringList{}
                                      << QStringList{"10 Boost log=1.5 ovr=-", "20 Fuel log=7 ovr=-"};
    // Going from the end, removing row 2 does not shift the rows still to be visited. Row 0 then
    // loses its override but stays, as it is logged. A single "allCleared" takes the place of an
    // "off" signal for each channel.
    QTest::newRow("clears and removes from the end")
        << Overrides{{10, 2}, {30, 4}}
        << QStringList{"remove 2", "data 0 effectiveValue,overridden", "count", "allCleared"}
        << QStringList{"10 Boost log=1.5 ovr=-", "20 Fuel log=7 ovr=-"};
}

void TestSessionConstantsModel::clearAllOverrides()
{
    QFETCH(Overrides, overrides);
    QFETCH(QStringList, events);
    QFETCH(QStringList, rows);

    m_model->setSessionConstants(constants({{"20", 7}, {"10", 1.5}}), Names{{10, "Boost"}, {20, "Fuel"}, {30, "Oil"}},
                                 Names{}, overrides);
    m_recorder->take();
    m_model->clearAllOverrides();
    QCOMPARE(m_recorder->take(), events);
    QCOMPARE(rowTexts(*m_model), rows);
}

void TestSessionConstantsModel::exportThenImport()
{
    fillFixture();
    const QString path = m_dir.filePath("session.yaml");
    // Export and import return the error text, empty on success, and take a file URL as well as a
    // plain path.
    QCOMPARE(m_model->exportToYaml(QUrl::fromLocalFile(path).toString()), QString());
    QCOMPARE(m_recorder->take(), QStringList{"toast 0 6000 Constants exported"});

    // The effective values went out, logged ones included, in channel order.
    SetupConstantsDocument written;
    // Read back with the document loader rather than the model, so an error made alike in export
    // and import cannot hide.
    QVERIFY(loadSetupConstants(path, &written));
    QCOMPARE(written.sections.size(), 1);
    QCOMPARE(written.sections[0].name, QStringLiteral("Session"));
    QCOMPARE(written.sections[0].entries.size(), 3);
    // Channel 10 goes out with its override 2, not the logged 1.5; channel 20 has no override and
    // goes out with its logged 7.
    QCOMPARE(written.sections[0].entries[0].value, 2.0);
    QCOMPARE(written.sections[0].entries[1].value, 7.0);
    QCOMPARE(written.sections[0].entries[2].units, QStringLiteral("°C"));

    SessionConstantsModel other;
    // This model knows only channel 20, so of the three imported channels 10 and 30 count as new.
    other.setSessionConstants(constants({{"20", 1}}), Names{{20, "Fuel"}}, Names{}, Overrides{});
    QList<QStringList> overrides;
    connect(&other, &SessionConstantsModel::overrideChanged, this, [&](KavoriId::Raw id, double value, bool on) {
        overrides << QStringList{QString::number(id), QString::number(value), on ? "on" : "off"};
    });
    Recorder toasts(&other);
    QCOMPARE(other.importFromYaml(QVariant(QStringList{QUrl::fromLocalFile(path).toString()})), QString());
    // Being last in the list, the toast must follow all row and override signals of the import.
    QCOMPARE(toasts.events.last(), QStringLiteral("toast 0 6000 Imported 3 constants (2 new)"));
    QCOMPARE(overrides.size(), 3);
    // Imported values become overrides: Fuel keeps its own logged 1 and gets 7 on top.
    QCOMPARE(rowTexts(other), (QStringList{"10 Boost log=- ovr=2", "20 Fuel log=1 ovr=7", "30 Oil log=- ovr=4"}));

    Recorder again(&other);
    // The second import finds all three channels present, so the part about new ones drops out of
    // the toast, while the total still counts values that did not change.
    QCOMPARE(other.importFromYaml(path), QString());
    QCOMPARE(again.events.last(), QStringLiteral("toast 0 6000 Imported 3 constants"));
}

void TestSessionConstantsModel::exportTexts()
{
    // The empty model is noticed before the disk is touched, so no file is left behind.
    QCOMPARE(m_model->exportToYaml(m_dir.filePath("empty.yaml")), QStringLiteral("No constants to export"));
    QVERIFY(!QFile::exists(m_dir.filePath("empty.yaml")));
    fillFixture();
    QCOMPARE(m_model->exportToYaml(QString()), QStringLiteral("Invalid path"));
    // A URL with a scheme but no path is refused just like an empty path.
    QCOMPARE(m_model->exportToYaml(QStringLiteral("file:")), QStringLiteral("Invalid path"));
    QCOMPARE(m_model->importFromYaml(QVariant(QVariantList{})), QStringLiteral("Invalid path"));
    QCOMPARE(m_model->importFromYaml(m_dir.filePath("missing.yaml")), QStringLiteral("File not found"));
    QCOMPARE(m_model->importFromYaml(writeFile("none.yaml", "sections: []\n")),
             QStringLiteral("No constant values found in file"));
    // The failed calls since the fixture report through their returned text alone, with no toast
    // and no change to the model.
    QVERIFY(m_recorder->take().isEmpty());
}

void TestSessionConstantsModel::importMerge_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QStringList>("rows");

    // Files merge in list order, field by field: the second file sets channel 40 to 2 but gives no
    // name, so Coolant from the first one stays.
    QTest::newRow("later value wins, earlier name stays")
        << QByteArray(
               "sections:\n  - name: A\n    entries:\n      - {channelId: 40, value: 1, name: Coolant, units: C}\n")
        << QByteArray("sections:\n  - name: B\n    entries:\n      - {channelId: 40, value: 2}\n")
        << QStringList{"40 Coolant log=- ovr=2"};
    // A valueStr that reads as a number wins over value (41 gets 1.5, not 0); otherwise value is
    // used (42 gets 2). With an unreadable text and a value of 0, channel 43 is skipped. Channel
    // 44 comes from the short form, a plain map from id to value, and has no name.
    QTest::newRow("value texts") << QByteArray(
        "sections:\n  - entries:\n      - {channelId: 41, value: 0, valueStr: \"1.5\", name: A}\n"
        "      - {channelId: 42, value: 2, valueStr: fast, name: B}\n"
        "      - {channelId: 43, value: 0, valueStr: fast, name: C}\n")
                                 << QByteArray("constants:\n  \"44\": 3\n")
                                 << QStringList{"41 A log=- ovr=1.5", "42 B log=- ovr=2", "44 Channel 44 log=- ovr=3"};
}

void TestSessionConstantsModel::importMerge()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(QStringList, rows);
    const QStringList files{writeFile("first.yaml", first), writeFile("second.yaml", second)};
    QCOMPARE(m_model->importFromYaml(QVariant(files)), QString());
    QCOMPARE(rowTexts(*m_model), rows);
}

void TestSessionConstantsModel::failingSecondFileAppliesNothing()
{
    fillFixture();
    const QString good = writeFile("good.yaml", "constants:\n  \"10\": 9\n");
    const QString bad = writeFile("bad.yaml", "kind: other\nsections: []\n");
    // The good file comes first and would set channel 10 to 9. That the override stays 2 shows
    // that no value is applied until all files have been read.
    QCOMPARE(m_model->importFromYaml(QVariant(QStringList{good, bad})),
             QStringLiteral("Unexpected kind 'other' (expected setup-constants)"));
    QVERIFY(m_recorder->take().isEmpty());
    QCOMPARE(rowTexts(*m_model).first(), QStringLiteral("10 Boost log=1.5 ovr=2"));
}

// Runs with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestSessionConstantsModel)
#include "tst_sessionconstantsmodel.moc"
