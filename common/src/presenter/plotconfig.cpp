#include "plotconfig.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>

namespace {

// The object's own properties (nothing inherited from QObject) under their names.
QJsonObject writeProperties(const QObject &object)
{
    QJsonObject json;
    const QMetaObject *meta = object.metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        json.insert(QString::fromLatin1(property.name()), QJsonValue::fromVariant(property.read(&object)));
    }
    return json;
}

// Hands every present key to the property system, which converts it or leaves the property alone.
void applyProperties(QObject &object, const QJsonObject &json)
{
    const QMetaObject *meta = object.metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const auto found = json.constFind(QLatin1String(property.name()));
        if (found == json.constEnd())
            continue;
        // A JSON null would otherwise reset the property to its type's default.
        if (found->isNull() || found->isUndefined())
            continue;
        property.write(&object, found->toVariant());
    }
}

void applyAxis(PlotAxisConfig *axis, const QJsonValue &json)
{
    if (axis && json.isObject())
        applyProperties(*axis, json.toObject());
}

QJsonValue saveAxis(const PlotAxisConfig *axis)
{
    return axis ? QJsonValue(writeProperties(*axis)) : QJsonValue(QJsonObject());
}

} // namespace

PlotAxisConfig::PlotAxisConfig(QObject *parent) : QObject(parent)
{
    connect(this, &PlotAxisConfig::majorDivisionsChanged, this, &PlotAxisConfig::updated);
    connect(this, &PlotAxisConfig::minorDivisionsChanged, this, &PlotAxisConfig::updated);
    connect(this, &PlotAxisConfig::isVisibleChanged, this, &PlotAxisConfig::updated);
}

PlotSeriesConfig::PlotSeriesConfig(QObject *parent) : QObject(parent) { }

PlotSeriesConfigs::PlotSeriesConfigs(QObject *parent) : ListModel<PlotSeriesConfig, false>(parent) { }

void PlotSeriesConfigs::resizeRows(int count, QObject *entryParent)
{
    resizeRowsUnannounced(count, [entryParent] { return std::make_unique<PlotSeriesConfig>(entryParent); });
}

void PlotSeriesConfigs::resize(int count, QObject *entryParent)
{
    beginResetModel();
    resizeRows(count, entryParent);
    endResetModel();
}

void PlotSeriesConfigs::apply(const QJsonArray &array, QObject *entryParent)
{
    beginResetModel();
    resizeRows(int(array.size()), entryParent);
    for (int i = 0; i < int(array.size()); ++i)
        applyProperties(*rowAt(i), array.at(i).toObject());
    endResetModel();
}

QJsonArray PlotSeriesConfigs::save() const
{
    QJsonArray array;
    for (const auto &entry : rows())
        array.append(writeProperties(*entry));
    return array;
}

PlotConfig::PlotConfig(QObject *parent)
    : QObject(parent),
      m_xAxis(new PlotAxisConfig(this)),
      m_yAxis(new PlotAxisConfig(this)),
      m_zAxis(new PlotAxisConfig(this)),
      m_xSeries(new PlotSeriesConfigs(this)),
      m_ySeries(new PlotSeriesConfigs(this)),
      m_zSeries(new PlotSeriesConfigs(this))
{
    for (PlotAxisConfig *axis : {m_xAxis, m_yAxis, m_zAxis})
        connect(axis, &PlotAxisConfig::updated, this, &PlotConfig::updated);
    // A replaced axis stays connected too: the setter neither owns nor releases axes.
    const auto followAxis = [this](PlotAxisConfig *axis) {
        if (axis)
            connect(axis, &PlotAxisConfig::updated, this, &PlotConfig::updated);
    };
    connect(this, &PlotConfig::xAxisChanged, this, followAxis);
    connect(this, &PlotConfig::yAxisChanged, this, followAxis);
    connect(this, &PlotConfig::zAxisChanged, this, followAxis);

    const auto tagAll = [this](PlotSeriesConfigs *list, int count, const QString &tag) {
        list->resize(count, this);
        for (int row = 0; row < count; ++row) {
            list->rowAt(row)->set_tag(tag);
            list->rowChanged(row);
        }
    };
    tagAll(m_xSeries, 1, QStringLiteral("xSeries"));
    tagAll(m_ySeries, 8, QStringLiteral("ySeries"));

    // Connected only after tagging, so that constructing emits no updated.
    for (PlotSeriesConfigs *list : {m_xSeries, m_ySeries, m_zSeries})
        connect(list, &QAbstractItemModel::dataChanged, this, &PlotConfig::updated);
    connect(this, &PlotConfig::scaleAllYSeriesOffFirstChannelChanged, this, &PlotConfig::updated);
}

