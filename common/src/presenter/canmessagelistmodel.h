#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// Live CAN traffic as a table with one row per (device, address) pair ever received, ordered by
// device name and then address: the device, the address, and up to eight data words, each
// marked when it differs from the previous message of the same pair.
class CanMessageListModel : public QAbstractTableModel
{
    Q_OBJECT
    Q_PROPERTY(bool paused READ paused WRITE set_paused NOTIFY pausedChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QStringList devices READ devices NOTIFY devicesChanged)

public:
    enum Role {
        ValueRole = Qt::UserRole,
        ChangedRole,
        IsNumberRole,
    };

    static constexpr int columnTotal = 10;
    static constexpr int firstDataColumn = 2;
    // A device that floods the bus with addresses stops growing the table here.
    static constexpr int maxRowsPerDevice = 512;

    explicit CanMessageListModel(QObject *parent = nullptr);

    bool paused() const { return m_paused; }
    bool set_paused(bool paused);
    int count() const { return int(m_rows.size()); }
    QStringList devices() const { return m_deviceRowCounts.keys(); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

public slots:
    void addMessage(const QString &device, int address, const QList<uint> &data);
    void clearMessages();

signals:
    void pausedChanged();
    void countChanged();
    void devicesChanged();

private:
    struct Word
    {
        uint value = 0;
        bool changed = false;
    };
    struct Row
    {
        QString device;
        int address = 0;
        QList<Word> words;
    };

    // The first row whose key does not order before (device, address).
    qsizetype lowerBound(const QString &device, int address) const;

    bool m_paused = false;
    // Kept in key order, so a row's number is its position.
    QList<Row> m_rows;
    QMap<QString, int> m_deviceRowCounts;
};
