#pragma once

#include "analysistypes.h"
#include "kavoriid.h"

#include <QHostAddress>
#include <QMap>
#include <QObject>

class QUdpSocket;

// Sends the values of a cursor measurement to a display as UDP datagrams: the byte 0x01, then
// packed little-endian (channel id, double) entries in ascending id order, at most 512 bytes a
// datagram. Fire and forget.
class DisplayValueStreamer : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 kPort = 20666;
    static constexpr int kMaxDatagramSize = 512;
    static constexpr int kEntrySize = 12;

    explicit DisplayValueStreamer(QObject *parent = nullptr);

    QHostAddress targetAddress() const { return m_targetAddress; }
    quint16 targetPort() const { return m_targetPort; }
    // The datagrams sendValues sends for these values.
    static QList<QByteArray> datagrams(const ChannelIDToLogYValue &values);

public slots:
    void sendValues(const ChannelIDToLogYValue &values);

private:
    QHostAddress m_targetAddress;
    quint16 m_targetPort = kPort;
    QUdpSocket *m_socket = nullptr;
};
