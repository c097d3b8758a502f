#include "qmdns.h"

#include "mdnswire.h"
#include "startuptables.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>

namespace {

// Datagrams read per wake-up; the socket wakes again for the rest, so a flood of datagrams
// cannot hold the thread.
constexpr int maxDatagramsPerWake = 64;

// Says why a name cannot be written, in the caller's name; true when it can.
bool labelsUsable(const char *function, const MdnsWire::Labels &labels)
{
    switch (MdnsWire::checkLabels(labels)) {
    case MdnsWire::LabelFault::None:
        return true;
    case MdnsWire::LabelFault::Empty:
        qWarning().noquote() << function << "Empty host name specified";
        return false;
    case MdnsWire::LabelFault::TooLong: {
        const bool firstTooLong = labels.first.toUtf8().size() > MdnsWire::maxLabelBytes;
        qWarning().noquote() << function << (firstTooLong ? labels.first : labels.last) << "is too long!";
        return false;
    }
    }
    return false;
}

} // namespace

qMDNS::qMDNS(QObject *parent) : QObject(parent), m_ttl(MdnsWire::defaultTtl)
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        if (interface.type() != QNetworkInterface::Ethernet && interface.type() != QNetworkInterface::Wifi)
            continue;
        bool linkLocal = false;
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            const QHostAddress address = entry.ip();
            if (address.protocol() != QAbstractSocket::IPv6Protocol || !address.isLinkLocal())
                continue;
            linkLocal = true;
            auto *socket = new QUdpSocket(this);
            m_sockets.append(socket);
            connect(socket, &QUdpSocket::readyRead, this, &qMDNS::onReadyRead);
            if (!socket->bind(address, 0, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
                qInfo() << "Bind failed!";
                // An unbound socket cannot join a group either.
                qInfo() << "Failed to connect to multicast group";
                continue;
            }
            socket->setMulticastInterface(interface);
            if (!socket->joinMulticastGroup(StartupTables::mdnsIpv6Group, interface))
                qInfo() << "Failed to connect to multicast group";
        }
        if (linkLocal)
            addGroupSocket(interface);
    }
}

void qMDNS::addGroupSocket(const QNetworkInterface &interface)
{
    // Standard queriers ask the group at port 5353 and take answers only from that port. Bound to
    // the group address of the link, not to any address: beside a system responder on port 5353
    // the unicast datagrams to that port still reach it alone, and the group's reach both.
    QHostAddress group = StartupTables::mdnsIpv6Group;
    group.setScopeId(interface.name());
    auto *socket = new QUdpSocket(this);
    if (!socket->bind(group, MdnsWire::port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)
        || !socket->joinMulticastGroup(StartupTables::mdnsIpv6Group, interface)) {
        qInfo() << "No multicast DNS group socket on" << interface.name() << socket->errorString();
        delete socket;
        return;
    }
    socket->setMulticastInterface(interface);
    m_groupSockets.append(socket);
    connect(socket, &QUdpSocket::readyRead, this, &qMDNS::onReadyRead);
}

void qMDNS::setTTL(quint32 ttl)
{
    m_ttl = ttl;
}

void qMDNS::lookup(const QString &name)
{
    if (name.isEmpty()) {
        qWarning().noquote() << Q_FUNC_INFO << "Empty host name specified";
        return;
    }
    const QString completed = completeLocalName(name);
    if (completed.isEmpty())
        return;
    if (!completed.endsWith(QLatin1String(".local"), Qt::CaseInsensitive)) {
        QHostInfo::lookupHost(completed, this, SIGNAL(hostFound(QHostInfo)));
        return;
    }
    const MdnsWire::Labels labels = MdnsWire::splitName(completed);
    if (!labelsUsable(Q_FUNC_INFO, labels))
        return;
    sendPacket(MdnsWire::buildQuery(labels));
}

void qMDNS::setHostName(const QString &name)
{
    const std::optional<QString> hostName = MdnsWire::hostNameFor(name);
    if (!hostName) {
        qWarning() << "Invalid domain name";
        return;
    }
    m_hostName = *hostName;
}

void qMDNS::onReadyRead()
{
    auto *socket = qobject_cast<QUdpSocket *>(sender());
    if (socket == nullptr)
        return;
    for (int i = 0; i < maxDatagramsPerWake && socket->hasPendingDatagrams(); ++i) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        // Multicast DNS is a protocol of the local link: only link-local senders take part.
        const QHostAddress sender = datagram.senderAddress();
        if (sender.protocol() != QAbstractSocket::IPv6Protocol || !sender.isLinkLocal())
            continue;
        const QByteArray data = datagram.data();
        switch (MdnsWire::classify(data)) {
        case MdnsWire::DatagramKind::Query:
            // A question to the group at 5353 is answered from 5353, where its querier looks.
            if (m_groupSockets.contains(socket)) {
                if (const std::optional<quint16> id = MdnsWire::readQuery(data, hostName()))
                    sendPacketOn(m_groupSockets, responsePacket(*id));
            } else {
                readQuery(data);
            }
            break;
        case MdnsWire::DatagramKind::Response:
            readResponse(data);
            break;
        case MdnsWire::DatagramKind::Ignored:
            break;
        }
    }
}

void qMDNS::readQuery(const QByteArray &data)
{
    if (const std::optional<quint16> id = MdnsWire::readQuery(data, hostName()))
        sendResponse(*id);
}

void qMDNS::sendPacket(const QByteArray &data)
{
    sendPacketOn(m_sockets, data);
}

void qMDNS::sendPacketOn(const QList<QUdpSocket *> &sockets, const QByteArray &data)
{
    if (data.isEmpty())
        return;
    for (QUdpSocket *socket : sockets)
        socket->writeDatagram(data, StartupTables::mdnsIpv6Group, MdnsWire::port);
}

void qMDNS::readResponse(const QByteArray &data)
{
    const std::optional<MdnsWire::Response> response = MdnsWire::readResponse(data);
    if (!response) {
        qInfo() << "Couldn't parse mdns response";
        return;
    }
    QHostInfo info(-1);
    info.setHostName(response->name);
    info.setAddresses(response->addresses);
    info.setError(QHostInfo::NoError);
    emit hostFound(info);
}

QByteArray qMDNS::responsePacket(quint16 query_id) const
{
    const QString host = hostName();
    if (host.isEmpty() || !host.endsWith(QLatin1String(".local")))
        return QByteArray();
    QHostAddress ipv4; // none until the list gives one
    QList<QHostAddress> ipv6;
    const QList<QHostAddress> addresses = QNetworkInterface::allAddresses();
    for (const QHostAddress &address : addresses) {
        if (address.isLoopback())
            continue;
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            if (ipv4.isNull() && address.toIPv4Address() != 0)
                ipv4 = address;
        } else if (address.protocol() == QAbstractSocket::IPv6Protocol) {
            ipv6.append(address);
        }
    }
    const MdnsWire::Labels labels = MdnsWire::splitName(host);
    if (!labelsUsable("void qMDNS::sendResponse(quint16)", labels))
        return QByteArray();
    return MdnsWire::buildResponse(query_id, labels, ipv4, ipv6, m_ttl);
}

void qMDNS::sendResponse(quint16 query_id)
{
    sendPacket(responsePacket(query_id));
}

QString qMDNS::completeLocalName(const QString &name)
{
    return MdnsWire::completeLocalName(name);
}

QString qMDNS::hostName() const
{
    return m_hostName;
}
