// The multicast DNS component on live sockets. The constructor joins the group on every Ethernet
// link and a lookup multicasts there, so the whole test runs in a network namespace it makes
// itself, holding a veth pair mdns0–mdns1 and nothing of the machine's; where that namespace
// cannot be made the test reports skipped. The peer is a socket of the test on [::]:5353.
#include "dnsfixture.h"
#include "mdnswire.h"
#include "messagecatcher.h"
#include "qmdns.h"
#include "startuptables.h"
#include "testnetnamespace.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

namespace {

const QString firstLink = QStringLiteral("mdns0");
const QString secondLink = QStringLiteral("mdns1");
const QHostAddress firstLinkLocal(QStringLiteral("fe80::a"));
const QHostAddress secondLinkLocal(QStringLiteral("fe80::b"));
const QHostAddress firstGlobal(QStringLiteral("fd00:6d64::a"));
const QHostAddress namespaceIpv4(QStringLiteral("192.0.2.10"));
const QHostAddress printerAddress(QStringLiteral("fd00:6d64::99"));

// Where a datagram came from, scope aside: the receiving link sets the scope of the sender.
using Origin = QPair<QByteArray, quint16>;

Origin originOf(const QHostAddress &address, quint16 port)
{
    return {DnsFixture::ipv6Bytes(address), port};
}

bool toGroup(const QNetworkDatagram &datagram)
{
    return DnsFixture::ipv6Bytes(datagram.destinationAddress()) == DnsFixture::ipv6Bytes(StartupTables::mdnsIpv6Group)
        && datagram.destinationPort() == MdnsWire::port;
}

QByteArray question(const QByteArray &first, quint16 id = 0)
{
    return DnsFixture().header(id, 0, 1, 0, 0, 0).name({first, "local"}).u16(28).u16(1);
}

QByteArray reply(const QByteArray &first, const QHostAddress &address)
{
    return DnsFixture().header(0, 0x8400, 0, 1, 0, 0).name({first, "local"}).aaaa(0x8001, address);
}

} // namespace

class tst_qMDNS : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void socketsOnLinkLocalAddresses();
    void lookupReachesPeerOnEachSocket();
    void refusedCallsSendNothing_data();
    void refusedCallsSendNothing();
    void replyGivesOneHostFound();
    void questionDrawsAnswerOnGroup_data();
    void questionDrawsAnswerOnGroup();
    void answerWithoutIpv4HasNoARecord();
    void nonLinkLocalSourceDropped();
    void twoPendingDatagramsBothHandled();
    void unreadableAnswerLogged();
    void otherNamesGoToResolver();
    void groupQuestionAnsweredFromPort5353();

private:
    // The sockets on the link-local addresses, which look up and answer what reaches them.
    QList<QUdpSocket *> componentSockets() const;
    // The sockets on the group address at port 5353, one per link.
    QList<QUdpSocket *> groupSockets() const;
    QSet<Origin> componentOrigins() const;
    QSet<Origin> originsOf(const QByteArray &payload) const;
    bool fromEverySocket(const QByteArray &payload) const { return originsOf(payload) == componentOrigins(); }
    void sendTo(QUdpSocket *target, const QByteArray &data) { sendFrom(&m_peer, target, data); }
    static void sendFrom(QUdpSocket *from, QUdpSocket *target, const QByteArray &data);
    QList<QNetworkDatagram> fromComponent() const;
    QSet<QByteArray> payloadsReceived() const;
    QStringList hostNamesFound() const;

    std::unique_ptr<MessageCatcher> m_messages;
    std::unique_ptr<qMDNS> m_mdns;
    std::unique_ptr<QSignalSpy> m_found;
    QUdpSocket m_peer;
    QList<QNetworkDatagram> m_received;
};

