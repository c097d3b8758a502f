#include "plotchannelsettings.h"

#include "jsonfields.h"

#include <QJsonArray>
#include <QMetaProperty>

#include <algorithm>
#include <cmath>
#include <limits>

namespace PlotChannelSettingsEdits {

namespace {

constexpr int kMinimumRangeFill = 2;
constexpr int kMaximumRangeFill = 62;

bool validIndex(const PlotChannelSettingsList &list, int index)
{
    return index >= 0 && index < list.size();
}

int indexOfChannel(const PlotChannelSettingsList &list, int channelId)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].channelID == KavoriId::Raw(channelId))
            return i;
    }
    return -1;
}

void sortColorPoints(PlotChannelSettings &entry)
{
    std::sort(entry.colorPoints.begin(), entry.colorPoints.end());
}

void sortRangeCentres(PlotChannelSettings &entry)
{
    std::sort(entry.rangeCentres.begin(), entry.rangeCentres.end());
}

void fillVisibleCentres(PlotChannelSettings &entry, int count, double start, double step)
{
    entry.rangeCentres.resize(count);
    for (int i = 0; i < count; ++i)
        entry.rangeCentres[i] = PlotRangeCenter{i * step + start, true};
}

} // namespace

PlotChannelSettingsList channelHighlightToggle(const PlotChannelSettingsList &list, int channelId)
{
    const int found = indexOfChannel(list, channelId);
    if (found < 0)
        return list;
    PlotChannelSettingsList edited = list;
    PlotChannelSettings &entry = edited[found];
    entry.hidden = false;
    entry.highlighted = !entry.highlighted;
    return edited;
}

PlotChannelSettingsList channelHiddenToggle(const PlotChannelSettingsList &list, int channelId)
{
    const int found = indexOfChannel(list, channelId);
    if (found < 0)
        return list;
    PlotChannelSettingsList edited = list;
    PlotChannelSettings &entry = edited[found];
    entry.highlighted = false;
    entry.hidden = !entry.hidden;
    return edited;
}

PlotChannelSettingsList addChannel(const PlotChannelSettingsList &list, int channelId, int plotType)
{
    // A lap matrix may show one channel in several columns.
    if (plotType != LapMatrix && indexOfChannel(list, channelId) >= 0)
        return list;
    PlotChannelSettings entry;
    entry.channelID = KavoriId::Raw(channelId);
    entry.scalingMode = list.isEmpty() ? PlotChannelSettings::ScaleToFit : PlotChannelSettings::ScaleToReferenceAxis;
    entry.fullFidelity = plotType == ScatterPlot || plotType == Histogram;
    PlotChannelSettingsList edited = list;
    edited.append(entry);
    return edited;
}

PlotChannelSettingsList removeChannel(const PlotChannelSettingsList &list, int channelId)
{
    const int found = indexOfChannel(list, channelId);
    if (found < 0)
        return list;
    PlotChannelSettingsList edited = list;
    edited.removeAt(found);
    return edited;
}

PlotChannelSettingsList rangeBoxToggle(const PlotChannelSettingsList &list, int channelIndex, int rangeIndex,
                                       bool *newVisibility)
{
    if (newVisibility)
        *newVisibility = false;
    if (!validIndex(list, channelIndex) || rangeIndex < 0 || rangeIndex >= list[channelIndex].rangeCentres.size())
        return list;
    PlotChannelSettingsList edited = list;
    PlotRangeCenter &centre = edited[channelIndex].rangeCentres[rangeIndex];
    centre.visible = !centre.visible;
    if (newVisibility)
        *newVisibility = centre.visible;
    return edited;
}

PlotChannelSettingsList rangeBoxSet(const PlotChannelSettingsList &list, int channelIndex, int rangeIndex, bool value)
{
    if (!validIndex(list, channelIndex) || rangeIndex < 0 || rangeIndex >= list[channelIndex].rangeCentres.size()
        || list[channelIndex].rangeCentres[rangeIndex].visible == value)
        return list;
    PlotChannelSettingsList edited = list;
    edited[channelIndex].rangeCentres[rangeIndex].visible = value;
    return edited;
}

PlotChannelSettingsList appendChannelSettings(const PlotChannelSettingsList &list, int channelId)
{
    PlotChannelSettings entry;
    entry.channelID = KavoriId::Raw(channelId);
    PlotChannelSettingsList edited = list;
    edited.append(entry);
    return edited;
}

