#include "mdnswire.h"

#include <QtEndian>

namespace MdnsWire {

namespace {

const QString localSuffix = QStringLiteral(".local");

// A pointer chain longer than this is taken as hostile; real answers need one or two hops.
constexpr int maxPointerHops = 16;
// The length of a name on the wire, length bytes included, never exceeds this.
constexpr int maxNameBytes = 255;
constexpr int headerBytes = 12;
constexpr int recordFixedBytes = 10; // type, class, TTL, data length

void appendU16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToBigEndian(value, bytes);
    out.append(bytes, 2);
}

void appendU32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

void appendHeader(QByteArray &out, quint16 id, quint16 flags, quint16 questions, quint16 answers, quint16 additional)
{
    appendU16(out, id);
    appendU16(out, flags);
    appendU16(out, questions);
    appendU16(out, answers);
    appendU16(out, 0);
    appendU16(out, additional);
}

void appendName(QByteArray &out, const Labels &labels)
{
    for (const QString &label : {labels.first, labels.last}) {
        const QByteArray bytes = label.toUtf8();
        out.append(char(bytes.size()));
        out.append(bytes);
    }
    out.append('\0');
}

// The fields of a record after its owner name.
void appendRecord(QByteArray &out, quint16 type, quint32 ttl, const QByteArray &data)
{
    appendU16(out, type);
    appendU16(out, classINCacheFlush);
    appendU32(out, ttl);
    appendU16(out, quint16(data.size()));
    out.append(data);
}

// A record whose owner is the name at offset 12, written as a compression pointer.
void appendPointerRecord(QByteArray &out, quint16 type, quint32 ttl, const QByteArray &data)
{
    appendU16(out, 0xC000 | headerBytes);
    appendRecord(out, type, ttl, data);
}

QByteArray ipv6Bytes(const QHostAddress &address)
{
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    return QByteArray(reinterpret_cast<const char *>(bytes.c), 16);
}

// Bounded reads over one received datagram.
class DatagramReader
{
public:
    explicit DatagramReader(const QByteArray &datagram)
        : m_data(reinterpret_cast<const uchar *>(datagram.constData())), m_size(datagram.size())
    { }

    bool has(qsizetype pos, qsizetype count) const { return pos >= 0 && count >= 0 && pos <= m_size - count; }
    quint8 byte(qsizetype pos) const { return m_data[pos]; }
    quint16 u16(qsizetype pos) const { return qFromBigEndian<quint16>(m_data + pos); }
    const uchar *at(qsizetype pos) const { return m_data + pos; }

    // Reads the name at `pos` into `name` and sets `next` to the byte after it where it stands.
    // Pointers may only lead backwards, at most maxPointerHops times, so every name ends.
    bool readName(qsizetype pos, qsizetype *next, QString *name) const
    {
        QStringList labels;
        qsizetype p = pos;
        int hops = 0;
        int nameBytes = 1;
        bool jumped = false;
        for (;;) {
            if (!has(p, 1))
                return false;
            const quint8 length = byte(p);
            if (length == 0) {
                if (!jumped)
                    *next = p + 1;
                break;
            }
            if ((length & 0xC0) == 0xC0) {
                if (!has(p, 2))
                    return false;
                const qsizetype target = u16(p) & 0x3FFF;
                if (target >= p || ++hops > maxPointerHops)
                    return false;
                if (!jumped)
                    *next = p + 2;
                jumped = true;
                p = target;
                continue;
            }
            if (length > maxLabelBytes || !has(p + 1, length))
                return false;
            nameBytes += 1 + length;
            if (nameBytes > maxNameBytes)
                return false;
            labels.append(QString::fromUtf8(reinterpret_cast<const char *>(at(p + 1)), length));
            p += 1 + length;
        }
        *name = labels.join(QLatin1Char('.'));
        return true;
    }

private:
    const uchar *m_data;
    qsizetype m_size;
};

} // namespace

QString completeLocalName(const QString &name)
{
    if (name.endsWith(QLatin1Char('.')))
        return QString();
    if (!name.endsWith(localSuffix) && !name.contains(QLatin1Char('.')))
        return name + localSuffix;
    return name;
}

std::optional<QString> hostNameFor(const QString &name)
{
    if (name.contains(QLatin1Char('.')) && !name.endsWith(localSuffix))
        return std::nullopt;
    return completeLocalName(name);
}

Labels splitName(const QString &completedName)
{
    const QStringList parts = completedName.split(QLatin1Char('.'));
    return {parts.first(), parts.last()};
}

LabelFault checkLabels(const Labels &labels)
{
    for (const QString &label : {labels.first, labels.last}) {
        const qsizetype bytes = label.toUtf8().size();
        if (bytes == 0)
            return LabelFault::Empty;
        if (bytes > maxLabelBytes)
            return LabelFault::TooLong;
    }
    return LabelFault::None;
}

QByteArray buildQuery(const Labels &labels)
{
    if (checkLabels(labels) != LabelFault::None)
        return QByteArray();
    QByteArray out;
    appendHeader(out, 0, 0, 1, 0, 0);
    appendName(out, labels);
    appendU16(out, typeAAAA);
    appendU16(out, classIN);
    return out;
}

