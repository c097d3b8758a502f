/*
 * Keeps received CAN messages as rows sorted by device and address and serves them as table cells.
 * addMessage finds a message's place with lowerBound, then either inserts a row or overwrites the
 * words of the existing one. The per-device row counts change together with the rows, since they
 * feed both the row limit and the device list. While paused, addMessage drops messages, but
 * clearMessages still works.
 */
#include "canmessagelistmodel.h"

#include "propertysetter.h"

#include <algorithm>

CanMessageListModel::CanMessageListModel(QObject *parent) : QAbstractTableModel(parent) { }

bool CanMessageListModel::set_paused(bool paused)
{
    return assignAndNotify(this, m_paused, paused, &CanMessageListModel::pausedChanged);
}

// A table: cells have no children. Answering rows under a cell would make every cell a parent,
// and a view that walks the tree would never come to an end.
int CanMessageListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

int CanMessageListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnTotal;
}

QVariant CanMessageListModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    const int column = index.column();
    // Frames longer than eight words (CAN FD) still show only the table's columns.
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= columnTotal)
        return {};
    // Answered from the column alone: the device name in column 0 is text, the address and the
    // words are numbers.
    if (role == IsNumberRole)
        return column > 0;
    if (role != ValueRole && role != ChangedRole)
        return {};
    const Row &message = m_rows.at(row);
    if (column == 0)
        return role == ValueRole ? QVariant(message.device) : QVariant(false);
    if (column == 1)
        return role == ValueRole ? QVariant(message.address) : QVariant(false);
    // Column 2 shows word 0 and column 9 shows word 7; a message of three words leaves columns 5
    // to 9 empty.
    const int word = column - firstDataColumn;
    if (word >= message.words.size())
        return {};
    return role == ValueRole ? QVariant(message.words.at(word).value) : QVariant(message.words.at(word).changed);
}

QHash<int, QByteArray> CanMessageListModel::roleNames() const
{
    return {{ValueRole, "value"}, {ChangedRole, "changed"}, {IsNumberRole, "isNumber"}};
}

// With rows (A,5), (A,9), (B,1), the key (A,7) gives 1, the place to insert it; a key past the
// last row gives the row count.
qsizetype CanMessageListModel::lowerBound(const QString &device, int address) const
{
    const auto at = std::lower_bound(m_rows.cbegin(), m_rows.cend(), std::make_pair(device, address),
                                     [](const Row &row, const std::pair<QString, int> &key) {
                                         if (row.device != key.first)
                                             return row.device < key.first;
                                         return row.address < key.second;
                                     });
    return at - m_rows.cbegin();
}

void CanMessageListModel::addMessage(const QString &device, int address, const QList<uint> &data)
{
    if (m_paused)
        return;
    QList<Word> words;
    words.reserve(data.size());
    for (uint value : data)
        words.append(Word{value, false});

    const qsizetype at = lowerBound(device, address);
    const bool found = at < m_rows.size() && m_rows.at(at).device == device && m_rows.at(at).address == address;
    if (!found) {
        // The limit stops new addresses only: at 512 rows a device's known addresses still update.
        const int previousRows = m_deviceRowCounts.value(device, 0);
        if (previousRows >= maxRowsPerDevice)
            return;
        beginInsertRows(QModelIndex(), int(at), int(at));
        m_rows.insert(at, Row{device, address, words});
        m_deviceRowCounts.insert(device, previousRows + 1);
        endInsertRows();
        emit countChanged();
        if (previousRows == 0)
            emit devicesChanged();
        return;
    }

    Row &row = m_rows[at];
    // Words are compared by position only when both messages have the same length; otherwise all
    // stay unmarked. After {1, 2}, the message {1, 5} marks just the second word.
    if (row.words.size() == words.size()) {
        for (qsizetype i = 0; i < words.size(); ++i)
            words[i].changed = words.at(i).value != row.words.at(i).value;
    }
    row.words = words;
    // All data columns are announced because a shorter message also empties cells.
    emit dataChanged(index(int(at), firstDataColumn), index(int(at), columnTotal - 1), {ValueRole, ChangedRole});
}

void CanMessageListModel::clearMessages()
{
    if (m_rows.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, int(m_rows.size()) - 1);
    m_rows.clear();
    m_deviceRowCounts.clear();
    endRemoveRows();
    emit countChanged();
    emit devicesChanged();
}
