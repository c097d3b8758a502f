#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QList>

// Recently chosen colours, newest first, shared by every window and kept in the settings store
// (group "ColorPicker", key "history") after every change.
class ColorHistoryModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int historySize READ historySize WRITE set_historySize NOTIFY historySizeChanged FINAL)

public:
    static constexpr int ColorRole = Qt::UserRole + 1;

    explicit ColorHistoryModel(QObject *parent = nullptr);

    // The one process-wide history, created on first use.
    static ColorHistoryModel *instance();

    int historySize() const { return m_historySize; }
    bool set_historySize(int size);

    Q_INVOKABLE void append(const QColor &newColor);
    Q_INVOKABLE void clear();

    QList<QColor> colors() const { return m_colors; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void historySizeChanged(int historySize);

private:
    void load();
    void save() const;
    bool isValidRow(const QModelIndex &index) const;

    QList<QColor> m_colors;
    int m_historySize = 20;
};
