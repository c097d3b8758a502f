/*
 * Holds a plot's axes and series and converts them to and from JSON text. PlotConfig owns the axes
 * and series lists it creates, and passes their changes on through its single updated signal. save
 * and load go through writeProperties and applyProperties, which use the meta-object system, so a
 * property added to an axis or series class is stored without further code here. Loading is
 * lenient: parts that are missing or of the wrong shape are mostly left at their current state,
 * and updated is emitted at the end.
 */
#include "plotconfig.h"

#include "propertysetter.h"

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
        // fromVariant turns a NaN or infinite double into a JSON null, which applyProperties
        // skips, so such a value is not restored on loading.
        json.insert(QString::fromLatin1(property.name()), QJsonValue::fromVariant(property.read(&object)));
    }
    return json;
}

// Hands every present key to the property system, which converts it or leaves the property alone.
void applyProperties(QObject &object, const QJsonObject &json)
{
    // The loop follows the object's own properties, so unknown keys in the JSON are ignored.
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

// A missing or non-object value leaves the axis as it is.
void applyAxis(PlotAxisConfig *axis, const QJsonValue &json)
{
    if (axis && json.isObject())
        applyProperties(*axis, json.toObject());
}

// A null axis is saved as an empty object, which applyAxis reads back as no change.
QJsonValue saveAxis(const PlotAxisConfig *axis)
{
    return axis ? QJsonValue(writeProperties(*axis)) : QJsonValue(QJsonObject());
}

} // namespace

// Gathers these changes into updated, the one signal of an axis that PlotConfig listens to.
PlotAxisConfig::PlotAxisConfig(QObject *parent) : QObject(parent)
{
    connect(this, &PlotAxisConfig::majorDivisionsChanged, this, &PlotAxisConfig::updated);
    connect(this, &PlotAxisConfig::minorDivisionsChanged, this, &PlotAxisConfig::updated);
    connect(this, &PlotAxisConfig::isVisibleChanged, this, &PlotAxisConfig::updated);
}

// Unlike an axis, a series gathers no changes of its own: PlotConfig listens to dataChanged of the
// list that holds it.
PlotSeriesConfig::PlotSeriesConfig(QObject *parent) : QObject(parent) { }

PlotSeriesConfigs::PlotSeriesConfigs(QObject *parent) : ListModel<PlotSeriesConfig, false>(parent) { }

// Changes the number of rows without telling views, so callers must wrap it in a model reset, as
// resize and apply do.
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

// Calls resizeRows and not resize, as resets must not be nested. Views thus see the new rows and
// their values in one step.
void PlotSeriesConfigs::apply(const QJsonArray &array, QObject *entryParent)
{
    beginResetModel();
    resizeRows(int(array.size()), entryParent);
    // Entry i goes to row i. An entry that is not an object reads as an empty one and changes
    // nothing in its row, and a key missing from an entry leaves that property alone.
    for (int i = 0; i < int(array.size()); ++i)
        applyProperties(*rowAt(i), array.at(i).toObject());
    endResetModel();
}

// Position is what ties an entry to its row when apply reads the array back, so the order of rows
// must be kept.
QJsonArray PlotSeriesConfigs::save() const
{
    QJsonArray array;
    for (const auto &entry : rows())
        array.append(writeProperties(*entry));
    return array;
}

