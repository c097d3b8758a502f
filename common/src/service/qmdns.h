#pragma once

#include <QHostInfo>
#include <QList>
#include <QObject>
#include <QString>

class QNetworkInterface;
class QUdpSocket;

// Multicast DNS on the local link, over IPv6 only: looks up ".local" names (other names go to
// the platform resolver), answers for a host name of its own, and reports every result through
// hostFound. It keeps no state per lookup and reports every answer it can read.
class qMDNS : public QObject
{
    Q_OBJECT

public:
    explicit qMDNS(QObject *parent = nullptr);

signals:
    void hostFound(const QHostInfo &info);

public slots:
    void setTTL(quint32 ttl);
    void lookup(const QString &name);
    void setHostName(const QString &name);

private slots:
    void onReadyRead();
    void readQuery(const QByteArray &data);
    void sendPacket(const QByteArray &data);
    void readResponse(const QByteArray &data);
    void sendResponse(quint16 query_id);

private:
    void addGroupSocket(const QNetworkInterface &interface);
    // The answer to the question of that id, empty when there is no host name to answer for or no
    // address to give.
    QByteArray responsePacket(quint16 query_id) const;
    static void sendPacketOn(const QList<QUdpSocket *> &sockets, const QByteArray &data);
    static QString completeLocalName(const QString &name);
    QString hostName() const;

    quint32 m_ttl;
    QString m_hostName;
    QList<QUdpSocket *> m_sockets;
    // One per link, bound to the group address at port 5353.
    QList<QUdpSocket *> m_groupSockets;
};