QByteArray buildResponse(quint16 queryId, const Labels &labels, const QHostAddress &ipv4,
                         const QList<QHostAddress> &ipv6, quint32 ttl)
{
    if (checkLabels(labels) != LabelFault::None)
        return QByteArray();
    // An A record of 0.0.0.0 would send a peer to its own machine: without an IPv4 address the
    // first AAAA record is the answer, and with no address at all there is nothing to say.
    const bool haveIpv4 = ipv4.protocol() == QAbstractSocket::IPv4Protocol && ipv4.toIPv4Address() != 0;
    if (!haveIpv4 && ipv6.isEmpty())
        return QByteArray();
    QByteArray out;
    // The records after the answer: the AAAA records it leaves and the closing NSEC record.
    const qsizetype additional = haveIpv4 ? ipv6.size() + 1 : ipv6.size();
    appendHeader(out, queryId, flagResponse, 0, 1, quint16(additional));
    appendName(out, labels);
    // The answer's owner is the name just written; every later record points back to it.
    if (haveIpv4) {
        QByteArray address(4, Qt::Uninitialized);
        qToBigEndian(ipv4.toIPv4Address(), address.data());
        appendRecord(out, typeA, ttl, address);
    } else {
        appendRecord(out, typeAAAA, ttl, ipv6Bytes(ipv6.first()));
    }
    for (qsizetype i = haveIpv4 ? 0 : 1; i < ipv6.size(); ++i)
        appendPointerRecord(out, typeAAAA, ttl, ipv6Bytes(ipv6.at(i)));
    appendPointerRecord(out, typeNSEC, ttl, QByteArray());
    return out;
}

DatagramKind classify(const QByteArray &datagram)
{
    // A datagram must reach past the first length byte of its name to be worth reading.
    const DatagramReader reader(datagram);
    if (!reader.has(0, headerBytes + 2))
        return DatagramKind::Ignored;
    const quint16 flags = reader.u16(2);
    if (flags == 0)
        return DatagramKind::Query;
    return (flags & flagResponse) ? DatagramKind::Response : DatagramKind::Ignored;
}

std::optional<quint16> readQuery(const QByteArray &datagram, const QString &hostName)
{
    const DatagramReader reader(datagram);
    if (!reader.has(0, headerBytes + 1))
        return std::nullopt;
    // The name is read as two labels at the places a two-label name puts them; a longer name
    // keeps its inner length bytes in the second part and so matches no host name.
    const qsizetype secondLengthPos = headerBytes + 1 + reader.byte(headerBytes);
    if (!reader.has(secondLengthPos, 1))
        return std::nullopt;
    const quint8 secondLength = reader.byte(secondLengthPos);
    qsizetype firstEnd = headerBytes + 1;
    while (reader.byte(firstEnd) != secondLength)
        ++firstEnd; // stops at secondLengthPos at the latest
    qsizetype secondEnd = secondLengthPos + 1;
    while (reader.has(secondEnd, 1) && reader.byte(secondEnd) != 0)
        ++secondEnd;
    const auto text = [&reader](qsizetype from, qsizetype to) {
        return QString::fromUtf8(reinterpret_cast<const char *>(reader.at(from)), to - from);
    };
    // An empty first label is no name, whatever host name is set.
    const QString first = text(headerBytes + 1, firstEnd);
    if (first.isEmpty())
        return std::nullopt;
    const QString name = completeLocalName(first + QLatin1Char('.') + text(secondLengthPos + 1, secondEnd));
    if (name.toLower() != hostName.toLower())
        return std::nullopt;
    return reader.u16(0);
}

std::optional<Response> readResponse(const QByteArray &datagram)
{
    const DatagramReader reader(datagram);
    if (!reader.has(0, headerBytes))
        return std::nullopt;
    const int questions = reader.u16(4);
    const int records = reader.u16(6) + reader.u16(8) + reader.u16(10);
    qsizetype pos = headerBytes;
    QString name;
    for (int i = 0; i < questions; ++i) {
        if (!reader.readName(pos, &pos, &name) || !reader.has(pos, 4))
            return std::nullopt;
        pos += 4;
    }
    std::optional<Response> response;
    for (int i = 0; i < records; ++i) {
        if (!reader.readName(pos, &pos, &name) || !reader.has(pos, recordFixedBytes))
            return std::nullopt;
        const quint16 type = reader.u16(pos);
        const quint16 recordClass = reader.u16(pos + 2);
        const quint16 length = reader.u16(pos + 8);
        pos += recordFixedBytes;
        if (!reader.has(pos, length))
            return std::nullopt;
        const bool address = type == typeAAAA && (recordClass == classIN || recordClass == classINCacheFlush)
            && length == 16 && !name.isEmpty();
        if (address && (!response || name.compare(response->name, Qt::CaseInsensitive) == 0)) {
            if (!response)
                response = Response{name, {}};
            response->addresses.append(QHostAddress(reader.at(pos)));
        }
        pos += length;
    }
    return response;
}

} // namespace MdnsWire
