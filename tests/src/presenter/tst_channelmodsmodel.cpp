/*
 * Exercises ChannelModsModel, a flat table of a log's channels with an editable scale and offset,
 * plus notes. Loading takes two steps: setLogChannels gives the rows, then applyOverlaySnapshot
 * adds the stored values and opens the model for edits. A recorder turns the model's signals into
 * short texts in one list, so the tests can compare both which signals came and in which order.
 * Most tests start from loadSnapshot, which leaves that list empty.
 */
#include "channelmodsmodel.h"

#include <QAbstractItemModelTester>
#include <QTest>

namespace {

// Every signal of the model in order, as short texts.
class Recorder : public QObject
{
public:
    // The recorder is the context object of the connections, so they end with it and no lambda
    // runs on a destroyed event list.
    explicit Recorder(ChannelModsModel *model)
    {
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { events << "beginReset"; });
        connect(model, &QAbstractItemModel::modelReset, this, [this] { events << "endReset"; });
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this, model](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                    // Roles are written by their QML names, so the expected texts also pin down
                    // which roles an edit announces and in which order.
                    QStringList names;
                    for (int role : roles)
                        names << QString::fromLatin1(model->roleNames().value(role));
                    events << QStringLiteral("data %1-%2 %3").arg(from.row()).arg(to.row()).arg(names.join(','));
                });
        connect(model, &ChannelModsModel::logPathChanged, this, [this] { events << "logPath"; });
        connect(model, &ChannelModsModel::overlayPathChanged, this, [this] { events << "overlayPath"; });
        connect(model, &ChannelModsModel::filterChanged, this, [this] { events << "filter"; });
        connect(model, &ChannelModsModel::notesChanged, this, [this] { events << "notes"; });
        connect(model, &ChannelModsModel::notesReadyChanged, this, [this] { events << "notesReady"; });
        connect(model, &ChannelModsModel::channelOverlayEdited, this,
                [this](const QString &path, KavoriId::Raw id, double scale, double offset) {
                    events << QStringLiteral("edited %1 %2 %3 %4").arg(path).arg(id).arg(scale).arg(offset);
                });
        connect(model, &ChannelModsModel::notesEdited, this, [this](const QString &path, const QString &notes) {
            events << QStringLiteral("notesEdited %1 %2").arg(path, notes);
        });
    }

    // Returns the events so far and leaves the list empty, so each check covers only what happened
    // since the previous take.
    QStringList take() { return std::exchange(events, {}); }

    QStringList events;
};

// The last id has its top bit set and no entry in properties(), which covers both the fallback
// name and the signed conversion of the id.
const QList<KavoriId::Raw> kIds{1, 2, 3, 0x80000001u};

// Keyed by the decimal text of the id. The decimal places 15, -2 and a missing entry lead to 12, 0
// and 3 in rows().
QVariantMap properties()
{
    return {{"1", QVariantMap{{"name", "rpm"}, {"units", "1/min"}, {"decPlaces", 15}}},
            {"2", QVariantMap{{"name", "Boost"}, {"decPlaces", -2}}},
            {"3", QVariantMap{{"name", "aux"}}}};
}

// Channel 2 is really modified. Channel 3's scale is only 5e-13 away from 1, which the model
// treats as unmodified. The name in the overlay must not replace the one from the properties.
QVariantMap overlay()
{
    return {{"2", QVariantMap{{"scale", 2.5}, {"offset", 0.5}, {"name", "ignored"}}},
            {"3", QVariantMap{{"scale", 1.0000000000005}}}};
}

} // namespace

class TestChannelModsModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rows();
    void loaderSignalOrder();
    void filter();
    void edits();
    void editsRefusedBeforeTheSnapshot();
    void resets();
    void notes();

private:
    QString nameAt(int row) const { return m_model->data(m_model->index(row), ChannelModsModel::NameRole).toString(); }
    // Both calls are needed, in this order, before edits are accepted. The final take drops the
    // loading signals so that tests see just their own.
    void loadSnapshot()
    {
        m_model->setLogChannels("/logs/a.klo", kIds, properties());
        m_model->applyOverlaySnapshot("/logs/a.klo", "/logs/a.klo.overlay", kIds, properties(), overlay(), "stored");
        m_recorder->take();
    }

    std::unique_ptr<ChannelModsModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    std::unique_ptr<Recorder> m_recorder;
};