QString PlotConfig::save() const
{
    QJsonObject json;
    json.insert(QStringLiteral("xAxis"), saveAxis(m_xAxis));
    json.insert(QStringLiteral("yAxis"), saveAxis(m_yAxis));
    json.insert(QStringLiteral("zAxis"), saveAxis(m_zAxis));
    json.insert(QStringLiteral("xSeries"), m_xSeries ? m_xSeries->save() : QJsonArray());
    json.insert(QStringLiteral("ySeries"), m_ySeries ? m_ySeries->save() : QJsonArray());
    json.insert(QStringLiteral("zSeries"), m_zSeries ? m_zSeries->save() : QJsonArray());
    json.insert(QStringLiteral("scaleAllYSeriesOffFirstChannel"), m_scaleAllYSeriesOffFirstChannel);
    return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Indented));
}

bool PlotConfig::load(const QString &config)
{
    const QJsonDocument document = QJsonDocument::fromJson(config.toUtf8());
    if (!document.isObject())
        return false;
    const QJsonObject json = document.object();
    applyAxis(m_xAxis, json.value(QLatin1String("xAxis")));
    applyAxis(m_yAxis, json.value(QLatin1String("yAxis")));
    applyAxis(m_zAxis, json.value(QLatin1String("zAxis")));

    const QJsonArray xArray = json.value(QLatin1String("xSeries")).toArray();
    if (m_xSeries && xArray.size() == 1)
        m_xSeries->apply(xArray, this);
    const QJsonArray yArray = json.value(QLatin1String("ySeries")).toArray();
    if (m_ySeries && yArray.size() == 8)
        m_ySeries->apply(yArray, this);
    if (m_zSeries)
        m_zSeries->apply(json.value(QLatin1String("zSeries")).toArray(), this);

    set_scaleAllYSeriesOffFirstChannel(json.value(QLatin1String("scaleAllYSeriesOffFirstChannel")).toBool(false));
    emit updated();
    return true;
}

void PlotConfig::notifyPlotsOfChange()
{
    emit updated();
}

PlotSeriesConfig *PlotConfig::getXSeriesConfig(int index) const
{
    return m_xSeries ? m_xSeries->rowAt(index) : nullptr;
}

PlotSeriesConfig *PlotConfig::getYSeriesConfig(int index) const
{
    return m_ySeries ? m_ySeries->rowAt(index) : nullptr;
}

bool PlotAxisConfig::set_majorDivisions(unsigned int majorDivisions)
{
    if (m_majorDivisions == majorDivisions)
        return false;
    m_majorDivisions = majorDivisions;
    emit majorDivisionsChanged(m_majorDivisions);
    return true;
}

bool PlotAxisConfig::set_minorDivisions(unsigned int minorDivisions)
{
    if (m_minorDivisions == minorDivisions)
        return false;
    m_minorDivisions = minorDivisions;
    emit minorDivisionsChanged(m_minorDivisions);
    return true;
}

bool PlotAxisConfig::set_isVisible(bool isVisible)
{
    if (m_isVisible == isVisible)
        return false;
    m_isVisible = isVisible;
    emit isVisibleChanged(m_isVisible);
    return true;
}

