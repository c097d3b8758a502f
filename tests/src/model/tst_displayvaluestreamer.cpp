/*
 * Checks how channel values are packed into UDP datagrams and where they are sent. A datagram is
 * the byte 0x01 followed by 12-byte entries in ascending id order, each a little-endian 32-bit id
 * and a 64-bit double. The target and port come from environment variables read when the streamer
 * is built, so the tests set them, construct it and unset them again. The loopback test receives
 * real datagrams and compares them with the static packing function.
 */
#include "analysisfixtures.h"
#include "displayvaluestreamer.h"

#include <QRegularExpression>
#include <QTest>
#include <QUdpSocket>
#include <QtEndian>
#include <cmath>
#include <cstring>

namespace {

ChannelIDToLogYValue entries(int n)
{
    ChannelIDToLogYValue values;
    // Ids fall as i rises, so the ascending order in the datagrams cannot come from the order of
    // insertion. They are consecutive, which the split test relies on.
    for (int i = 0; i < n; ++i)
        values.insert(KavoriId(quint32(1000 - i)), i * 0.5);
    return values;
}

} // namespace

class TestDisplayValueStreamer : public QObject
{
    Q_OBJECT

private slots:
    void bytes();
    void split_data();
    void split();
    void target_data();
    void target();
    void port_data();
    void port();
    void loopback_data();
    void loopback();
};

void TestDisplayValueStreamer::bytes()
{
    const QList<QByteArray> one = DisplayValueStreamer::datagrams({{KavoriId(0x078C), 1.5}});
    QCOMPARE(one, QList<QByteArray>{QByteArray::fromHex("01 8C 07 00 00 00 00 00 00 00 00 F8 3F")});

    const QList<QByteArray> ordered = DisplayValueStreamer::datagrams(
        {{KavoriId(0x10), 0.0}, {KavoriId(0x02), 0.0}, {KavoriId(0x078C), 0.0}});
    QCOMPARE(ordered.size(), 1);
    // Entries start at 1 + 12 * n, so the three ids are at 1, 13 and 25.
    QCOMPARE(ordered[0].mid(1, 4), QByteArray::fromHex("02000000"));
    QCOMPARE(ordered[0].mid(13, 4), QByteArray::fromHex("10000000"));
    QCOMPARE(ordered[0].mid(25, 4), QByteArray::fromHex("8c070000"));

    // A NaN goes out with the bit pattern it has.
    const QList<QByteArray> nan = DisplayValueStreamer::datagrams({{KavoriId(1), qQNaN()}});
    double back;
    // The double follows the marker byte and the 4-byte id, at offset 5, which is not aligned for
    // a double; memcpy avoids a misaligned read.
    memcpy(&back, nan[0].constData() + 5, 8);
    QVERIFY(std::isnan(back));
}

void TestDisplayValueStreamer::split_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<QList<int>>("sizes");
    QTest::newRow("none") << 0 << QList<int>{};
    // 42 entries fill a datagram: 1 + 42 * 12 = 505 bytes. The 43rd starts a new one of 1 + 12 =
    // 13 bytes, while no entries give no datagram at all.
    QTest::newRow("42") << 42 << QList<int>{505};
    QTest::newRow("43") << 43 << QList<int>{505, 13};
    QTest::newRow("84") << 84 << QList<int>{505, 505};
}

void TestDisplayValueStreamer::split()
{
    QFETCH(int, entries);
    QFETCH(QList<int>, sizes);
    const QList<QByteArray> datagrams = DisplayValueStreamer::datagrams(::entries(entries));
    QList<int> seen;
    for (const QByteArray &d : datagrams) {
        seen.append(int(d.size()));
        QCOMPARE(d.at(0), char(0x01));
    }
    QCOMPARE(seen, sizes);
    // Offset 1 + 41 * 12 is the id of the 42nd entry. With 43 entries the first datagram holds ids
    // 958 to 999 and the second starts at 1000.
    if (datagrams.size() == 2) // the second continues the ascending order
        QCOMPARE(qFromLittleEndian<quint32>(datagrams[1].constData() + 1),
                 qFromLittleEndian<quint32>(datagrams[0].constData() + 1 + 41 * 12) + 1);
}

