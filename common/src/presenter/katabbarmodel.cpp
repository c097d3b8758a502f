/*
 * Serves a flat list of tab descriptions to item views and QML, one role per displayed field.
 * Every change, whether of the whole list or of one tab's right icon, is wrapped in a model reset,
 * so views read all rows again.
 */
#include "katabbarmodel.h"

int KaTabBarModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a tab, and tabs have no children; without this, a tree view would find the
    // whole list under each row.
    return parent.isValid() ? 0 : int(m_tabs.size());
}

QVariant KaTabBarModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_tabs.size())
        return {};
    const KaTabBarItem &tab = m_tabs.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return tab.name;
    case LeftIconImageFileRole:
        return tab.leftIconImageFile;
    case RightIconImageFileRole:
        return tab.rightIconImageFile;
    case LeftIconMaxSizeRole:
        return tab.leftIconMaxSize;
    case RightIconMaxSizeRole:
        return tab.rightIconMaxSize;
    case LeftIconCodePointRole:
        return tab.leftIconCodePoint;
    case RightIconCodePointRole:
        return tab.rightIconCodePoint;
    case RightFontIconColorRole:
        return tab.rightFontIconColor;
    default:
        return {};
    }
}

QHash<int, QByteArray> KaTabBarModel::roleNames() const
{
    // Built once, on the first call. A new role needs an entry here for QML delegates and a case
    // in data().
    static const QHash<int, QByteArray> roles{
        {LeftIconImageFileRole, "leftIconImageFile"},
        {RightIconImageFileRole, "rightIconImageFile"},
        {NameRole, "name"},
        {LeftIconMaxSizeRole, "leftIconMaxSize"},
        {RightIconMaxSizeRole, "rightIconMaxSize"},
        {LeftIconCodePointRole, "leftIconCodePoint"},
        {RightIconCodePointRole, "rightIconCodePoint"},
        {RightFontIconColorRole, "rightFontIconColor"},
    };
    return roles;
}

void KaTabBarModel::setTabs(const QList<KaTabBarItem> &tabs)
{
    beginResetModel();
    // Must happen between the begin and end calls, so that views drop their old indexes before the
    // rows change.
    m_tabs = tabs;
    endResetModel();
}

void KaTabBarModel::updateRightIcon(int index, const QString &iconFilename, double iconMaxSize)
{
    // An index outside the list is ignored and causes no reset.
    if (index < 0 || index >= m_tabs.size())
        return;
    beginResetModel();
    m_tabs[index].rightIconImageFile = iconFilename;
    m_tabs[index].rightIconMaxSize = iconMaxSize;
    endResetModel();
}

void KaTabBarModel::updateRightFontIcon(int index, const QString &iconCodePoint, const QString &iconColor,
                                        double iconMaxSize)
{
    if (index < 0 || index >= m_tabs.size())
        return;
    beginResetModel();
    m_tabs[index].rightIconCodePoint = iconCodePoint;
    m_tabs[index].rightFontIconColor = iconColor;
    // The maximum size is shared with the image icon, so the last update of either kind decides
    // it; the image file name itself is left as it was.
    m_tabs[index].rightIconMaxSize = iconMaxSize;
    endResetModel();
}