void tst_qMDNS::initTestCase()
{
    // The component must see the test's links and nothing else.
    QStringList names;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces())
        names.append(interface.name());
    names.sort();
    QCOMPARE(names, QStringList({"lo", firstLink, secondLink}));

    QVERIFY(
        m_peer.bind(QHostAddress::AnyIPv6, MdnsWire::port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
    // Joined on one link only: a datagram sent on the other arrives over the pair.
    QVERIFY(m_peer.joinMulticastGroup(StartupTables::mdnsIpv6Group, QNetworkInterface::interfaceFromName(secondLink)));
    connect(&m_peer, &QUdpSocket::readyRead, this, [this] {
        while (m_peer.hasPendingDatagrams())
            m_received.append(m_peer.receiveDatagram());
    });
}

void tst_qMDNS::init()
{
    m_received.clear();
    m_messages = std::make_unique<MessageCatcher>();
    m_mdns = std::make_unique<qMDNS>();
    m_found = std::make_unique<QSignalSpy>(m_mdns.get(), &qMDNS::hostFound);
}

void tst_qMDNS::cleanup()
{
    m_found.reset();
    m_mdns.reset();
    m_messages.reset();
}

QList<QUdpSocket *> tst_qMDNS::componentSockets() const
{
    QList<QUdpSocket *> sockets = m_mdns->findChildren<QUdpSocket *>();
    sockets.removeIf([](QUdpSocket *socket) { return socket->localPort() == MdnsWire::port; });
    return sockets;
}

QList<QUdpSocket *> tst_qMDNS::groupSockets() const
{
    QList<QUdpSocket *> sockets = m_mdns->findChildren<QUdpSocket *>();
    sockets.removeIf([](QUdpSocket *socket) { return socket->localPort() != MdnsWire::port; });
    return sockets;
}

QSet<Origin> tst_qMDNS::componentOrigins() const
{
    QSet<Origin> origins;
    for (QUdpSocket *socket : componentSockets())
        origins.insert(originOf(socket->localAddress(), socket->localPort()));
    return origins;
}

QSet<Origin> tst_qMDNS::originsOf(const QByteArray &payload) const
{
    QSet<Origin> origins;
    for (const QNetworkDatagram &datagram : fromComponent()) {
        if (datagram.data() == payload)
            origins.insert(originOf(datagram.senderAddress(), quint16(datagram.senderPort())));
    }
    return origins;
}

void tst_qMDNS::sendFrom(QUdpSocket *from, QUdpSocket *target, const QByteArray &data)
{
    QCOMPARE(from->writeDatagram(data, target->localAddress(), target->localPort()), qint64(data.size()));
}

// What this test's component sent: a datagram of an earlier test's component may still be on
// its way, from ports of its own.
QList<QNetworkDatagram> tst_qMDNS::fromComponent() const
{
    const QSet<Origin> origins = componentOrigins();
    QList<QNetworkDatagram> datagrams;
    for (const QNetworkDatagram &datagram : m_received) {
        if (origins.contains(originOf(datagram.senderAddress(), quint16(datagram.senderPort()))))
            datagrams.append(datagram);
    }
    return datagrams;
}

QSet<QByteArray> tst_qMDNS::payloadsReceived() const
{
    QSet<QByteArray> payloads;
    for (const QNetworkDatagram &datagram : fromComponent())
        payloads.insert(datagram.data());
    return payloads;
}

QStringList tst_qMDNS::hostNamesFound() const
{
    QStringList names;
    for (const QList<QVariant> &arguments : *m_found)
        names.append(arguments.at(0).value<QHostInfo>().hostName());
    return names;
}

void tst_qMDNS::socketsOnLinkLocalAddresses()
{
    // One socket per link-local address, on a port of its own; the global address gets none.
    QSet<QByteArray> addresses;
    for (QUdpSocket *socket : componentSockets()) {
        QCOMPARE(socket->state(), QAbstractSocket::BoundState);
        QVERIFY(socket->localPort() != 0);
        QVERIFY(socket->localPort() != MdnsWire::port);
        addresses.insert(DnsFixture::ipv6Bytes(socket->localAddress()));
    }
    QCOMPARE(componentSockets().size(), 2);
    QCOMPARE(addresses,
             QSet<QByteArray>({DnsFixture::ipv6Bytes(firstLinkLocal), DnsFixture::ipv6Bytes(secondLinkLocal)}));
    QCOMPARE(m_messages->messages(), QStringList());
}

void tst_qMDNS::lookupReachesPeerOnEachSocket()
{
    m_mdns->lookup(QStringLiteral("printer"));
    const QByteArray expected = question("printer");
    QTRY_VERIFY(fromEverySocket(expected));
    for (const QNetworkDatagram &datagram : fromComponent()) {
        QCOMPARE(datagram.data().toHex(' '), expected.toHex(' '));
        QVERIFY(toGroup(datagram));
    }
}

void tst_qMDNS::refusedCallsSendNothing_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("warning"); // the fixed end of the one warning, or empty for none
    QTest::addColumn<bool>("sent");
    QTest::newRow("empty name") << "lookup"
                                << ""
                                << "Empty host name specified" << false;
    QTest::newRow("final dot") << "lookup"
                               << "printer."
                               << "" << false;
    QTest::newRow("empty first label") << "lookup"
                                       << ".local"
                                       << "Empty host name specified" << false;
    QTest::newRow("64-byte label") << "lookup" << QString(64, 'x') << QString(64, 'x') + " is too long!" << false;
    QTest::newRow("63-byte label") << "lookup" << QString(63, 'x') << "" << true;
    QTest::newRow("host name of another domain") << "setHostName"
                                                 << "device.lan"
                                                 << "Invalid domain name" << false;
    QTest::newRow("host name with a final dot") << "setHostName"
                                                << "device."
                                                << "Invalid domain name" << false;
}

