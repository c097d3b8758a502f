// Channel identity, display properties and their JSON form, unit conversion factors.
#include "channelproperties.h"
#include "channelunitconversion.h"
#include "kavoriid.h"
#include "logchanneldatabasesnapshot.h"

#include <QJsonObject>
#include <QtTest>

#include <cmath>
#include <limits>

// Qt Test runs the private slots in the order they are declared. A slot with the _data suffix runs
// before its partner and fills the table that the partner reads row by row.
class tst_ChannelTypes : public QObject
{
    Q_OBJECT

private slots:
    void idFields_data();
    void idFields();
    void idOrderingAndHash();
    void rawList();
    void propertiesEquality();
    void jsonDefaultsAndRoundTrip();
    void jsonFallbacks_data();
    void jsonFallbacks();
    void conversion_data();
    void conversion();
    void conversionStateAndSnapshotDefaults();
};

void tst_ChannelTypes::idFields_data()
{
    QTest::addColumn<uint>("raw");
    QTest::addColumn<int>("baseId");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("user");
    QTest::addColumn<bool>("event");
    QTest::addColumn<bool>("string");
    QTest::addColumn<QString>("debug");
    // The rows take the raw number apart. In 0x21010A83 the low 16 bits 0x0A83 give base id 2691,
    // the next byte gives index 1, the 1 below the top hex digit is the version, and the top digit
    // 2 marks an event. In 0x5100C000 the top digit 5 sets two flags at once, user and string.
    QTest::newRow("catalogue channel") << 0x0100078Cu << 1932 << 0 << 1 << false << false << false
                                       << "(baseID=1932, index=0, user=false, version=1)";
    QTest::newRow("event, index 1") << 0x21010A83u << 2691 << 1 << 1 << false << true << false
                                    << "(baseID=2691, index=1, user=false, version=1)";
    QTest::newRow("user string") << 0x5100C000u << 0xC000 << 0 << 1 << true << false << true
                                 << "(baseID=49152, index=0, user=true, version=1)";
    QTest::newRow("legacy") << 0x00FF0001u << 1 << 255 << 0 << false << false << false
                            << "(baseID=1, index=255, user=false, version=0)";
}

void tst_ChannelTypes::idFields()
{
    QFETCH(uint, raw);
    const KavoriId id(raw);
    QCOMPARE(id.raw(), raw);
    // QTEST reads the column with the type of its first argument, so the ids are cast to int to
    // match the int columns.
    QTEST(int(id.baseId()), "baseId");
    QTEST(int(id.index()), "index");
    QTEST(id.version(), "version");
    QTEST(id.isUser(), "user");
    QTEST(id.isEvent(), "event");
    QTEST(id.isString(), "string");
    QString text;
    // The temporary QDebug is destroyed at the end of this statement, so the text is complete
    // before it is compared. trimmed() drops a space QDebug may add after the item.
    QDebug(&text) << id;
    QTEST(text.trimmed(), "debug");
}

void tst_ChannelTypes::idOrderingAndHash()
{
    // The event bit is not shown in the debug text but still tells ids apart.
    QVERIFY(KavoriId(0x21010A83u) != KavoriId(0x01010A83u));
    // Neighbouring raw values on both sides of a flag bit: the order follows the raw number, flags
    // included.
    QVERIFY(KavoriId(0x0FFFFFFFu) < KavoriId(0x10000000u));
    QCOMPARE(qHash(KavoriId(1234u), 7), qHash(1234u, 7));
    QCOMPARE(KavoriId().raw(), 0u);
    // The larger id goes in first, so finding 5 at the front shows that the map sorts by operator<
    // and not by insertion.
    QMap<KavoriId, int> map{{KavoriId(0x10000001u), 1}, {KavoriId(5u), 2}};
    QCOMPARE(map.firstKey(), KavoriId(5u));
}

void tst_ChannelTypes::rawList()
{
    QVERIFY(KavoriId::toRawList({}).isEmpty());
    const QList<KavoriId> ids{KavoriId(3u), KavoriId(1u), KavoriId(3u)};
    // Order and duplicates survive: 3, 1, 3 comes back as 3, 1, 3.
    QCOMPARE(KavoriId::toRawList(ids), (QList<KavoriId::Raw>{3u, 1u, 3u}));
}

void tst_ChannelTypes::propertiesEquality()
{
    ChannelProperties a, b;
    QCOMPARE(a, b);
    b.variableName = QStringLiteral("engine_speed");
    // variableName takes no part in equality, while currentUnitsId below does.
    QCOMPARE(a, b);
    b.currentUnitsId = 4;
    QVERIFY(a != b);
    ChannelProperties nan;
    nan.displayMin = std::numeric_limits<double>::quiet_NaN();
    const ChannelProperties copy = nan;
    // NaN differs from itself, so properties that hold one are unequal even to their own copy.
    // Code that compares to detect a change would see one each time.
    QVERIFY(!(nan == copy));
    // The gadget's set_ slots are reachable by name, as QML reaches them.
    ChannelProperties viaMeta;
    QVERIFY(ChannelProperties::staticMetaObject.indexOfMethod("set_decPlaces(int)") >= 0);
    // A gadget has no QObject, so the property is written through a pointer to the instance.
    // writeOnGadget returns false if the property cannot be written.
    QVERIFY(ChannelProperties::staticMetaObject.property(ChannelProperties::staticMetaObject.indexOfProperty("units"))
                .writeOnGadget(&viaMeta, QStringLiteral("kPa")));
    QCOMPARE(viaMeta.units, QStringLiteral("kPa"));
}