bool PlotAxisConfig::set_additionalScaleVisible(bool additionalScaleVisible)
{
    if (m_additionalScaleVisible == additionalScaleVisible)
        return false;
    m_additionalScaleVisible = additionalScaleVisible;
    emit additionalScaleVisibleChanged(m_additionalScaleVisible);
    return true;
}

bool PlotSeriesConfig::set_seriesId(unsigned int seriesId)
{
    if (m_seriesId == seriesId)
        return false;
    m_seriesId = seriesId;
    emit seriesIdChanged(m_seriesId);
    return true;
}

bool PlotSeriesConfig::set_overrideChannelManager(bool overrideChannelManager)
{
    if (m_overrideChannelManager == overrideChannelManager)
        return false;
    m_overrideChannelManager = overrideChannelManager;
    emit overrideChannelManagerChanged(m_overrideChannelManager);
    return true;
}

bool PlotSeriesConfig::set_nameOverride(const QString &nameOverride)
{
    if (m_nameOverride == nameOverride)
        return false;
    m_nameOverride = nameOverride;
    emit nameOverrideChanged(m_nameOverride);
    return true;
}

bool PlotSeriesConfig::set_unitsOverride(const QString &unitsOverride)
{
    if (m_unitsOverride == unitsOverride)
        return false;
    m_unitsOverride = unitsOverride;
    emit unitsOverrideChanged(m_unitsOverride);
    return true;
}

bool PlotSeriesConfig::set_decPlaces(unsigned int decPlaces)
{
    if (m_decPlaces == decPlaces)
        return false;
    m_decPlaces = decPlaces;
    emit decPlacesChanged(m_decPlaces);
    return true;
}

bool PlotSeriesConfig::set_tag(const QString &tag)
{
    if (m_tag == tag)
        return false;
    m_tag = tag;
    emit tagChanged(m_tag);
    return true;
}

bool PlotSeriesConfig::set_displayColor(const QString &displayColor)
{
    if (m_displayColor == displayColor)
        return false;
    m_displayColor = displayColor;
    emit displayColorChanged(m_displayColor);
    return true;
}

bool PlotSeriesConfig::set_displayMin(double displayMin)
{
    if (m_displayMin == displayMin)
        return false;
    m_displayMin = displayMin;
    emit displayMinChanged(m_displayMin);
    return true;
}

bool PlotSeriesConfig::set_displayMax(double displayMax)
{
    if (m_displayMax == displayMax)
        return false;
    m_displayMax = displayMax;
    emit displayMaxChanged(m_displayMax);
    return true;
}

bool PlotSeriesConfig::set_warningMin(double warningMin)
{
    if (m_warningMin == warningMin)
        return false;
    m_warningMin = warningMin;
    emit warningMinChanged(m_warningMin);
    return true;
}

bool PlotSeriesConfig::set_warningMax(double warningMax)
{
    if (m_warningMax == warningMax)
        return false;
    m_warningMax = warningMax;
    emit warningMaxChanged(m_warningMax);
    return true;
}

bool PlotSeriesConfig::set_referenceLineMin(double referenceLineMin)
{
    if (m_referenceLineMin == referenceLineMin)
        return false;
    m_referenceLineMin = referenceLineMin;
    emit referenceLineMinChanged(m_referenceLineMin);
    return true;
}

bool PlotSeriesConfig::set_referenceLineMax(double referenceLineMax)
{
    if (m_referenceLineMax == referenceLineMax)
        return false;
    m_referenceLineMax = referenceLineMax;
    emit referenceLineMaxChanged(m_referenceLineMax);
    return true;
}

bool PlotSeriesConfig::set_referenceLineMinVisible(bool referenceLineMinVisible)
{
    if (m_referenceLineMinVisible == referenceLineMinVisible)
        return false;
    m_referenceLineMinVisible = referenceLineMinVisible;
    emit referenceLineMinVisibleChanged(m_referenceLineMinVisible);
    return true;
}

