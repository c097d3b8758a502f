#pragma once

// Writes DNS datagrams for the mDNS tests field by field, so that a fixture reads as the packet
// it is: header, names as label lists, pointers and records.

#include <QByteArray>
#include <QByteArrayList>
#include <QHostAddress>
#include <QtEndian>

class DnsFixture
{
public:
    DnsFixture &u8(quint8 value)
    {
        m_bytes.append(char(value));
        return *this;
    }
    DnsFixture &u16(quint16 value)
    {
        char b[2];
        qToBigEndian(value, b);
        m_bytes.append(b, 2);
        return *this;
    }
    DnsFixture &u32(quint32 value)
    {
        char b[4];
        qToBigEndian(value, b);
        m_bytes.append(b, 4);
        return *this;
    }
    DnsFixture &raw(const QByteArray &bytes)
    {
        m_bytes.append(bytes);
        return *this;
    }
    DnsFixture &header(quint16 id, quint16 flags, quint16 questions, quint16 answers, quint16 authority,
                       quint16 additional)
    {
        return u16(id).u16(flags).u16(questions).u16(answers).u16(authority).u16(additional);
    }
    // Labels, each with its length byte, without the closing zero.
    DnsFixture &labels(const QByteArrayList &labels)
    {
        for (const QByteArray &label : labels)
            u8(quint8(label.size())).raw(label);
        return *this;
    }
    DnsFixture &name(const QByteArrayList &labelList) { return labels(labelList).u8(0); }
    DnsFixture &pointer(quint16 offset) { return u16(0xC000 | offset); }
    // The fields after a record's owner name.
    DnsFixture &record(quint16 type, quint16 recordClass, quint32 ttl, const QByteArray &data)
    {
        return u16(type).u16(recordClass).u32(ttl).u16(quint16(data.size())).raw(data);
    }
    DnsFixture &aaaa(quint16 recordClass, const QHostAddress &address, quint32 ttl = 120)
    {
        return record(28, recordClass, ttl, ipv6Bytes(address));
    }

    static QByteArray ipv6Bytes(const QHostAddress &address)
    {
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        return QByteArray(reinterpret_cast<const char *>(bytes.c), 16);
    }

    QByteArray bytes() const { return m_bytes; }
    operator QByteArray() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// The answer the responder gives for first.last: A, one AAAA per IPv6 address, NSEC. With an ipv4
// of 0 there is no A record and the first AAAA record is the answer, its owner written out.
inline QByteArray expectedAnswer(quint16 id, const QByteArray &first, const QByteArray &last, quint32 ipv4,
                                 const QList<QHostAddress> &ipv6, quint32 ttl)
{
    DnsFixture f;
    f.header(id, 0x8000, 0, 1, 0, quint16(ipv4 != 0 ? ipv6.size() + 1 : ipv6.size())).name({first, last});
    qsizetype next = 0;
    if (ipv4 != 0)
        f.record(1, 0x8001, ttl, DnsFixture().u32(ipv4));
    else
        f.aaaa(0x8001, ipv6.at(next++), ttl);
    for (; next < ipv6.size(); ++next)
        f.pointer(12).aaaa(0x8001, ipv6.at(next), ttl);
    f.pointer(12).record(47, 0x8001, ttl, QByteArray());
    return f;
}
