// The load-time constant tables that several subsystems read.
#include "startuptables.h"

#include <QtTest>

class tst_StartupTables : public QObject
{
    Q_OBJECT

private slots:
    void channelRoles();
    void dragMarkers();
    void magicsAndColours();
};

void tst_StartupTables::channelRoles()
{
    const auto &roles = StartupTables::channelRoleNames();
    // 256 to 283 inclusive makes 28 roles, so with this size and the loop below there is no room
    // for an extra one.
    QCOMPARE(roles.size(), 28);
    QCOMPARE(roles.value(256), QByteArray("channelId"));
    QCOMPARE(roles.value(282), QByteArray("accessLevel"));
    QCOMPARE(roles.value(283), QByteArray("isUser"));
    QVERIFY(!roles.contains(284));
    // Compares addresses, not contents: both calls must return the same object.
    QCOMPARE(&StartupTables::channelRoleNames(), &roles); // shared, not rebuilt

    // Every role from 256 to 283, no gaps, under the names the models' QML reads.
    const QByteArrayList names{
        "channelId",  "baseId",       "instanceId",  "typeName",     "typeId",          "name",        "abbreviation",
        "baseUnits",  "baseUnitsId",  "units",       "unitsId",      "quantity",        "version",     "isEvent",
        "isString",   "isPersistent", "category",    "color",        "decPlaces",       "displayMin",  "displayMax",
        "warningMin", "warningMax",   "interpolate", "variableName", "enumerationText", "accessLevel", "isUser"};
    // value() gives an empty name for a missing role, so a gap fails here just as a wrong name
    // does.
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(roles.value(Qt::UserRole + i), names.at(i));

    // A model's copy costs no entries, and changing it leaves the table alone.
    QHash<int, QByteArray> copy = StartupTables::channelRoleNames();
    // Must be checked before the insert below, which makes the copy detach and take its own
    // entries.
    QVERIFY(copy.isSharedWith(roles));
    copy.insert(256, "changed");
    copy.remove(283);
    QCOMPARE(roles.value(256), QByteArray("channelId"));
    QCOMPARE(roles.value(283), QByteArray("isUser"));
    QCOMPARE(roles.size(), 28);
}

void tst_StartupTables::dragMarkers()
{
    const auto &markers = StartupTables::dragDistanceMarkers;
    // Checked before the loop, since a failure returns here and the loop then never indexes past
    // the end.
    QCOMPARE(markers.size(), 5);
    const double expected[] = {0, 18.288, 100.584, 201.168, 402.336};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(markers[i].second, expected[i]);
        QVERIFY(markers[i].first.isEvent());
        QCOMPARE(markers[i].first.version(), 1);
        // The base ids run without a gap in the order of the distances, from 2827 for 0 to 2831
        // for 402.336.
        QCOMPARE(int(markers[i].first.baseId()), 2827 + i);
    }
}

void tst_StartupTables::magicsAndColours()
{
    // Of this one only the length is checked; the next is compared by content and is eight bytes
    // long too.
    QCOMPARE(StartupTables::logContainerMagicV10.size(), 8);
    QCOMPARE(StartupTables::logContainerMagicV11, QByteArray("KALOG1.1"));
    // A list comparison, so the order of the colours counts as well as their values.
    QCOMPARE(StartupTables::defaultTableColors,
             (QList<QColor>{QColor("aqua"), QColor("lime"), QColor("yellow"), QColor("orange"), QColor("red")}));
    QCOMPARE(StartupTables::mdnsIpv6Group.protocol(), QAbstractSocket::IPv6Protocol);
    QVERIFY(StartupTables::mdnsIpv6Group.isMulticast());
}

// No GUI application is needed: QColor is a plain value type and works without one.
QTEST_GUILESS_MAIN(tst_StartupTables)
#include "tst_startuptables.moc"
