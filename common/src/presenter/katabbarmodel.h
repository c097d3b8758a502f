/*
 * Holds a row of tabs as a flat list model, with one role for each field of a tab. The whole list
 * is set through setTabs, while two slots address the right icon of a single tab by its index.
 */
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

// One tab: a caption with optional icons on either side, each an image under "qrc:/assets/" or a font icon.
struct KaTabBarItem
{
    QString leftIconImageFile;
    QString leftIconCodePoint;
    QString rightIconImageFile;
    QString rightIconCodePoint;
    QString rightFontIconColor; // empty: the tab's foreground colour
    QString name;
    double leftIconMaxSize = 0;
    double rightIconMaxSize = 0;
};

class KaTabBarModel : public QAbstractListModel
{
    Q_OBJECT

public:
    // Numbered from Qt::UserRole in this order, which is not that of KaTabBarItem: NameRole is
    // UserRole + 2. A role inserted in the middle shifts the values after it.
    enum Role {
        LeftIconImageFileRole = Qt::UserRole,
        RightIconImageFileRole,
        NameRole,
        LeftIconMaxSizeRole,
        RightIconMaxSizeRole,
        LeftIconCodePointRole,
        RightIconCodePointRole,
        RightFontIconColorRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setTabs(const QList<KaTabBarItem> &tabs);
    // Refers to the model's own list, so copy it if it must outlast a change.
    const QList<KaTabBarItem> &tabs() const { return m_tabs; }

public slots:
    void updateRightIcon(int index, const QString &iconFilename, double iconMaxSize);
    void updateRightFontIcon(int index, const QString &iconCodePoint, const QString &iconColor, double iconMaxSize);

private:
    QList<KaTabBarItem> m_tabs;
};
