#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

class LogsDataPresenter;

// The channels with data in at least one open log, with their values under the cursor per
// compared lap and the difference between the two cursors, as numbers and as ready texts.
class ChannelValueListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles {
        NameRole = Qt::UserRole,
        ValuesRole,
        UnitsRole,
        ChannelIdRole,
        DeltaRole,
        FormattedValuesRole,
        FormattedDeltaRole,
    };

    ChannelValueListModel(QObject *parent, LogsDataPresenter *presenter);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Fixed-point with exactly `decPlaces` decimals; empty for NaN.
    static QString formatNumber(double value, int decPlaces);
    // One text per value: empty for NaN, the enumeration's text of the nearest integer (half away
    // from zero) when `enumTexts` is given, else the number.
    static QStringList formatValues(const QVariantList &values, int decPlaces,
                                    const std::function<QString(int)> &enumTexts);

private:
    LogsDataPresenter *m_presenter;
};
