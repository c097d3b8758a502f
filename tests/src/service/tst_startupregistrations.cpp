// The value types that cross threads by name: one meta-type per name, container views, ordering.
#include "startupregistrations.h"

#include "channelproperties.h"
#include "kavoriid.h"
#include "logchanneldatabasesnapshot.h"

#include <QSequentialIterable>
#include <QtTest>

// Checks the meta-type registry that registerStartupTypes() fills: types are looked up by name,
// containers are read through generic QVariant views, and wrapped values are compared. The slots
// share no state beyond that process-wide registry.
class tst_StartupRegistrations : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other slots, whose lookups by name find only types already registered.
    void initTestCase() { registerStartupTypes(); }
    void namesShareOneType();
    void containersIterate();
    void variantOrderingAndEquality();
};

void tst_StartupRegistrations::namesShareOneType()
{
    const QMetaType map = QMetaType::fromName("ChannelIdToProperties");
    QVERIFY(map.isValid());
    QCOMPARE(QMetaType::fromName("QMap<KavoriId,ChannelProperties>"), map);
    // normalizedType() drops the space after the comma, giving the spelling looked up above.
    QCOMPARE(QMetaType::fromName(QMetaObject::normalizedType("QMap<KavoriId, ChannelProperties>")), map);
    QCOMPARE(map, QMetaType::fromType<ChannelIdToProperties>());
    // These names are checked for validity only; the failing name becomes the failure message.
    for (const char *name :
         {"KavoriId", "QList<KavoriId>", "QSet<KavoriId>", "EnumIntToText", "LogChannelDatabaseSnapshot",
          "ChannelUnitConversionState", "ChannelIdToUnitConversion", "LogFileOverlay", "const LogFileOverlay*", "Bars",
          "SharedBars", "ChannelIDToBars", "ChannelIDToSharedBars", "QVector<EventPoint>", "ChannelIDToLogYValue"})
        QVERIFY2(QMetaType::fromName(name).isValid(), name);
}

void tst_StartupRegistrations::containersIterate()
{
    QVariant list = QVariant::fromValue(QList<KavoriId>{KavoriId(1u), KavoriId(2u)});
    QVERIFY(list.canConvert<QVariantList>());
    // The iterable refers to the container inside `list` without copying it, so `list` must
    // outlive it.
    auto iterable = list.value<QSequentialIterable>();
    QCOMPARE(iterable.size(), 2);
    QCOMPARE(iterable.at(1).value<KavoriId>(), KavoriId(2u));

    ChannelIdToProperties props;
    props.insert(KavoriId(7u), ChannelProperties());
    const QVariant map = QVariant::fromValue(props);
    auto assoc = map.value<QAssociativeIterable>();
    QCOMPARE(assoc.size(), 1);
    QVERIFY(assoc.containsKey(QVariant::fromValue(KavoriId(7u))));
}

void tst_StartupRegistrations::variantOrderingAndEquality()
{
    // Adjacent values across the sign bit: read as signed 32-bit, 0x80000000 would be negative and
    // sort below 0x7FFFFFFF.
    const QVariant high = QVariant::fromValue(KavoriId(0x80000000u));
    const QVariant low = QVariant::fromValue(KavoriId(0x7FFFFFFFu));
    QCOMPARE(QVariant::compare(low, high), QPartialOrdering::Less);

    const QVariant a = QVariant::fromValue(LogChannelDatabaseSnapshot());
    // A copy, so differing contents cannot explain the inequality.
    const QVariant b = a;
    QVERIFY(a != b); // no equality: two snapshots never compare equal
}

QTEST_GUILESS_MAIN(tst_StartupRegistrations)
#include "tst_startupregistrations.moc"
