/*
 * Holds the settings of a histogram as separate properties and converts the whole set to and from
 * a JSON object. Each setter passes its member and change signal to the same helper and returns
 * the helper's result. The resets and fromJson go through these setters rather than writing the
 * members, so that listeners hear of the new values. There is no signal for the set as a whole: a
 * handler may run while later settings still have their old values.
 */
#include "histogramsettings.h"

#include "jsonfields.h"
#include "propertysetter.h"

#include <QJsonValue>

HistogramSettings::HistogramSettings(QObject *parent) : QObject(parent) { }

bool HistogramSettings::set_binMax(double binMax)
{
    return assignAndNotify(this, m_binMax, binMax, &HistogramSettings::binMaxChanged);
}

bool HistogramSettings::set_binWidth(double binWidth)
{
    return assignAndNotify(this, m_binWidth, binWidth, &HistogramSettings::binWidthChanged);
}

bool HistogramSettings::set_binLabelMode(int binLabelMode)
{
    return assignAndNotify(this, m_binLabelMode, binLabelMode, &HistogramSettings::binLabelModeChanged);
}

bool HistogramSettings::set_labelEveryBins(int labelEveryBins)
{
    return assignAndNotify(this, m_labelEveryBins, labelEveryBins, &HistogramSettings::labelEveryBinsChanged);
}

// Switching the gating leaves the gating channel id as it is, so the same channel applies when it
// is switched on again.
bool HistogramSettings::set_gatingEnabled(bool gatingEnabled)
{
    return assignAndNotify(this, m_gatingEnabled, gatingEnabled, &HistogramSettings::gatingEnabledChanged);
}

bool HistogramSettings::set_gatingChannelId(int gatingChannelId)
{
    return assignAndNotify(this, m_gatingChannelId, gatingChannelId, &HistogramSettings::gatingChannelIdChanged);
}

bool HistogramSettings::set_hiLoBoundary(double hiLoBoundary)
{
    return assignAndNotify(this, m_hiLoBoundary, hiLoBoundary, &HistogramSettings::hiLoBoundaryChanged);
}

bool HistogramSettings::set_bumpPositive(bool bumpPositive)
{
    return assignAndNotify(this, m_bumpPositive, bumpPositive, &HistogramSettings::bumpPositiveChanged);
}

// The fixed scale in m_yScale is kept while automatic scaling is on, and both are stored, so the
// number is still there when automatic scaling is turned off.
bool HistogramSettings::set_yAutoScale(bool yAutoScale)
{
    return assignAndNotify(this, m_yAutoScale, yAutoScale, &HistogramSettings::yAutoScaleChanged);
}

bool HistogramSettings::set_yScale(double yScale)
{
    return assignAndNotify(this, m_yScale, yScale, &HistogramSettings::yScaleChanged);
}

bool HistogramSettings::set_overlaysAffectScale(bool overlaysAffectScale)
{
    return assignAndNotify(this, m_overlaysAffectScale, overlaysAffectScale,
                           &HistogramSettings::overlaysAffectScaleChanged);
}

bool HistogramSettings::set_drawStyle(int drawStyle)
{
    return assignAndNotify(this, m_drawStyle, drawStyle, &HistogramSettings::drawStyleChanged);
}

bool HistogramSettings::set_tileMode(int tileMode)
{
    return assignAndNotify(this, m_tileMode, tileMode, &HistogramSettings::tileModeChanged);
}

// As with the y scale, the automatic choice and the column count are independent: this setter does
// not touch m_tileColumns.
bool HistogramSettings::set_tileColumnsAuto(bool tileColumnsAuto)
{
    return assignAndNotify(this, m_tileColumnsAuto, tileColumnsAuto, &HistogramSettings::tileColumnsAutoChanged);
}

bool HistogramSettings::set_tileColumns(int tileColumns)
{
    return assignAndNotify(this, m_tileColumns, tileColumns, &HistogramSettings::tileColumnsChanged);
}

bool HistogramSettings::set_showOverlays(bool showOverlays)
{
    return assignAndNotify(this, m_showOverlays, showOverlays, &HistogramSettings::showOverlaysChanged);
}

bool HistogramSettings::set_showLegend(bool showLegend)
{
    return assignAndNotify(this, m_showLegend, showLegend, &HistogramSettings::showLegendChanged);
}

// Hiding the caption does not clear its text, which is still written by toJson.
bool HistogramSettings::set_showCaption(bool showCaption)
{
    return assignAndNotify(this, m_showCaption, showCaption, &HistogramSettings::showCaptionChanged);
}

bool HistogramSettings::set_caption(const QString &caption)
{
    return assignAndNotify(this, m_caption, caption, &HistogramSettings::captionChanged);
}