// The axes and lists are children of this object and are deleted with it. The steps below depend
// on their order: the lists are filled and tagged first and connected last.
PlotConfig::PlotConfig(QObject *parent)
    : QObject(parent), m_xAxis(new PlotAxisConfig(this)), m_yAxis(new PlotAxisConfig(this)),
      m_zAxis(new PlotAxisConfig(this)), m_xSeries(new PlotSeriesConfigs(this)), m_ySeries(new PlotSeriesConfigs(this)),
      m_zSeries(new PlotSeriesConfigs(this))
{
    for (PlotAxisConfig *axis : {m_xAxis, m_yAxis, m_zAxis})
        connect(axis, &PlotAxisConfig::updated, this, &PlotConfig::updated);
    // A replaced axis stays connected too: the setter neither owns nor releases axes.
    const auto followAxis = [this](PlotAxisConfig *axis) {
        // An axis property may be set to null, which leaves nothing to connect.
        if (axis)
            connect(axis, &PlotAxisConfig::updated, this, &PlotConfig::updated);
    };
    // The signal carries the new axis as its argument, so later edits of that axis reach updated
    // as well.
    connect(this, &PlotConfig::xAxisChanged, this, followAxis);
    connect(this, &PlotConfig::yAxisChanged, this, followAxis);
    connect(this, &PlotConfig::zAxisChanged, this, followAxis);

    // Gives the list its rows and marks each with the list it belongs to. The tag is set on the
    // row object itself, so rowChanged has to announce it for the model.
    const auto tagAll = [this](PlotSeriesConfigs *list, int count, const QString &tag) {
        list->resize(count, this);
        for (int row = 0; row < count; ++row) {
            list->rowAt(row)->set_tag(tag);
            list->rowChanged(row);
        }
    };
    // load accepts only arrays of these same lengths, 1 and 8, so change the counts in both
    // places. The z list gets no rows here and takes any number from load.
    tagAll(m_xSeries, 1, QStringLiteral("xSeries"));
    tagAll(m_ySeries, 8, QStringLiteral("ySeries"));

    // Connected only after tagging, so that constructing emits no updated.
    for (PlotSeriesConfigs *list : {m_xSeries, m_ySeries, m_zSeries})
        connect(list, &QAbstractItemModel::dataChanged, this, &PlotConfig::updated);
    connect(this, &PlotConfig::scaleAllYSeriesOffFirstChannelChanged, this, &PlotConfig::updated);
}

// A null list is saved as an empty array. For x and y, load then finds 0 entries in place of 1 or
// 8 and skips the list.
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

// Returns false, with nothing changed, unless the text is a JSON object. From there on the parts
// are applied one by one, and a part that does not fit is skipped while the result stays true.
bool PlotConfig::load(const QString &config)
{
    const QJsonDocument document = QJsonDocument::fromJson(config.toUtf8());
    if (!document.isObject())
        return false;
    const QJsonObject json = document.object();
    applyAxis(m_xAxis, json.value(QLatin1String("xAxis")));
    applyAxis(m_yAxis, json.value(QLatin1String("yAxis")));
    applyAxis(m_zAxis, json.value(QLatin1String("zAxis")));

    // toArray gives an empty array for a missing key or another type, so the size test covers
    // those cases too and the current row stays.
    const QJsonArray xArray = json.value(QLatin1String("xSeries")).toArray();
    if (m_xSeries && xArray.size() == 1)
        m_xSeries->apply(xArray, this);
    // An array of 7 or 9 entries is ignored as a whole; it is neither cut nor filled up.
    const QJsonArray yArray = json.value(QLatin1String("ySeries")).toArray();
    if (m_ySeries && yArray.size() == 8)
        m_ySeries->apply(yArray, this);
    // With no size test, a missing key counts as an empty array and leaves the list without rows.
    if (m_zSeries)
        m_zSeries->apply(json.value(QLatin1String("zSeries")).toArray(), this);

    // A missing key means false here and does not keep the current value. A change emits updated
    // once already, before the emit below.
    set_scaleAllYSeriesOffFirstChannel(json.value(QLatin1String("scaleAllYSeriesOffFirstChannel")).toBool(false));
    // The lists were loaded under a model reset, and modelReset is not connected to updated, so
    // listeners are told here.
    emit updated();
    return true;
}

// Lets a caller announce a change itself, for example after editing a series object directly.
void PlotConfig::notifyPlotsOfChange()
{
    emit updated();
}

