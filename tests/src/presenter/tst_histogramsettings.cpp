/*
 * Checks the defaults, JSON loading, resets and setters of a settings object. A recorder attaches
 * one signal spy to each property the settings class declares, so a test can compare the complete
 * set of change signals, including those that must stay silent. The loading test is table driven:
 * a row gives the JSON, the expected signals and one property to read back afterwards.
 */
#include "histogramsettings.h"

#include <QJsonDocument>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>

namespace {

// Names of the change signals emitted, in order.
class ChangeRecorder : public QObject
{
public:
    // Counting starts at construction, so a test builds the recorder after its preparing setter
    // calls.
    explicit ChangeRecorder(HistogramSettings *settings)
    {
        const QMetaObject *meta = settings->metaObject();
        // Starting at propertyOffset() leaves out inherited properties such as objectName.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            const QString name = QString::fromLatin1(property.name());
            // A QSignalSpy cannot be copied, hence the shared pointers in the list.
            spies.append(std::make_shared<QSignalSpy>(settings, property.notifySignal()));
            names.append(name);
        }
    }

    // Entries come in the order in which the properties are declared, whatever the order of
    // emission, and silent properties are left out. Two binMax changes would give "binMaxx2".
    QStringList changed() const
    {
        QStringList result;
        for (int i = 0; i < spies.size(); ++i) {
            if (!spies[i]->isEmpty())
                result << QStringLiteral("%1x%2").arg(names[i]).arg(spies[i]->count());
        }
        return result;
    }

    // The two lists run in parallel: entry i of both belongs to the same property.
    QList<std::shared_ptr<QSignalSpy>> spies;
    QStringList names;
};

} // namespace

class TestHistogramSettings : public QObject
{
    Q_OBJECT

private slots:
    void defaultJson();
    void fromJson_data();
    void fromJson();
    void resets();
    void storesAnyValue();
};

void TestHistogramSettings::defaultJson()
{
    const HistogramSettings settings;
    const QJsonObject expected = QJsonDocument::fromJson(R"({
        "binMax": 100, "binWidth": 5, "binLabelMode": 1, "labelEveryBins": 5, "gatingEnabled": false,
        "gatingChannelId": 0, "hiLoBoundary": 10, "bumpPositive": true, "yAutoScale": false, "yScale": 25,
        "overlaysAffectScale": true, "drawStyle": 0, "tileMode": 1, "tileColumnsAuto": true, "tileColumns": 2,
        "showOverlays": true, "showLegend": true, "showCaption": false, "caption": "Histogram"})")
                                     .object();
    QCOMPARE(settings.toJson(), expected);
    // Malformed text above would parse to an empty object; the count makes certain that 19 real
    // entries were compared.
    QCOMPARE(settings.toJson().size(), 19);
}

void TestHistogramSettings::fromJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("changed");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("empty object") << QByteArray("{}") << QStringList{} << QByteArray("binWidth") << QVariant(5.0);
    QTest::newRow("one double") << QByteArray(R"({"binWidth": 2.5})") << QStringList{"binWidthx1"}
                                << QByteArray("binWidth") << QVariant(2.5);
    QTest::newRow("same values") << QByteArray(R"({"binMax": 100, "showLegend": true, "caption": "Histogram"})")
                                 << QStringList{} << QByteArray("binMax") << QVariant(100.0);
    // 2.5 leaves tileColumns at its default 2 without a signal; rounding up to 3 would show as a
    // change.
    QTest::newRow("fractional int") << QByteArray(R"({"tileColumns": 2.5})") << QStringList{}
                                    << QByteArray("tileColumns") << QVariant(2);
    // Text is not converted, or "3" would show as a change from 2. The bool and double rows below
    // follow the same rule: a value of the wrong JSON type leaves the property as it was.
    QTest::newRow("int as text") << QByteArray(R"({"tileColumns": "3"})") << QStringList{} << QByteArray("tileColumns")
                                 << QVariant(2);
    QTest::newRow("whole int") << QByteArray(R"({"tileColumns": 4})") << QStringList{"tileColumnsx1"}
                               << QByteArray("tileColumns") << QVariant(4);
    QTest::newRow("bool as number") << QByteArray(R"({"showLegend": 0})") << QStringList{} << QByteArray("showLegend")
                                    << QVariant(true);
    QTest::newRow("double as text") << QByteArray(R"({"yScale": "40"})") << QStringList{} << QByteArray("yScale")
                                    << QVariant(25.0);
    // The caption behaves differently: a value that is not a string empties it, which counts as
    // one change from "Histogram". Only a missing key keeps the old text, as the next row shows.
    QTest::newRow("caption not a string")
        << QByteArray(R"({"caption": 7})") << QStringList{"captionx1"} << QByteArray("caption") << QVariant(QString());
    QTest::newRow("no caption keeps it") << QByteArray(R"({"binMax": 60})") << QStringList{"binMaxx1"}
                                         << QByteArray("caption") << QVariant("Histogram");
}

void TestHistogramSettings::fromJson()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, changed);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);

    HistogramSettings settings;
    ChangeRecorder recorder(&settings);
    // The settings are new for each row, so a signal means a difference from the defaults.
    settings.fromJson(QJsonDocument::fromJson(json).object());
    QCOMPARE(recorder.changed(), changed);
    QCOMPARE(settings.property(property.constData()), value);
}

void TestHistogramSettings::resets()
{
    HistogramSettings settings;
    settings.set_binMax(60);
    settings.set_labelEveryBins(2);
    settings.set_hiLoBoundary(3);
    settings.set_bumpPositive(false);
    ChangeRecorder recorder(&settings);
    // Of the bin values set above, binMax goes back to its default while labelEveryBins keeps 2.
    settings.resetBinDefaults();
    QCOMPARE(settings.binMax(), 100.0);
    QCOMPARE(settings.labelEveryBins(), 2);
    // The second reset finds binMax at 100 already and emits nothing, hence the count of 1 below.
    settings.resetBinDefaults();
    settings.resetHiLoDefaults();
    QCOMPARE(recorder.changed(), (QStringList{"binMaxx1", "hiLoBoundaryx1", "bumpPositivex1"}));
}

void TestHistogramSettings::storesAnyValue()
{
    HistogramSettings settings;
    QSignalSpy spy(&settings, &HistogramSettings::binMaxChanged);
    // No range check applies: a negative maximum is stored as given.
    QVERIFY(settings.set_binMax(-5));
    QCOMPARE(settings.binMax(), -5.0);
    QVERIFY(!settings.set_binMax(-5));
    QVERIFY(settings.set_binMax(std::nan("")));
    // NaN does not equal itself, so storing it twice counts as two changes; with -5 that makes 3
    // signals.
    QVERIFY(settings.set_binMax(std::nan("")));
    QCOMPARE(spy.count(), 3);
    // The signal carries the new value as its argument.
    QCOMPARE(spy.first().first().toDouble(), -5.0);
}

QTEST_GUILESS_MAIN(TestHistogramSettings)
#include "tst_histogramsettings.moc"