void tst_qMDNS::refusedCallsSendNothing()
{
    QFETCH(QString, call);
    QFETCH(QString, argument);
    QFETCH(QString, warning);
    QFETCH(bool, sent);
    QVERIFY(QMetaObject::invokeMethod(m_mdns.get(), call.toLatin1().constData(), Q_ARG(QString, argument)));
    const QStringList messages = m_messages->messages();
    if (warning.isEmpty()) {
        QCOMPARE(messages, QStringList());
    } else {
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().startsWith("warning: ") && messages.first().endsWith(warning),
                 qPrintable(messages.first()));
    }
    // Datagrams of one socket arrive in order: once the marker is in, anything sent before is too.
    m_mdns->lookup(QStringLiteral("marker"));
    QTRY_VERIFY(fromEverySocket(question("marker")));
    const QByteArray refused = question(argument.toUtf8());
    QCOMPARE(payloadsReceived(),
             sent ? QSet<QByteArray>({question("marker"), refused}) : QSet<QByteArray>({question("marker")}));
    if (sent)
        QVERIFY(fromEverySocket(refused));
}

void tst_qMDNS::replyGivesOneHostFound()
{
    QUdpSocket *socket = componentSockets().first();
    sendTo(socket, reply("printer", printerAddress));
    QTRY_COMPARE(m_found->size(), 1);
    sendTo(socket, reply("marker", printerAddress));
    QTRY_COMPARE(m_found->size(), 2);
    QCOMPARE(hostNamesFound(), QStringList({"printer.local", "marker.local"}));
    const QHostInfo info = m_found->first().at(0).value<QHostInfo>();
    QCOMPARE(info.lookupId(), -1);
    QCOMPARE(info.addresses(), QList<QHostAddress>({printerAddress}));
    QCOMPARE(info.error(), QHostInfo::NoError);
    QCOMPARE(m_messages->messages(), QStringList());
}

void tst_qMDNS::questionDrawsAnswerOnGroup_data()
{
    QTest::addColumn<QString>("hostName");
    QTest::addColumn<QString>("refusedHostName"); // set after, and refused
    QTest::addColumn<quint32>("ttl"); // 0: not set
    QTest::addColumn<int>("socketIndex"); // which socket the question reaches
    QTest::newRow("first socket") << "device"
                                  << "" << 0u << 0;
    QTest::newRow("second socket") << "device.local"
                                   << "" << 0u << 1;
    QTest::newRow("TTL set") << "device"
                             << "" << 120u << 0;
    QTest::newRow("refused name keeps the old") << "device"
                                                << "device.lan" << 0u << 1;
}