void tst_ChannelTypes::jsonDefaultsAndRoundTrip()
{
    const QJsonObject json = ChannelProperties().toJson();
    // The count pins the set of keys: a field added to or dropped from toJson() has to change this
    // number too.
    QCOMPARE(json.size(), 14);
    QVERIFY(!json.contains(QLatin1String("variableName")));
    QCOMPARE(json.value(QLatin1String("decPlaces")).toInt(), 3);
    QCOMPARE(json.value(QLatin1String("interpolate")).toBool(), true);

    ChannelProperties p;
    p.name = QStringLiteral("Oil Pressure");
    p.units = QStringLiteral("kPa");
    p.color = QColor(255, 16, 0);
    p.decPlaces = 1;
    p.displayMax = 1000;
    p.interpolate = false;
    p.baseUnitsId = 7;
    p.currentUnitsId = 9;
    p.variableName = QStringLiteral("oil_p");
    // The text is lower-case hex without alpha: 255, 16, 0 gives ff, 10, 00.
    QCOMPARE(p.toJson().value(QLatin1String("color")).toString(), QStringLiteral("#ff1000"));

    ChannelProperties back;
    back.readJson(p.toJson());
    QVERIFY(!back.color.isValid()); // colour is written only
    QVERIFY(back.variableName.isEmpty());
    // The colour is copied by hand so that the comparison below covers the remaining fields. The
    // lost variableName does not disturb it, because equality leaves that field out.
    back.color = p.color;
    QCOMPARE(back, p);
}

void tst_ChannelTypes::jsonFallbacks_data()
{
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<int>("decPlaces");
    QTest::addColumn<bool>("interpolate");
    // A missing decPlaces reads as 0, not as the 3 of a fresh object, while a missing interpolate
    // reads as true.
    QTest::newRow("empty object") << QJsonObject() << 0 << true;
    // A value of the wrong kind counts as missing: 2.5 is not rounded to 2, the text "2" is not
    // parsed, and the number 0 does not mean false.
    QTest::newRow("fractional decimals") << QJsonObject{{"decPlaces", 2.5}} << 0 << true;
    QTest::newRow("decimals as text") << QJsonObject{{"decPlaces", "2"}} << 0 << true;
    QTest::newRow("interpolate as number") << QJsonObject{{"interpolate", 0}} << 0 << true;
    QTest::newRow("valid") << QJsonObject{{"decPlaces", 2}, {"interpolate", false}} << 2 << false;
}

void tst_ChannelTypes::jsonFallbacks()
{
    QFETCH(QJsonObject, json);
    ChannelProperties p;
    // Set beforehand to show that readJson() replaces fields and does not merge: a key absent from
    // the JSON empties the name.
    p.name = QStringLiteral("replaced");
    p.readJson(json);
    QTEST(p.decPlaces, "decPlaces");
    QTEST(p.interpolate, "interpolate");
    if (!json.contains(QLatin1String("name")))
        QVERIFY(p.name.isEmpty());
}

void tst_ChannelTypes::conversion_data()
{
    QTest::addColumn<double>("pre");
    QTest::addColumn<double>("post");
    QTest::addColumn<double>("multiplier");
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("out");
    // The post offset is added after the multiplication: 100 * 1.8 + 32 = 212. Added before it,
    // the result would be 237.6.
    QTest::newRow("celsius to fahrenheit") << 0.0 << 32.0 << 1.8 << 100.0 << 212.0;
    // The pre offset is added to the input: 300 - 273.15 = 26.85, and convertBack takes it off
    // again.
    QTest::newRow("kelvin offset first") << -273.15 << 0.0 << 1.0 << 300.0 << 300.0 - 273.15;
    QTest::newRow("identity") << 0.0 << 0.0 << 1.0 << 42.0 << 42.0;
}

void tst_ChannelTypes::conversion()
{
    QFETCH(double, pre);
    QFETCH(double, post);
    QFETCH(double, multiplier);
    QFETCH(double, in);
    QFETCH(double, out);
    ConversionFactors f{pre, post, multiplier, 0};
    QCOMPARE(f.convert(in), out);
    QCOMPARE(f.convertBack(out), in);
}

void tst_ChannelTypes::conversionStateAndSnapshotDefaults()
{
    ConversionFactors zero{0, 5, 0, 0};
    // With a multiplier of zero there is nothing to divide by, so convertBack returns its input
    // and leaves out the post offset of 5 as well.
    QCOMPARE(zero.convertBack(12.5), 12.5);

    ChannelUnitConversionState state;
    QVERIFY(!state.hasConversion);
    QCOMPARE(state.factors.multiplier, 1.0);
    state.factors = ConversionFactors{0, 32, 1.8, 0};
    QCOMPARE(state.convert(100), 100.0); // not applied until hasConversion
    state.hasConversion = true;
    QCOMPARE(state.convert(100), 212.0);
    QCOMPARE(state.convertBack(212), 100.0);

    const LogChannelDatabaseSnapshot snapshot;
    QVERIFY(snapshot.channelProperties.isEmpty() && snapshot.databaseIds.isEmpty() && snapshot.unitSymbols.isEmpty()
            && snapshot.enumChannels.isEmpty() && snapshot.enumIntToText.isEmpty()
            && snapshot.legacyIdUpgrades.isEmpty() && snapshot.unitConversions.isEmpty());
    QVERIFY(channelTypesRegistered());
    // A lookup by name finds a type only once it has been registered under exactly this spelling.
    QVERIFY(QMetaType::fromName("LogChannelDatabaseSnapshot").isValid());
    QVERIFY(QMetaType::fromName("ChannelIdToUnitConversion").isValid());
}

QTEST_GUILESS_MAIN(tst_ChannelTypes)
#include "tst_channeltypes.moc"