// Null when there is no x list; otherwise the index goes to rowAt as it comes.
PlotSeriesConfig *PlotConfig::getXSeriesConfig(int index) const
{
    return m_xSeries ? m_xSeries->rowAt(index) : nullptr;
}

PlotSeriesConfig *PlotConfig::getYSeriesConfig(int index) const
{
    return m_ySeries ? m_ySeries->rowAt(index) : nullptr;
}

// As with the setters below, assignAndNotify gets the member, the new value and the signal, and
// its result is returned. This signal is also relayed to updated.
bool PlotAxisConfig::set_majorDivisions(unsigned int majorDivisions)
{
    return assignAndNotify(this, m_majorDivisions, majorDivisions, &PlotAxisConfig::majorDivisionsChanged);
}

bool PlotAxisConfig::set_minorDivisions(unsigned int minorDivisions)
{
    return assignAndNotify(this, m_minorDivisions, minorDivisions, &PlotAxisConfig::minorDivisionsChanged);
}

bool PlotAxisConfig::set_isVisible(bool isVisible)
{
    return assignAndNotify(this, m_isVisible, isVisible, &PlotAxisConfig::isVisibleChanged);
}

bool PlotAxisConfig::set_additionalScaleVisible(bool additionalScaleVisible)
{
    return assignAndNotify(this, m_additionalScaleVisible, additionalScaleVisible,
                           &PlotAxisConfig::additionalScaleVisibleChanged);
}

bool PlotSeriesConfig::set_seriesId(unsigned int seriesId)
{
    return assignAndNotify(this, m_seriesId, seriesId, &PlotSeriesConfig::seriesIdChanged);
}

bool PlotSeriesConfig::set_overrideChannelManager(bool overrideChannelManager)
{
    return assignAndNotify(this, m_overrideChannelManager, overrideChannelManager,
                           &PlotSeriesConfig::overrideChannelManagerChanged);
}

bool PlotSeriesConfig::set_nameOverride(const QString &nameOverride)
{
    return assignAndNotify(this, m_nameOverride, nameOverride, &PlotSeriesConfig::nameOverrideChanged);
}

bool PlotSeriesConfig::set_unitsOverride(const QString &unitsOverride)
{
    return assignAndNotify(this, m_unitsOverride, unitsOverride, &PlotSeriesConfig::unitsOverrideChanged);
}

bool PlotSeriesConfig::set_decPlaces(unsigned int decPlaces)
{
    return assignAndNotify(this, m_decPlaces, decPlaces, &PlotSeriesConfig::decPlacesChanged);
}

bool PlotSeriesConfig::set_tag(const QString &tag)
{
    return assignAndNotify(this, m_tag, tag, &PlotSeriesConfig::tagChanged);
}

bool PlotSeriesConfig::set_displayColor(const QString &displayColor)
{
    return assignAndNotify(this, m_displayColor, displayColor, &PlotSeriesConfig::displayColorChanged);
}

// Minimum and maximum are stored independently and not checked against each other, so
// applyProperties can write them one at a time in any order.
bool PlotSeriesConfig::set_displayMin(double displayMin)
{
    return assignAndNotify(this, m_displayMin, displayMin, &PlotSeriesConfig::displayMinChanged);
}

bool PlotSeriesConfig::set_displayMax(double displayMax)
{
    return assignAndNotify(this, m_displayMax, displayMax, &PlotSeriesConfig::displayMaxChanged);
}

bool PlotSeriesConfig::set_warningMin(double warningMin)
{
    return assignAndNotify(this, m_warningMin, warningMin, &PlotSeriesConfig::warningMinChanged);
}

bool PlotSeriesConfig::set_warningMax(double warningMax)
{
    return assignAndNotify(this, m_warningMax, warningMax, &PlotSeriesConfig::warningMaxChanged);
}

bool PlotSeriesConfig::set_referenceLineMin(double referenceLineMin)
{
    return assignAndNotify(this, m_referenceLineMin, referenceLineMin, &PlotSeriesConfig::referenceLineMinChanged);
}

