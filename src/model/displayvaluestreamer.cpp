#include "displayvaluestreamer.h"

#include <QUdpSocket>
#include <QtEndian>

#include <cstring>

DisplayValueStreamer::DisplayValueStreamer(QObject *parent) : QObject(parent), m_socket(new QUdpSocket(this))
{
    const QString target = qEnvironmentVariable("PELLARIS_STREAMING_TARGET");
    // Address literals only: a host name is never resolved, and leaves the address null.
    m_targetAddress.setAddress(target.isEmpty() ? QStringLiteral("::1") : target);
    // Another port for the display, as for a second one on the same machine; out of range keeps
    // the standard one.
    bool ok = false;
    const uint port = qEnvironmentVariable("PELLARIS_STREAMING_PORT").toUInt(&ok);
    if (ok && port > 0 && port <= 65535)
        m_targetPort = quint16(port);
}

QList<QByteArray> DisplayValueStreamer::datagrams(const ChannelIDToLogYValue &values)
{
    QList<QByteArray> result;
    QByteArray buffer;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (buffer.isEmpty())
            buffer.append(char(0x01));
        uchar entry[kEntrySize];
        qToLittleEndian<quint32>(it.key().raw(), entry);
        quint64 bits;
        const double value = it.value();
        std::memcpy(&bits, &value, sizeof bits);
        qToLittleEndian<quint64>(bits, entry + 4);
        buffer.append(reinterpret_cast<const char *>(entry), kEntrySize);
        if (buffer.size() + kEntrySize > kMaxDatagramSize) {
            result.append(buffer);
            buffer.clear();
        }
    }
    if (!buffer.isEmpty())
        result.append(buffer);
    return result;
}

void DisplayValueStreamer::sendValues(const ChannelIDToLogYValue &values)
{
    const QList<QByteArray> toSend = datagrams(values);
    for (const QByteArray &datagram : toSend)
        m_socket->writeDatagram(datagram, m_targetAddress, m_targetPort);
}