void tst_qMDNS::questionDrawsAnswerOnGroup()
{
    QFETCH(QString, hostName);
    QFETCH(QString, refusedHostName);
    QFETCH(quint32, ttl);
    QFETCH(int, socketIndex);
    m_mdns->setHostName(hostName);
    if (!refusedHostName.isEmpty())
        m_mdns->setHostName(refusedHostName);
    if (ttl != 0)
        m_mdns->setTTL(ttl);

    // The namespace's own addresses, in the order the platform lists them.
    QList<QHostAddress> ipv6;
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (!address.isLoopback() && address.protocol() == QAbstractSocket::IPv6Protocol)
            ipv6.append(address);
    }
    QSet<QByteArray> ipv6Bytes;
    for (const QHostAddress &address : std::as_const(ipv6))
        ipv6Bytes.insert(DnsFixture::ipv6Bytes(address));
    QCOMPARE(ipv6Bytes,
             QSet<QByteArray>({DnsFixture::ipv6Bytes(firstLinkLocal), DnsFixture::ipv6Bytes(secondLinkLocal),
                               DnsFixture::ipv6Bytes(firstGlobal)}));

    sendTo(componentSockets().at(socketIndex), question("DEVICE", 0x2A2A));
    const QByteArray expected = expectedAnswer(0x2A2A, "device", "local", namespaceIpv4.toIPv4Address(), ipv6,
                                               ttl != 0 ? ttl : MdnsWire::defaultTtl);
    QTRY_VERIFY2(fromEverySocket(expected), m_received.isEmpty() ? "nothing" : m_received.last().data().toHex(' '));
    for (const QNetworkDatagram &datagram : fromComponent()) {
        QCOMPARE(datagram.data().toHex(' '), expected.toHex(' '));
        QVERIFY(toGroup(datagram));
    }
}

void tst_qMDNS::answerWithoutIpv4HasNoARecord()
{
    // The namespace's one IPv4 address goes for this test and comes back after it.
    const std::string ipv4 = namespaceIpv4.toString().toStdString() + "/24";
    QVERIFY(TestNetNamespace::detail::runIp({"-4", "addr", "del", ipv4, "dev", firstLink.toStdString()}));
    const auto restore = qScopeGuard([&] {
        TestNetNamespace::detail::runIp({"-4", "addr", "add", ipv4, "dev", firstLink.toStdString()});
    });
    QList<QHostAddress> ipv6;
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        QVERIFY(address.isLoopback() || address.protocol() != QAbstractSocket::IPv4Protocol);
        if (!address.isLoopback() && address.protocol() == QAbstractSocket::IPv6Protocol)
            ipv6.append(address);
    }

    m_mdns->setHostName(QStringLiteral("device"));
    sendTo(componentSockets().first(), question("device", 0x4A4A));
    const QByteArray expected = expectedAnswer(0x4A4A, "device", "local", 0, ipv6, MdnsWire::defaultTtl);
    QTRY_VERIFY2(fromEverySocket(expected), m_received.isEmpty() ? "nothing" : m_received.last().data().toHex(' '));
    // The first AAAA record answers, under the name written out: a peer finds every address.
    const std::optional<MdnsWire::Response> read = MdnsWire::readResponse(expected);
    QVERIFY(read);
    QCOMPARE(read->name, QStringLiteral("device.local"));
    QCOMPARE(read->addresses.size(), 3);
    for (const QNetworkDatagram &datagram : fromComponent()) {
        QCOMPARE(datagram.data().toHex(' '), expected.toHex(' '));
        QCOMPARE(qFromBigEndian<quint16>(datagram.data().constData() + 26), MdnsWire::typeAAAA);
    }
}

void tst_qMDNS::nonLinkLocalSourceDropped()
{
    m_mdns->setHostName(QStringLiteral("device"));
    QUdpSocket outsider;
    QVERIFY(outsider.bind(firstGlobal, 0));
    QUdpSocket *socket = componentSockets().first();
    sendFrom(&outsider, socket, reply("outsider", printerAddress));
    sendFrom(&outsider, socket, question("device", 0x0BAD));
    sendTo(socket, reply("marker", printerAddress));
    QTRY_COMPARE(m_found->size(), 1);
    QCOMPARE(hostNamesFound(), QStringList({"marker.local"}));
    // The outsider's question drew no answer: the marker's lookup is all the peer sees.
    m_mdns->lookup(QStringLiteral("marker"));
    QTRY_VERIFY(fromEverySocket(question("marker")));
    QCOMPARE(payloadsReceived(), QSet<QByteArray>({question("marker")}));
}

void tst_qMDNS::twoPendingDatagramsBothHandled()
{
    QUdpSocket *socket = componentSockets().first();
    // Both are queued before the event loop runs again.
    sendTo(socket, reply("first", printerAddress));
    sendTo(socket, reply("second", printerAddress));
    QTRY_COMPARE(m_found->size(), 2);
    QCOMPARE(hostNamesFound(), QStringList({"first.local", "second.local"}));
}