void TestDisplayValueStreamer::target_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QString>("address");
    QTest::newRow("unset") << QByteArray() << QStringLiteral("::1");
    QTest::newRow("empty") << QByteArray("") << QStringLiteral("::1");
    QTest::newRow("IPv4 literal") << QByteArray("192.168.1.50") << QStringLiteral("192.168.1.50");
    QTest::newRow("host name: not resolved") << QByteArray("display.local") << QString();
}

void TestDisplayValueStreamer::target()
{
    QFETCH(QByteArray, variable);
    QFETCH(QString, address);
    // A null array means that the variable is absent, an empty one that it is set to an empty
    // text; both rows must lead to the default address.
    if (variable.isNull())
        qunsetenv("PELLARIS_STREAMING_TARGET");
    else
        qputenv("PELLARIS_STREAMING_TARGET", variable);
    DisplayValueStreamer streamer;
    QCOMPARE(streamer.targetAddress().isNull(), address.isEmpty());
    if (!address.isEmpty())
        QCOMPARE(streamer.targetAddress(), QHostAddress(address));
    qunsetenv("PELLARIS_STREAMING_TARGET");
    // With a null target address, sending must stay silent; failOnWarning turns a warning into a
    // failure.
    if (address.isEmpty()) { // a lost datagram is not reported
        QTest::failOnWarning(QRegularExpression(".*"));
        streamer.sendValues({{KavoriId(1), 1.0}});
    }
}

void TestDisplayValueStreamer::port_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<int>("port");
    QTest::newRow("unset") << QByteArray() << int(DisplayValueStreamer::kPort);
    QTest::newRow("another") << QByteArray("30001") << 30001;
    QTest::newRow("zero") << QByteArray("0") << int(DisplayValueStreamer::kPort);
    // 65536 is one more than a 16-bit port can hold; cut to 16 bits it would become 0 instead of
    // the default.
    QTest::newRow("too large") << QByteArray("65536") << int(DisplayValueStreamer::kPort);
    QTest::newRow("not a number") << QByteArray("display") << int(DisplayValueStreamer::kPort);
}

void TestDisplayValueStreamer::port()
{
    QFETCH(QByteArray, variable);
    QFETCH(int, port);
    if (variable.isNull())
        qunsetenv("PELLARIS_STREAMING_PORT");
    else
        qputenv("PELLARIS_STREAMING_PORT", variable);
    const DisplayValueStreamer streamer;
    qunsetenv("PELLARIS_STREAMING_PORT");
    QCOMPARE(int(streamer.targetPort()), port);
}

void TestDisplayValueStreamer::loopback_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("IPv4") << QStringLiteral("127.0.0.1");
    QTest::newRow("IPv6") << QStringLiteral("::1");
}

void TestDisplayValueStreamer::loopback()
{
    QFETCH(QString, address);
    QUdpSocket receiver;
    // Port 0 lets the system pick a free port, which is read back with localPort.
    if (!receiver.bind(QHostAddress(address), 0)) {
        if (address == QLatin1String("::1"))
            QSKIP("IPv6 loopback is not available");
        QFAIL(qPrintable(receiver.errorString()));
    }
    // A port of this test's own: other tests' models stream to the standard one meanwhile.
    qputenv("PELLARIS_STREAMING_TARGET", address.toLatin1());
    qputenv("PELLARIS_STREAMING_PORT", QByteArray::number(receiver.localPort()));
    DisplayValueStreamer streamer;
    qunsetenv("PELLARIS_STREAMING_TARGET");
    qunsetenv("PELLARIS_STREAMING_PORT");

    const ChannelIDToLogYValue values = entries(43);
    // Calling by name checks that sendValues is known to the meta-object system with this argument
    // type; the direct connection sends before the call returns.
    QVERIFY(
        QMetaObject::invokeMethod(&streamer, "sendValues", Qt::DirectConnection, Q_ARG(ChannelIDToLogYValue, values)));
    QCOMPARE(receivedDatagrams(receiver, 2), DisplayValueStreamer::datagrams(values));
    // The two datagrams have been read by now, so anything arriving within 100 ms would come from
    // the empty set of values, which must send nothing.
    streamer.sendValues({});
    QVERIFY(!receiver.waitForReadyRead(100));
}

QTEST_GUILESS_MAIN(TestDisplayValueStreamer)
#include "tst_displayvaluestreamer.moc"