bool PlotSeriesConfig::set_referenceLineMax(double referenceLineMax)
{
    return assignAndNotify(this, m_referenceLineMax, referenceLineMax, &PlotSeriesConfig::referenceLineMaxChanged);
}

bool PlotSeriesConfig::set_referenceLineMinVisible(bool referenceLineMinVisible)
{
    return assignAndNotify(this, m_referenceLineMinVisible, referenceLineMinVisible,
                           &PlotSeriesConfig::referenceLineMinVisibleChanged);
}

bool PlotSeriesConfig::set_referenceLineMaxVisible(bool referenceLineMaxVisible)
{
    return assignAndNotify(this, m_referenceLineMaxVisible, referenceLineMaxVisible,
                           &PlotSeriesConfig::referenceLineMaxVisibleChanged);
}

bool PlotSeriesConfig::set_additionalScaleVisible(bool additionalScaleVisible)
{
    return assignAndNotify(this, m_additionalScaleVisible, additionalScaleVisible,
                           &PlotSeriesConfig::additionalScaleVisibleChanged);
}

bool PlotSeriesConfig::set_additionalScaleMultiplier(double additionalScaleMultiplier)
{
    return assignAndNotify(this, m_additionalScaleMultiplier, additionalScaleMultiplier,
                           &PlotSeriesConfig::additionalScaleMultiplierChanged);
}

bool PlotSeriesConfig::set_additionalScaleName(const QString &additionalScaleName)
{
    return assignAndNotify(this, m_additionalScaleName, additionalScaleName,
                           &PlotSeriesConfig::additionalScaleNameChanged);
}

bool PlotSeriesConfig::set_additionalScaleUnits(const QString &additionalScaleUnits)
{
    return assignAndNotify(this, m_additionalScaleUnits, additionalScaleUnits,
                           &PlotSeriesConfig::additionalScaleUnitsChanged);
}

// The title is not part of save or load, so loading a config leaves it as it is.
bool PlotConfig::set_title(const QString &title)
{
    return assignAndNotify(this, m_title, title, &PlotConfig::titleChanged);
}

// Null is allowed: save then writes an empty object and load passes over the axis. For any other
// axis the change signal runs followAxis.
bool PlotConfig::set_xAxis(PlotAxisConfig *xAxis)
{
    return assignAndNotify(this, m_xAxis, xAxis, &PlotConfig::xAxisChanged);
}

bool PlotConfig::set_yAxis(PlotAxisConfig *yAxis)
{
    return assignAndNotify(this, m_yAxis, yAxis, &PlotConfig::yAxisChanged);
}

bool PlotConfig::set_zAxis(PlotAxisConfig *zAxis)
{
    return assignAndNotify(this, m_zAxis, zAxis, &PlotConfig::zAxisChanged);
}

// Null is allowed here too: load skips the list and getXSeriesConfig returns null.
bool PlotConfig::set_xSeries(PlotSeriesConfigs *xSeries)
{
    return assignAndNotify(this, m_xSeries, xSeries, &PlotConfig::xSeriesChanged);
}

bool PlotConfig::set_ySeries(PlotSeriesConfigs *ySeries)
{
    return assignAndNotify(this, m_ySeries, ySeries, &PlotConfig::ySeriesChanged);
}

bool PlotConfig::set_zSeries(PlotSeriesConfigs *zSeries)
{
    return assignAndNotify(this, m_zSeries, zSeries, &PlotConfig::zSeriesChanged);
}

// The change signal is connected to updated, so a new value also reaches the listeners of the
// whole config.
bool PlotConfig::set_scaleAllYSeriesOffFirstChannel(bool scaleAllYSeriesOffFirstChannel)
{
    return assignAndNotify(this, m_scaleAllYSeriesOffFirstChannel, scaleAllYSeriesOffFirstChannel,
                           &PlotConfig::scaleAllYSeriesOffFirstChannelChanged);
}