bool PlotSeriesConfig::set_referenceLineMaxVisible(bool referenceLineMaxVisible)
{
    if (m_referenceLineMaxVisible == referenceLineMaxVisible)
        return false;
    m_referenceLineMaxVisible = referenceLineMaxVisible;
    emit referenceLineMaxVisibleChanged(m_referenceLineMaxVisible);
    return true;
}

bool PlotSeriesConfig::set_additionalScaleVisible(bool additionalScaleVisible)
{
    if (m_additionalScaleVisible == additionalScaleVisible)
        return false;
    m_additionalScaleVisible = additionalScaleVisible;
    emit additionalScaleVisibleChanged(m_additionalScaleVisible);
    return true;
}

bool PlotSeriesConfig::set_additionalScaleMultiplier(double additionalScaleMultiplier)
{
    if (m_additionalScaleMultiplier == additionalScaleMultiplier)
        return false;
    m_additionalScaleMultiplier = additionalScaleMultiplier;
    emit additionalScaleMultiplierChanged(m_additionalScaleMultiplier);
    return true;
}

bool PlotSeriesConfig::set_additionalScaleName(const QString &additionalScaleName)
{
    if (m_additionalScaleName == additionalScaleName)
        return false;
    m_additionalScaleName = additionalScaleName;
    emit additionalScaleNameChanged(m_additionalScaleName);
    return true;
}

bool PlotSeriesConfig::set_additionalScaleUnits(const QString &additionalScaleUnits)
{
    if (m_additionalScaleUnits == additionalScaleUnits)
        return false;
    m_additionalScaleUnits = additionalScaleUnits;
    emit additionalScaleUnitsChanged(m_additionalScaleUnits);
    return true;
}

bool PlotConfig::set_title(const QString &title)
{
    if (m_title == title)
        return false;
    m_title = title;
    emit titleChanged(m_title);
    return true;
}

bool PlotConfig::set_xAxis(PlotAxisConfig *xAxis)
{
    if (m_xAxis == xAxis)
        return false;
    m_xAxis = xAxis;
    emit xAxisChanged(m_xAxis);
    return true;
}

bool PlotConfig::set_yAxis(PlotAxisConfig *yAxis)
{
    if (m_yAxis == yAxis)
        return false;
    m_yAxis = yAxis;
    emit yAxisChanged(m_yAxis);
    return true;
}

bool PlotConfig::set_zAxis(PlotAxisConfig *zAxis)
{
    if (m_zAxis == zAxis)
        return false;
    m_zAxis = zAxis;
    emit zAxisChanged(m_zAxis);
    return true;
}

bool PlotConfig::set_xSeries(PlotSeriesConfigs *xSeries)
{
    if (m_xSeries == xSeries)
        return false;
    m_xSeries = xSeries;
    emit xSeriesChanged(m_xSeries);
    return true;
}

bool PlotConfig::set_ySeries(PlotSeriesConfigs *ySeries)
{
    if (m_ySeries == ySeries)
        return false;
    m_ySeries = ySeries;
    emit ySeriesChanged(m_ySeries);
    return true;
}

bool PlotConfig::set_zSeries(PlotSeriesConfigs *zSeries)
{
    if (m_zSeries == zSeries)
        return false;
    m_zSeries = zSeries;
    emit zSeriesChanged(m_zSeries);
    return true;
}

bool PlotConfig::set_scaleAllYSeriesOffFirstChannel(bool scaleAllYSeriesOffFirstChannel)
{
    if (m_scaleAllYSeriesOffFirstChannel == scaleAllYSeriesOffFirstChannel)
        return false;
    m_scaleAllYSeriesOffFirstChannel = scaleAllYSeriesOffFirstChannel;
    emit scaleAllYSeriesOffFirstChannelChanged(m_scaleAllYSeriesOffFirstChannel);
    return true;
}