void TestChannelModsModel::init()
{
    m_model = std::make_unique<ChannelModsModel>();
    m_tester = std::make_unique<QAbstractItemModelTester>(m_model.get(),
                                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_recorder = std::make_unique<Recorder>(m_model.get());
}

// Resets the observers before the model they are connected to.
void TestChannelModsModel::cleanup()
{
    m_recorder.reset();
    m_tester.reset();
    m_model.reset();
}

// Sorted, the rows hold ids 0x80000001, 3, 2 and 1 in that order. The other tests rely on this:
// row 2 is Boost and row 3 is rpm. A case-sensitive sort would put Boost ahead of aux.
void TestChannelModsModel::rows()
{
    loadSnapshot();
    QCOMPARE(m_model->rowCount(), 4);
    // By name without regard to case; the unnamed channel under its unsigned id.
    QCOMPARE(nameAt(0), QStringLiteral("2147483649"));
    QCOMPARE(nameAt(1), QStringLiteral("aux"));
    QCOMPARE(nameAt(2), QStringLiteral("Boost"));
    QCOMPARE(nameAt(3), QStringLiteral("rpm"));
    const auto role = [this](int row, int role) { return m_model->data(m_model->index(row), role); };
    // Decimal places are clamped to the range 0 to 12, so 15 reads as 12 and -2 as 0; without an
    // entry the value is 3.
    QCOMPARE(role(3, ChannelModsModel::DecPlacesRole), QVariant(12));
    QCOMPARE(role(2, ChannelModsModel::DecPlacesRole), QVariant(0));
    QCOMPARE(role(1, ChannelModsModel::DecPlacesRole), QVariant(3));
    QCOMPARE(role(3, ChannelModsModel::UnitsRole), QVariant("1/min"));
    QCOMPARE(role(2, ChannelModsModel::ScaleRole), QVariant(2.5));
    QCOMPARE(role(2, ChannelModsModel::OffsetRole), QVariant(0.5));
    QCOMPARE(role(2, ChannelModsModel::ModifiedRole), QVariant(true));
    QCOMPARE(role(1, ChannelModsModel::ModifiedRole), QVariant(false)); // 1.0000000000005 is at rest
    // The role carries the id as a signed int, so 0x80000001 arrives as -2147483647 although the
    // displayed name is unsigned.
    QCOMPARE(role(0, ChannelModsModel::ChannelIdRole), QVariant(int(0x80000001u)));
    QVERIFY(!role(0, ChannelModsModel::ModifiedRole + 1).isValid());
    // A row has no children; answering with the full count here would make the list look like a
    // tree.
    QCOMPARE(m_model->rowCount(m_model->index(0)), 0);
    QCOMPARE(m_model->roleNames().value(256), QByteArray("channelID"));
    QCOMPARE(m_model->roleNames().value(262), QByteArray("modified"));
    QCOMPARE(m_model->flags(QModelIndex()), Qt::NoItemFlags);
    QVERIFY(m_model->flags(m_model->index(0)).testFlag(Qt::ItemIsEditable));
}

// Views and bindings react to these signals one by one, so the order is compared as well as the
// set. The log path changes inside the reset, while on a snapshot notes and readiness are
// announced only once the rows are in place.
void TestChannelModsModel::loaderSignalOrder()
{
    m_model->setLogChannels("/logs/a.klo", kIds, properties());
    QCOMPARE(m_recorder->take(), (QStringList{"beginReset", "logPath", "endReset"}));
    QVERIFY(!m_model->notesReady());

    m_model->applyOverlaySnapshot("/logs/a.klo", "/logs/a.overlay", kIds, properties(), overlay(), "stored");
    QCOMPARE(m_recorder->take(), (QStringList{"beginReset", "overlayPath", "endReset", "notes", "notesReady"}));

    // Same notes: none announced; readiness already there.
    m_model->applyOverlaySnapshot("/logs/a.klo", "/logs/a.overlay", kIds, properties(), overlay(), "stored");
    QCOMPARE(m_recorder->take(), (QStringList{"beginReset", "endReset"}));

    // Switching logs drops the old overlay path, notes and readiness within one reset, and the
    // loop below checks that no scale or offset of the former log survives.
    m_model->setLogChannels("/logs/b.klo", kIds, properties());
    QCOMPARE(m_recorder->take(),
             (QStringList{"beginReset", "logPath", "overlayPath", "notesReady", "notes", "endReset"}));
    for (int row = 0; row < m_model->rowCount(); ++row)
        QVERIFY(!m_model->data(m_model->index(row), ChannelModsModel::ModifiedRole).toBool());

    // Neither the overlay path nor the notes differ from their cleared state, so readiness is the
    // only property announced.
    m_model->applyOverlaySnapshot("/logs/b.klo", QString(), kIds, properties(), {}, QString());
    QCOMPARE(m_recorder->take(), (QStringList{"beginReset", "endReset", "notesReady"}));
}

void TestChannelModsModel::filter()
{
    loadSnapshot();
    // Matching trims the text and ignores case, so this finds Boost, yet filter() gives back the
    // text as it was typed.
    m_model->setFilter("  BOO  ");
    QCOMPARE(m_recorder->take(), (QStringList{"filter", "beginReset", "endReset"}));
    QCOMPARE(m_model->filter(), QStringLiteral("  BOO  "));
    QCOMPARE(m_model->rowCount(), 1);
    // Row numbers count visible rows: row 0 is now channel 2. The edit signal carries both values,
    // the new scale 3 and the offset 0.5 from the overlay.
    m_model->setScale(0, 3);
    QCOMPARE(m_recorder->take(), (QStringList{"data 0-0 scale,modified", "edited /logs/a.klo 2 3 0.5"}));

    m_model->setFilter("  BOO  ");
    QVERIFY(m_recorder->take().isEmpty());
    m_model->setFilter("1/min"); // units are not matched
    QCOMPARE(m_model->rowCount(), 0);
    m_model->setFilter(QString());
    QCOMPARE(m_model->rowCount(), 4);
}

void TestChannelModsModel::edits()
{
    loadSnapshot();
    // Setting the value a channel already has emits nothing, which keeps an unchanged field from
    // being reported as an edit.
    m_model->setScale(3, 1.0); // rpm's scale is already 1
    QVERIFY(m_recorder->take().isEmpty());
    m_model->setScale(3, 2.5);
    QCOMPARE(m_recorder->take(), (QStringList{"data 3-3 scale,modified", "edited /logs/a.klo 1 2.5 0"}));
    m_model->setOffset(3, -1);
    QCOMPARE(m_recorder->take(), (QStringList{"data 3-3 offset,modified", "edited /logs/a.klo 1 2.5 -1"}));
    // Rows 4 and -1 lie just outside the four rows and are ignored, as are a role that isn't
    // editable and an invalid index.
    m_model->setScale(4, 2);
    m_model->setOffset(-1, 2);
    QVERIFY(!m_model->setData(m_model->index(3), 5, ChannelModsModel::NameRole));
    QVERIFY(!m_model->setData(QModelIndex(), 5, ChannelModsModel::ScaleRole));
    QVERIFY(m_recorder->take().isEmpty());
    QVERIFY(m_model->setData(m_model->index(3), std::nan(""), ChannelModsModel::ScaleRole));
    QVERIFY(m_model->setData(m_model->index(3), std::nan(""), ChannelModsModel::ScaleRole)); // NaN never equals
}

// After setLogChannels the rows can be read but not changed: until applyOverlaySnapshot, edits,
// notes and resets are dropped without any signal.
void TestChannelModsModel::editsRefusedBeforeTheSnapshot()
{
    m_model->setLogChannels("/logs/a.klo", kIds, properties());
    m_recorder->take();
    m_model->setScale(0, 2);
    m_model->setOffset(0, 2);
    QVERIFY(!m_model->setData(m_model->index(0), 2, ChannelModsModel::ScaleRole));
    m_model->setNotes("typed early");
    m_model->resetAll();
    QVERIFY(m_recorder->take().isEmpty());
    QCOMPARE(m_model->data(m_model->index(0), ChannelModsModel::ScaleRole), QVariant(1.0));
    QVERIFY(m_model->notes().isEmpty());
}

void TestChannelModsModel::resets()
{
    loadSnapshot();
    m_model->resetRow(1); // aux: 1.0000000000005 is at rest in the strict sense too
    QVERIFY(m_recorder->take().isEmpty());
    // Resetting returns to scale 1 and offset 0 and is reported as an ordinary edit with these
    // values.
    m_model->resetRow(2);
    QCOMPARE(m_recorder->take(), (QStringList{"data 2-2 scale,offset,modified", "edited /logs/a.klo 2 1 0"}));

    m_model->setScale(2, 4);
    // resetAll must reach channels that the filter hides. Boost's edit is reported by id, while
    // the data change covers only the visible row. Unlike a single edit, the edit signal comes
    // first.
    m_model->setFilter("rpm"); // hides the modified Boost
    m_recorder->take();
    m_model->resetAll();
    QCOMPARE(m_recorder->take(), (QStringList{"edited /logs/a.klo 2 1 0", "data 0-0 scale,offset,modified"}));
    m_model->resetAll(); // nothing modified: the visible rows are still announced
    QCOMPARE(m_recorder->take(), (QStringList{"data 0-0 scale,offset,modified"}));
    // With no visible row there is no range to announce, so not even the data change is emitted.
    m_model->setFilter("none");
    m_recorder->take();
    m_model->resetAll();
    QVERIFY(m_recorder->take().isEmpty());
}

void TestChannelModsModel::notes()
{
    loadSnapshot();
    QCOMPARE(m_model->notes(), QStringLiteral("stored"));
    m_model->setNotes("stored");
    QVERIFY(m_recorder->take().isEmpty());
    // A typed change emits notesEdited with the log's path in addition to notes. Notes arriving
    // with a snapshot emit only the latter, so the two sources can be told apart.
    m_model->setNotes("wet track");
    QCOMPARE(m_recorder->take(), (QStringList{"notes", "notesEdited /logs/a.klo wet track"}));
}

QTEST_GUILESS_MAIN(TestChannelModsModel)
#include "tst_channelmodsmodel.moc"