PlotChannelSettingsList removeChannelSettings(const PlotChannelSettingsList &list, int index)
{
    if (!validIndex(list, index))
        return list;
    PlotChannelSettingsList edited = list;
    edited.removeAt(index);
    return edited;
}

PlotChannelSettingsList moveChannelSettings(const PlotChannelSettingsList &list, int from, int to)
{
    if (!validIndex(list, from) || !validIndex(list, to) || from == to)
        return list;
    PlotChannelSettingsList edited = list;
    edited.move(from, to);
    return edited;
}

PlotChannelSettingsList setChannelSetting(const PlotChannelSettingsList &list, int index, const QString &name,
                                          const QVariant &value, bool *written)
{
    if (written)
        *written = false;
    if (!validIndex(list, index))
        return list;
    const QMetaObject &meta = PlotChannelSettings::staticMetaObject;
    const int propertyIndex = meta.indexOfProperty(name.toLocal8Bit().constData());
    if (propertyIndex < 0)
        return list;
    const QMetaProperty property = meta.property(propertyIndex);
    // Reporting success for a value that did not convert would tell the view its edit was kept.
    QVariant converted = value;
    if (converted.metaType() != property.metaType() && !converted.convert(property.metaType()))
        return list;
    PlotChannelSettingsList edited = list;
    if (!property.writeOnGadget(&edited[index], converted))
        return list;
    if (written)
        *written = true;
    return edited;
}

QVariant getChannelSetting(const PlotChannelSettingsList &list, int index, const QString &name)
{
    if (!validIndex(list, index))
        return {};
    const QMetaObject &meta = PlotChannelSettings::staticMetaObject;
    const int propertyIndex = meta.indexOfProperty(name.toLocal8Bit().constData());
    if (propertyIndex < 0)
        return {};
    return meta.property(propertyIndex).readOnGadget(&list[index]);
}

PlotChannelSettingsList setAllChannelsToFullFidelity(const PlotChannelSettingsList &list)
{
    const bool anyMissing = std::any_of(list.cbegin(), list.cend(),
                                        [](const PlotChannelSettings &s) { return !s.fullFidelity; });
    if (!anyMissing)
        return list;
    PlotChannelSettingsList edited = list;
    for (PlotChannelSettings &entry : edited)
        entry.fullFidelity = true;
    return edited;
}

PlotChannelSettingsList setColorPointCount(const PlotChannelSettingsList &list, int index, int count)
{
    if (!validIndex(list, index) || count < 0)
        return list;
    PlotChannelSettingsList edited = list;
    edited[index].colorPoints.resize(count);
    sortColorPoints(edited[index]);
    return edited;
}

PlotChannelSettingsList setColorPoint(const PlotChannelSettingsList &list, int index, int pointIndex, double value,
                                      const QString &color)
{
    if (!validIndex(list, index) || pointIndex < 0 || pointIndex >= list[index].colorPoints.size())
        return list;
    PlotChannelSettingsList edited = list;
    edited[index].colorPoints[pointIndex] = PlotColorPoint{value, color};
    sortColorPoints(edited[index]);
    return edited;
}

PlotChannelSettingsList setColorBands(const PlotChannelSettingsList &list, int index, const QVariantList &bands)
{
    if (!validIndex(list, index))
        return list;
    PlotColorPointList points;
    points.reserve(bands.size());
    for (const QVariant &band : bands) {
        const QVariantMap map = band.toMap();
        bool numeric = false;
        double value = map.value(QStringLiteral("value")).toDouble(&numeric);
        if (!numeric)
            value = 0.0;
        points.append(PlotColorPoint{value, map.value(QStringLiteral("color")).toString()});
    }
    PlotChannelSettingsList edited = list;
    edited[index].colorPoints = points;
    sortColorPoints(edited[index]);
    return edited;
}

PlotChannelSettingsList setRangeCount(const PlotChannelSettingsList &list, int index, int count)
{
    if (!validIndex(list, index) || count < 0)
        return list;
    PlotChannelSettingsList edited = list;
    edited[index].rangeCentres.resize(count);
    sortRangeCentres(edited[index]);
    return edited;
}

PlotChannelSettingsList setRangeValue(const PlotChannelSettingsList &list, int index, int rangeIndex, double value)
{
    if (!validIndex(list, index) || rangeIndex < 0 || rangeIndex >= list[index].rangeCentres.size())
        return list;
    PlotChannelSettingsList edited = list;
    edited[index].rangeCentres[rangeIndex].value = value;
    sortRangeCentres(edited[index]);
    return edited;
}

