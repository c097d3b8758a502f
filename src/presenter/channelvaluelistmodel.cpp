/*
 * Lists channels with their cursor values and cursor difference, both as raw numbers and as
 * finished text. Nothing is cached: data() asks the presenter each time and passes numbers through
 * the two static formatters. The constructor's connections sort presenter signals by effect, so
 * cursor movement refreshes only the value roles, while a change in the set of channels or in the
 * open state resets the list.
 */
#include "channelvaluelistmodel.h"

#include "logsdatapresenter.h"

#include <cmath>

ChannelValueListModel::ChannelValueListModel(QObject *parent, LogsDataPresenter *presenter)
    : QAbstractListModel(parent), m_presenter(presenter)
{
    auto allRows = [this](const QList<int> &roles) {
        if (rowCount() > 0)
            emit dataChanged(index(0), index(rowCount() - 1), roles);
    };
    // Cursor moves leave names, units and ids alone, so naming the four roles spares views from
    // reading those again.
    connect(presenter, &LogsDataPresenter::cursorMeasurementsChanged, this, [allRows] {
        allRows({ValuesRole, DeltaRole, FormattedValuesRole, FormattedDeltaRole});
    });
    // All roles, since a property change can alter the decimals of the formatted texts as well as
    // names and units.
    connect(presenter, &LogsDataPresenter::channelPropertiesChanged, this, [allRows] { allRows({}); });
    auto reset = [this] {
        beginResetModel();
        endResetModel();
    };
    // The row count depends on both the channel list and the open state, so either signal must
    // reset the model.
    connect(presenter, &LogsDataPresenter::channelsWithAvailableDataInAtLeastOneLogChanged, this, reset);
    connect(presenter, &LogsDataPresenter::logOpenChanged, this, reset);
}

int ChannelValueListModel::rowCount(const QModelIndex &) const
{
    // The variance, user and maths channels stay listed as available with no log open, where
    // none of them has a value to show.
    return m_presenter->logOpen() ? m_presenter->channelsWithAvailableDataInAtLeastOneLog().size() : 0;
}

QString ChannelValueListModel::formatNumber(double value, int decPlaces)
{
    // NaN marks a value that is not there and shows as empty text. Otherwise 3.14159 with 2
    // decimals gives "3.14", and 2 with 3 decimals gives "2.000".
    if (std::isnan(value))
        return QString();
    QString text;
    text.setNum(value, 'f', decPlaces);
    return text;
}

QStringList ChannelValueListModel::formatValues(const QVariantList &values, int decPlaces,
                                                const std::function<QString(int)> &enumTexts)
{
    QStringList texts;
    texts.reserve(values.size());
    for (const QVariant &entry : values) {
        const double value = entry.toDouble();
        // Each input yields one text, even if empty, so positions still match the values. The test
        // has to precede lround, which has no defined result for NaN; 2.5 becomes 3 and -2.5
        // becomes -3.
        if (std::isnan(value))
            texts.append(QString());
        else if (enumTexts)
            texts.append(enumTexts(static_cast<int>(std::lround(value))));
        else
            texts.append(formatNumber(value, decPlaces));
    }
    return texts;
}

QVariant ChannelValueListModel::data(const QModelIndex &index, int role) const
{
    const QList<KavoriId::Raw> ids = m_presenter->channelsWithAvailableDataInAtLeastOneLog();
    // Checked against rowCount() and not ids.size(): with no log open the id list may still have
    // entries, but the model has no rows.
    if (index.row() < 0 || index.row() >= rowCount())
        return {};
    const KavoriId id(ids.at(index.row()));
    // A lambda, so the properties are fetched only for the roles that use them.
    auto properties = [&] { return m_presenter->channelProperties().value(id); };
    switch (role) {
    case Qt::DisplayRole:
    case NameRole: {
        const QString name = properties().name;
        if (!name.isEmpty())
            return name;
        // A channel of the older numbering (version bit clear) is marked, so the views draw it dimmer.
        return QString::number(id.raw()) + (id.version() == 0 ? QStringLiteral(" †") : QString());
    }
    case ValuesRole:
        return m_presenter->cursorChannelValuesBySection(id);
    case UnitsRole:
        return properties().units;
    case ChannelIdRole:
        return QVariant::fromValue<uint>(id.raw());
    case DeltaRole:
        return m_presenter->cursorDeltaValue(id);
    case FormattedValuesRole: {
        // Left empty for ordinary channels, which formatValues takes as the sign to print numbers.
        std::function<QString(int)> enumTexts;
        if (m_presenter->isEnumChannel(id))
            enumTexts = [this, id](int value) { return m_presenter->enumChannelValue(id, value); };
        return formatValues(m_presenter->cursorChannelValuesBySection(id), properties().decPlaces, enumTexts);
    }
    // Stays a number for enumeration channels too, as a difference between two states is not
    // itself a state with a text.
    case FormattedDeltaRole:
        return formatNumber(m_presenter->cursorDeltaValue(id), properties().decPlaces);
    default:
        return {};
    }
}

QHash<int, QByteArray> ChannelValueListModel::roleNames() const
{
    return {
        {NameRole, "name"},
        {ValuesRole, "values"},
        {UnitsRole, "units"},
        {ChannelIdRole, "channelID"},
        {DeltaRole, "delta"},
        {FormattedValuesRole, "formattedValues"},
        {FormattedDeltaRole, "formattedDelta"},
    };
}
