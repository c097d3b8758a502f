/*
 * Adapts the channel settings of a plot pane to a list model without holding a copy. Reads go
 * straight to the pane; an edit is passed to it as a setting name and a value. The pane's
 * channelSettingsChanged signal then resets the model, and views read the new state. Nothing here
 * emits dataChanged, so an edit becomes visible only through that signal.
 */
#include "channelsetupmodel.h"

#include "plotpresenter.h"

namespace {

// These texts serve twice, as the role names seen by QML and as the setting names handed to the
// pane in setData, so renaming one affects both. An unknown role gives null.
const char *roleName(int role)
{
    switch (role) {
    case ChannelSetupModel::ChannelIDRole:
        return "channelID";
    case ChannelSetupModel::PlotColorRole:
        return "plotColor";
    case ChannelSetupModel::LapStatModeRole:
        return "lapStatMode";
    case ChannelSetupModel::MinMaxOverrideRole:
        return "minMaxOverride";
    case ChannelSetupModel::MinOverrideRole:
        return "minOverride";
    case ChannelSetupModel::MaxOverrideRole:
        return "maxOverride";
    case ChannelSetupModel::ColorPointsRole:
        return "colorPoints";
    case ChannelSetupModel::HiddenRole:
        return "hidden";
    case ChannelSetupModel::ColorOverrideRole:
        return "colorOverride";
    case ChannelSetupModel::HighlightedRole:
        return "highlighted";
    default:
        return nullptr;
    }
}

} // namespace

ChannelSetupModel::ChannelSetupModel(PlotPresenter *plot, QObject *parent) : QAbstractListModel(parent), m_plot(plot)
{
    connect(m_plot, &PlotPresenter::channelSettingsChanged, this, &ChannelSetupModel::onChannelSettingsChanged);
}

void ChannelSetupModel::onChannelSettingsChanged()
{
    // The signal does not say what changed, so the whole list is reset; views lose their indexes
    // and read every row again.
    beginResetModel();
    endResetModel();
}

int ChannelSetupModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_plot->channelSettingsCount();
}

bool ChannelSetupModel::validRow(const QModelIndex &index) const
{
    // The count is asked from the pane at each call, so an index kept from before a channel was
    // removed is refused before at() is reached.
    return index.isValid() && index.model() == this && index.row() >= 0 && index.column() >= 0
        && index.row() < m_plot->channelSettingsCount();
}

QVariant ChannelSetupModel::data(const QModelIndex &index, int role) const
{
    if (!validRow(index))
        return {};
    const PlotChannelSettings &entry = m_plot->channelSettings().at(index.row());
    switch (role) {
    case ChannelIDRole:
        return int(entry.channelID);
    case PlotColorRole:
        return entry.plotColor;
    case LapStatModeRole:
        return entry.lapStatMode;
    case MinMaxOverrideRole:
        return entry.minMaxOverride;
    case MinOverrideRole:
        return entry.minOverride;
    case MaxOverrideRole:
        return entry.maxOverride;
    case ColorPointsRole:
        return QVariant::fromValue(entry.colorPoints);
    case HiddenRole:
        return entry.hidden;
    case ColorOverrideRole:
        return entry.colorOverride;
    case HighlightedRole:
        return entry.highlighted;
    default:
        return {};
    }
}

bool ChannelSetupModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // The channel id and the colour points can be read but not written through this model.
    if (!validRow(index) || role == ChannelIDRole || role == ColorPointsRole)
        return false;
    // Null for roles outside the enum, including the default Qt::EditRole; such an edit returns
    // false without reaching the pane.
    const char *name = roleName(role);
    // The pane announces the change, and the reset it causes shows it.
    return name && m_plot->setChannelSetting(index.row(), QString::fromLatin1(name), value);
}

Qt::ItemFlags ChannelSetupModel::flags(const QModelIndex &index) const
{
    if (!validRow(index))
        return Qt::NoItemFlags;
    // Applies to the row as a whole, so the two read-only roles are refused in setData and not
    // here.
    return Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

QHash<int, QByteArray> ChannelSetupModel::roleNames() const
{
    QHash<int, QByteArray> names;
    // Relies on the enumerators being consecutive, with HighlightedRole last. A role added after
    // it needs this bound moved, and each new role needs its case in roleName.
    for (int role = ChannelIDRole; role <= HighlightedRole; ++role)
        names.insert(role, roleName(role));
    return names;
}

void ChannelSetupModel::moveRow(int from, int to)
{
    const int count = rowCount();
    // Both arguments are existing rows. With 4 channels the last valid target is 3; 4 is refused,
    // unlike the destination of Qt's beginMoveRows, which may equal the count.
    if (from == to || from < 0 || from >= count || to < 0 || to >= count)
        return;
    m_plot->moveChannelSettings(from, to);
}
