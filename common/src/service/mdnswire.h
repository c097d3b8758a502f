#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// The byte work of the multicast DNS component: its two datagram builders, its two readers and
// the name rules they share. Pure functions, so that every byte can be checked without a socket.
namespace MdnsWire {

constexpr quint16 port = 5353;
constexpr quint32 defaultTtl = 4500;
// A DNS label holds at most 63 bytes; a length byte from 0xC0 would be read as a pointer.
constexpr int maxLabelBytes = 63;

constexpr quint16 typeA = 1;
constexpr quint16 typeAAAA = 28;
constexpr quint16 typeNSEC = 47;
constexpr quint16 classIN = 1;
constexpr quint16 classINCacheFlush = 0x8001;
constexpr quint16 flagResponse = 0x8000;

// Appends ".local" to a name without a dot; a name ending in "." completes to nothing.
QString completeLocalName(const QString &name);

// The completed name that setting `name` as the host name stores, or nothing for a dotted name
// outside ".local", which is refused.
std::optional<QString> hostNameFor(const QString &name);

// A name is asked for and answered as two labels: its first and its last part.
struct Labels
{
    QString first;
    QString last;
};
Labels splitName(const QString &completedName);

enum class LabelFault {
    None,
    Empty,
    TooLong
};
LabelFault checkLabels(const Labels &labels);

// The AAAA question for the two labels; empty when a label is refused.
QByteArray buildQuery(const Labels &labels);

// The answer to question `queryId`: an A record, one AAAA record per IPv6 address and a closing
// NSEC record, all of the owner name. Without an IPv4 address (a null one or 0.0.0.0) the first
// AAAA record is the answer. Empty when a label is refused or there is no address at all.
QByteArray buildResponse(quint16 queryId, const Labels &labels, const QHostAddress &ipv4,
                         const QList<QHostAddress> &ipv6, quint32 ttl);

// What a received datagram is, by its size and flags.
enum class DatagramKind {
    Ignored,
    Query,
    Response
};
DatagramKind classify(const QByteArray &datagram);

// The identifier of a question for `hostName` (letter case aside), which the responder answers
// whatever the question's type; nothing for any other question.
std::optional<quint16> readQuery(const QByteArray &datagram, const QString &hostName);

// The addresses an answer gives: the owner of its first usable AAAA record and every AAAA
// address of that owner, in datagram order.
struct Response
{
    QString name;
    QList<QHostAddress> addresses;
};
std::optional<Response> readResponse(const QByteArray &datagram);

} // namespace MdnsWire
