/*
 * Keeps recent colours in one list, exposes it to views as flat rows and mirrors it to the
 * settings. The constructor loads the stored list; after that, a change to the rows is announced
 * to views first and then saved as a whole. Rows hold the RGB form when they come from append or
 * load, so that duplicates can be found by comparing channels.
 */
#include "colorhistorymodel.h"

#include "propertysetter.h"
#include "settingsfile.h"

#include <QSettings>
#include <QStringList>

namespace {
const QString kGroup = QStringLiteral("ColorPicker");
const QString kKey = QStringLiteral("history");

// Compares at the precision that save writes, two hex digits per channel, so a colour reloaded
// from the settings still matches the finer one it came from.
bool sameIn8Bits(const QColor &a, const QColor &b)
{
    return a.red() == b.red() && a.green() == b.green() && a.blue() == b.blue() && a.alpha() == b.alpha();
}
} // namespace

ColorHistoryModel::ColorHistoryModel(QObject *parent) : QAbstractListModel(parent)
{
    load();
}

ColorHistoryModel *ColorHistoryModel::instance()
{
    static ColorHistoryModel history;
    return &history;
}

// Changes only the limit; append applies it, so rows already held stay in place here.
bool ColorHistoryModel::set_historySize(int size)
{
    return assignAndNotify(this, m_historySize, size, &ColorHistoryModel::historySizeChanged);
}

void ColorHistoryModel::load()
{
    beginResetModel();
    m_colors.clear();
    QSettings settings;
    settings.beginGroup(kGroup);
    const QStringList texts = settings.value(kKey).toStringList();
    settings.endGroup();
    for (const QString &text : texts) {
        const QColor color = QColor::fromString(text).toRgb();
        // Text that does not parse as a colour yields an invalid QColor and is dropped instead of
        // becoming a row.
        if (color.isValid())
            m_colors.append(color);
    }
    endResetModel();
}

void ColorHistoryModel::save() const
{
    QStringList texts;
    texts.reserve(m_colors.size());
    for (const QColor &color : m_colors)
        texts.append(color.name(QColor::HexArgb));
    SettingsFile::instance().save([&](QSettings &settings) {
        settings.beginGroup(kGroup);
        settings.setValue(kKey, texts);
        settings.endGroup();
    });
}

void ColorHistoryModel::append(const QColor &newColor)
{
    if (!newColor.isValid())
        return;
    const QColor c = newColor.toRgb();
    const auto it = std::find_if(m_colors.cbegin(), m_colors.cend(),
                                 [&c](const QColor &entry) { return sameIn8Bits(entry, c); });
    if (it != m_colors.cend()) {
        const int i = int(it - m_colors.cbegin());
        if (i == 0)
            return;
        // Qt reads the last argument as "insert before row 0". The early return for i == 0
        // matters, because beginMoveRows refuses to move a row onto its own place.
        beginMoveRows(QModelIndex(), i, i, QModelIndex(), 0);
        m_colors.move(i, 0);
        endMoveRows();
        save();
        return;
    }
    // Makes room before inserting: with a limit of 20 and 20 rows, row 19 goes and the new colour
    // brings the count back to 20. The emptiness test keeps a limit of zero from removing out of
    // an empty list.
    if (!m_colors.isEmpty() && m_colors.size() >= m_historySize) {
        const int last = int(m_colors.size()) - 1;
        beginRemoveRows(QModelIndex(), last, last);
        m_colors.removeLast();
        endRemoveRows();
    }
    beginInsertRows(QModelIndex(), 0, 0);
    m_colors.prepend(c);
    endInsertRows();
    save();
}

void ColorHistoryModel::clear()
{
    beginResetModel();
    m_colors.clear();
    endResetModel();
    save();
}

bool ColorHistoryModel::isValidRow(const QModelIndex &index) const
{
    return index.isValid() && index.model() == this && index.row() >= 0 && index.row() < m_colors.size()
        && index.column() == 0;
}

int ColorHistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_colors.size());
}

QVariant ColorHistoryModel::data(const QModelIndex &index, int role) const
{
    if (role != ColorRole || !isValidRow(index))
        return {};
    return m_colors.at(index.row());
}

Qt::ItemFlags ColorHistoryModel::flags(const QModelIndex &index) const
{
    if (!isValidRow(index))
        return Qt::NoItemFlags;
    return QAbstractListModel::flags(index) | Qt::ItemIsEditable;
}

bool ColorHistoryModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !isValidRow(index))
        return false;
    const QColor color = value.value<QColor>();
    if (color == m_colors.at(index.row()))
        return false;
    m_colors[index.row()] = color;
    // An empty role list tells views that any role may have changed, which is needed because the
    // edit arrives as EditRole while data answers ColorRole.
    emit dataChanged(index, index, {});
    save();
    return true;
}

bool ColorHistoryModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || count < 1 || row < 0 || row >= m_colors.size() || row + count > m_colors.size())
        return false;
    // The end row is inclusive: row 2 with count 3 announces rows 2 to 4.
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    m_colors.remove(row, count);
    endRemoveRows();
    save();
    return true;
}

QHash<int, QByteArray> ColorHistoryModel::roleNames() const
{
    return {{ColorRole, QByteArrayLiteral("colorRole")}};
}