// Restores only the bin range, to a maximum of 100 in steps of 5, which is 20 widths. The label
// mode and label spacing keep their values. The maximum is set first, so a handler of its signal
// can still see the old width.
void HistogramSettings::resetBinDefaults()
{
    set_binMax(100.0);
    set_binWidth(5.0);
}

// Resets the boundary and its direction together and leaves the bins and the gating alone.
void HistogramSettings::resetHiLoDefaults()
{
    set_hiLoBoundary(10.0);
    set_bumpPositive(true);
}

// Writes each setting whether or not it has its default value, so a complete object replaces the
// whole state when it is read back. The keys are repeated in fromJson and must stay the same in
// both: a key renamed in one place only would be skipped on reading.
QJsonObject HistogramSettings::toJson() const
{
    QJsonObject object;
    object.insert(QLatin1String("binMax"), m_binMax);
    object.insert(QLatin1String("binWidth"), m_binWidth);
    object.insert(QLatin1String("binLabelMode"), m_binLabelMode);
    object.insert(QLatin1String("labelEveryBins"), m_labelEveryBins);
    object.insert(QLatin1String("gatingEnabled"), m_gatingEnabled);
    object.insert(QLatin1String("gatingChannelId"), m_gatingChannelId);
    object.insert(QLatin1String("hiLoBoundary"), m_hiLoBoundary);
    object.insert(QLatin1String("bumpPositive"), m_bumpPositive);
    object.insert(QLatin1String("yAutoScale"), m_yAutoScale);
    object.insert(QLatin1String("yScale"), m_yScale);
    object.insert(QLatin1String("overlaysAffectScale"), m_overlaysAffectScale);
    object.insert(QLatin1String("drawStyle"), m_drawStyle);
    object.insert(QLatin1String("tileMode"), m_tileMode);
    object.insert(QLatin1String("tileColumnsAuto"), m_tileColumnsAuto);
    object.insert(QLatin1String("tileColumns"), m_tileColumns);
    object.insert(QLatin1String("showOverlays"), m_showOverlays);
    object.insert(QLatin1String("showLegend"), m_showLegend);
    object.insert(QLatin1String("showCaption"), m_showCaption);
    // An empty caption is written too. Reading it back then clears an earlier caption, which a
    // missing key would leave in place.
    object.insert(QLatin1String("caption"), m_caption);
    return object;
}

// Applies the object on top of the current settings instead of starting from defaults. An object
// holding only binWidth 2 changes the width and leaves binMax and the rest as they were.
void HistogramSettings::fromJson(const QJsonObject &object)
{
    using namespace JsonFields;
    // An empty object, such as one from settings that were never stored, changes nothing.
    if (object.isEmpty())
        return;
    // A key missing or of another type keeps the current value.
    set_binMax(readDouble(object, "binMax", m_binMax));
    set_binWidth(readDouble(object, "binWidth", m_binWidth));
    // The member is a plain int, so the cast gives the reader both the enum type and the current
    // value to fall back on. The draw style and the tile mode below are read the same way.
    set_binLabelMode(readEnum(object, "binLabelMode", BinLabelMode(m_binLabelMode)));
    set_labelEveryBins(readInt(object, "labelEveryBins", m_labelEveryBins));
    set_gatingEnabled(readBool(object, "gatingEnabled", m_gatingEnabled));
    set_gatingChannelId(readInt(object, "gatingChannelId", m_gatingChannelId));
    set_hiLoBoundary(readDouble(object, "hiLoBoundary", m_hiLoBoundary));
    set_bumpPositive(readBool(object, "bumpPositive", m_bumpPositive));
    set_yAutoScale(readBool(object, "yAutoScale", m_yAutoScale));
    set_yScale(readDouble(object, "yScale", m_yScale));
    set_overlaysAffectScale(readBool(object, "overlaysAffectScale", m_overlaysAffectScale));
    set_drawStyle(readEnum(object, "drawStyle", DrawStyle(m_drawStyle)));
    set_tileMode(readEnum(object, "tileMode", TileMode(m_tileMode)));
    set_tileColumnsAuto(readBool(object, "tileColumnsAuto", m_tileColumnsAuto));
    set_tileColumns(readInt(object, "tileColumns", m_tileColumns));
    set_showOverlays(readBool(object, "showOverlays", m_showOverlays));
    set_showLegend(readBool(object, "showLegend", m_showLegend));
    set_showCaption(readBool(object, "showCaption", m_showCaption));
    // A caption that is not a string reads as empty.
    if (object.contains(QLatin1String("caption")))
        set_caption(object.value(QLatin1String("caption")).toString());
}