void tst_qMDNS::unreadableAnswerLogged()
{
    QUdpSocket *socket = componentSockets().first();
    const QByteArray aOnly = DnsFixture()
                                 .header(0, 0x8400, 0, 1, 0, 0)
                                 .name({"printer", "local"})
                                 .record(1, 0x8001, 120, "\xC0\x00\x02\x01");
    sendTo(socket, aOnly);
    sendTo(socket, reply("marker", printerAddress));
    QTRY_COMPARE(m_found->size(), 1);
    QCOMPARE(hostNamesFound(), QStringList({"marker.local"}));
    QCOMPARE(m_messages->messages(), QStringList({"info: Couldn't parse mdns response"}));
}

void tst_qMDNS::otherNamesGoToResolver()
{
    m_mdns->lookup(QStringLiteral("127.0.0.1"));
    QTRY_COMPARE(m_found->size(), 1);
    const QHostInfo info = m_found->first().at(0).value<QHostInfo>();
    QCOMPARE(info.error(), QHostInfo::NoError);
    QCOMPARE(info.addresses(), QList<QHostAddress>({QHostAddress(QStringLiteral("127.0.0.1"))}));
    QVERIFY(info.lookupId() >= 0);
    QCOMPARE(fromComponent().size(), 0);
}

void tst_qMDNS::groupQuestionAnsweredFromPort5353()
{
    // Beside the peer, which stands for a system responder bound to [::]:5353 before the component.
    QCOMPARE(groupSockets().size(), 2);
    QSet<QString> links;
    for (QUdpSocket *socket : groupSockets()) {
        QCOMPARE(socket->state(), QAbstractSocket::BoundState);
        QCOMPARE(DnsFixture::ipv6Bytes(socket->localAddress()), DnsFixture::ipv6Bytes(StartupTables::mdnsIpv6Group));
        links.insert(socket->localAddress().scopeId());
    }
    QCOMPARE(links, QSet<QString>({firstLink, secondLink}));
    QCOMPARE(m_messages->messages(), QStringList());

    // A standard querier's question, from 5353 to the group; it crosses the pair to the first link.
    m_mdns->setHostName(QStringLiteral("device"));
    QHostAddress group = StartupTables::mdnsIpv6Group;
    group.setScopeId(secondLink);
    const QByteArray asked = question("device", 0x5353);
    QCOMPARE(m_peer.writeDatagram(asked, group, MdnsWire::port), qint64(asked.size()));
    QList<QHostAddress> ipv6;
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (!address.isLoopback() && address.protocol() == QAbstractSocket::IPv6Protocol)
            ipv6.append(address);
    }
    const QByteArray expected = expectedAnswer(0x5353, "device", "local", namespaceIpv4.toIPv4Address(), ipv6,
                                               MdnsWire::defaultTtl);
    const auto answeredFrom5353 = [&] {
        for (const QNetworkDatagram &datagram : std::as_const(m_received)) {
            if (datagram.data() == expected && datagram.senderPort() == MdnsWire::port && toGroup(datagram)
                && DnsFixture::ipv6Bytes(datagram.senderAddress()) == DnsFixture::ipv6Bytes(firstLinkLocal))
                return true;
        }
        return false;
    };
    QTRY_VERIFY(answeredFrom5353());

    // A unicast to port 5353 still reaches the socket that was there first.
    QUdpSocket sender;
    QHostAddress from = firstLinkLocal;
    from.setScopeId(firstLink);
    QVERIFY(sender.bind(from, 0));
    QHostAddress peer = secondLinkLocal;
    peer.setScopeId(firstLink);
    const QByteArray unicast = reply("unicast", printerAddress);
    QCOMPARE(sender.writeDatagram(unicast, peer, MdnsWire::port), qint64(unicast.size()));
    QTRY_VERIFY(std::any_of(m_received.cbegin(), m_received.cend(),
                            [&](const QNetworkDatagram &datagram) { return datagram.data() == unicast; }));
    QVERIFY(!hostNamesFound().contains("unicast.local"));
}

int main(int argc, char *argv[])
{
    std::string why;
    if (!TestNetNamespace::enter({"mdns0", {"fe80::a/64", "fd00:6d64::a/64", "192.0.2.10/24"}},
                                 {"mdns1", {"fe80::b/64"}}, &why)) {
        std::fprintf(stderr, "SKIP: no network namespace of the test's own: %s\n", why.c_str());
        return TestNetNamespace::skipExitCode;
    }
    QCoreApplication app(argc, argv);
    tst_qMDNS test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_qmdns.moc"