PlotChannelSettingsList fillRangeIncrement(const PlotChannelSettingsList &list, int index, double start, double end,
                                           double increment)
{
    if (!validIndex(list, index))
        return list;
    const double count = std::trunc((end - start) / increment + 1.0);
    // A division by zero or a NaN gives no count, nor does one beyond int.
    if (!(count >= kMinimumRangeFill && count <= kMaximumRangeFill))
        return list;
    PlotChannelSettingsList edited = list;
    fillVisibleCentres(edited[index], int(count), start, increment);
    return edited;
}

PlotChannelSettingsList fillRangeInterpolate(const PlotChannelSettingsList &list, int index, double start, double end,
                                             int values)
{
    if (!validIndex(list, index) || values < kMinimumRangeFill || values > kMaximumRangeFill)
        return list;
    PlotChannelSettingsList edited = list;
    fillVisibleCentres(edited[index], values, start, (end - start) / (values - 1));
    return edited;
}

} // namespace PlotChannelSettingsEdits

void registerPlotChannelSettingsTypes()
{
    qRegisterMetaType<PlotColorPoint>("PlotColorPoint");
    qRegisterMetaType<PlotRangeCenter>("PlotRangeCenter");
    qRegisterMetaType<PlotChannelSettings>("PlotChannelSettings");
    qRegisterMetaType<PlotColorPointList>("PlotColorPointList");
    qRegisterMetaType<RangeCentreList>("RangeCentreList");
    qRegisterMetaType<PlotChannelSettingsList>("PlotChannelSettingsList");
}

QJsonObject PlotChannelSettings::toJson() const
{
    QJsonArray points;
    for (const PlotColorPoint &point : colorPoints)
        points.append(QJsonObject{{QStringLiteral("value"), point.value}, {QStringLiteral("color"), point.color}});
    QJsonArray centres;
    for (const PlotRangeCenter &centre : rangeCentres)
        centres.append(centre.value);
    return QJsonObject{
        {QStringLiteral("channelID"), qint64(int32_t(channelID))},
        {QStringLiteral("scalingMode"), int(scalingMode)},
        {QStringLiteral("highlighted"), highlighted},
        {QStringLiteral("hidden"), hidden},
        {QStringLiteral("minMaxOverride"), minMaxOverride},
        {QStringLiteral("minOverride"), minOverride},
        {QStringLiteral("maxOverride"), maxOverride},
        {QStringLiteral("colorOverride"), colorOverride},
        {QStringLiteral("plotColor"), plotColor},
        {QStringLiteral("colorPoints"), points},
        {QStringLiteral("rangeMode"), rangeMode},
        {QStringLiteral("rangeCentres"), centres},
        {QStringLiteral("fullFidelity"), fullFidelity},
        {QStringLiteral("lapStatMode"), lapStatMode},
        {QStringLiteral("unitsId"), unitsId},
    };
}

void PlotChannelSettings::fromJson(const QJsonObject &object)
{
    using namespace JsonFields;
    // The id travels as its signed 32-bit form, so an id with the top bit set comes back whole.
    channelID = KavoriId::Raw(uint32_t(int32_t(readInt(object, "channelID", 0))));
    scalingMode = readEnum(object, "scalingMode", ScaleToFit);
    highlighted = readBool(object, "highlighted", false);
    hidden = readBool(object, "hidden", false);
    minMaxOverride = readBool(object, "minMaxOverride", false);
    minOverride = readDouble(object, "minOverride", 0.0);
    maxOverride = readDouble(object, "maxOverride", 1.0);
    colorOverride = readBool(object, "colorOverride", false);
    plotColor = readString(object, "plotColor");
    colorPoints.clear();
    for (const QJsonValue &value : object.value(QStringLiteral("colorPoints")).toArray()) {
        const QJsonObject point = value.toObject();
        colorPoints.append(PlotColorPoint{readDouble(point, "value", 0.0), readString(point, "color")});
    }
    rangeMode = readBool(object, "rangeMode", false);
    rangeCentres.clear();
    for (const QJsonValue &value : object.value(QStringLiteral("rangeCentres")).toArray())
        rangeCentres.append(PlotRangeCenter{value.isDouble() ? value.toDouble() : 0.0, true});
    fullFidelity = readBool(object, "fullFidelity", false);
    // The lap matrix's statistics, median to third quartile.
    lapStatMode = readChoice(object, "lapStatMode", 0, 0, 5);
    unitsId = readInt(object, "unitsId", 0);
}
