#pragma once

#include "kavoriid.h"

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>

// A colour stop of a scatter z channel, or a colour band of a lap-matrix column.
class PlotColorPoint
{
    Q_GADGET
    Q_PROPERTY(double value MEMBER value)
    Q_PROPERTY(QString color MEMBER color)

public:
    double value = 0.0;
    QString color;

    friend bool operator==(const PlotColorPoint &a, const PlotColorPoint &b)
    {
        return a.value == b.value && a.color == b.color;
    }
    friend bool operator!=(const PlotColorPoint &a, const PlotColorPoint &b) { return !(a == b); }
    friend bool operator<(const PlotColorPoint &a, const PlotColorPoint &b) { return a.value < b.value; }
};

// The centre of a range box of a scatter z channel; a centre that is not visible hides its box.
class PlotRangeCenter
{
    Q_GADGET
    Q_PROPERTY(double value MEMBER value)
    Q_PROPERTY(bool visible MEMBER visible)

public:
    double value = 0.0;
    bool visible = false;

    friend bool operator==(const PlotRangeCenter &a, const PlotRangeCenter &b)
    {
        return a.value == b.value && a.visible == b.visible;
    }
    friend bool operator!=(const PlotRangeCenter &a, const PlotRangeCenter &b) { return !(a == b); }
    friend bool operator<(const PlotRangeCenter &a, const PlotRangeCenter &b)
    {
        return a.value < b.value || (a.value == b.value && !a.visible && b.visible);
    }
};

using PlotColorPointList = QList<PlotColorPoint>;
using RangeCentreList = QList<PlotRangeCenter>;

// How one channel of a plot pane is drawn. Readable and writable by property name, which is how
// the views and the pane edit it.
class PlotChannelSettings
{
    Q_GADGET
    Q_PROPERTY(KavoriId::Raw channelID MEMBER channelID)
    Q_PROPERTY(ScalingMode scalingMode MEMBER scalingMode)
    Q_PROPERTY(bool highlighted MEMBER highlighted)
    Q_PROPERTY(bool hidden MEMBER hidden)
    Q_PROPERTY(bool minMaxOverride MEMBER minMaxOverride)
    Q_PROPERTY(double minOverride MEMBER minOverride)
    Q_PROPERTY(double maxOverride MEMBER maxOverride)
    Q_PROPERTY(bool colorOverride MEMBER colorOverride)
    Q_PROPERTY(QString plotColor MEMBER plotColor)
    Q_PROPERTY(PlotColorPointList colorPoints MEMBER colorPoints)
    Q_PROPERTY(bool rangeMode MEMBER rangeMode)
    Q_PROPERTY(RangeCentreList rangeCentres MEMBER rangeCentres)
    Q_PROPERTY(bool fullFidelity MEMBER fullFidelity)
    Q_PROPERTY(int lapStatMode MEMBER lapStatMode)
    Q_PROPERTY(int unitsId MEMBER unitsId)

public:
    enum ScalingMode {
        ScaleToFit = 0,
        ScaleToReferenceAxis = 1,
        ScaleFromDatabaseMinMax = 2,
    };
    Q_ENUM(ScalingMode)

    KavoriId::Raw channelID = 0;
    ScalingMode scalingMode = ScaleToFit;
    bool highlighted = false;
    bool hidden = false;
    bool minMaxOverride = false;
    double minOverride = 0.0;
    double maxOverride = 0.0;
    bool colorOverride = false;
    QString plotColor;
    PlotColorPointList colorPoints;
    bool rangeMode = false;
    RangeCentreList rangeCentres;
    bool fullFidelity = false;
    int lapStatMode = 0;
    int unitsId = 0;

    // The document form of a pane's channel entry: all fifteen keys; range centres as their values.
    QJsonObject toJson() const;
    // Fills this entry from a document object; missing keys or keys of another type take the
    // document defaults (maxOverride 1), and every centre read is visible.
    void fromJson(const QJsonObject &object);

    friend bool operator==(const PlotChannelSettings &a, const PlotChannelSettings &b)
    {
        return a.channelID == b.channelID && a.scalingMode == b.scalingMode && a.highlighted == b.highlighted
            && a.hidden == b.hidden && a.minMaxOverride == b.minMaxOverride && a.minOverride == b.minOverride
            && a.maxOverride == b.maxOverride && a.colorOverride == b.colorOverride && a.plotColor == b.plotColor
            && a.colorPoints == b.colorPoints && a.rangeMode == b.rangeMode && a.rangeCentres == b.rangeCentres
            && a.fullFidelity == b.fullFidelity && a.lapStatMode == b.lapStatMode && a.unitsId == b.unitsId;
    }
    friend bool operator!=(const PlotChannelSettings &a, const PlotChannelSettings &b) { return !(a == b); }
};

using PlotChannelSettingsList = QList<PlotChannelSettings>;

Q_DECLARE_METATYPE(PlotColorPoint)
Q_DECLARE_METATYPE(PlotRangeCenter)
Q_DECLARE_METATYPE(PlotChannelSettings)

// The edits a plot pane makes to its channel list. Each returns the edited list and leaves the
// given one alone; the pane stores the result and announces it when it differs. `plotType` is the
// pane's plot type (the numbers of the pane's PlotType).
namespace PlotChannelSettingsEdits {

enum PlotType {
    LinePlot = 0,
    ScatterPlot = 1,
    TrackMap = 2,
    SplitTimeView = 3,
    GaugeArea = 4,
    LapMatrix = 5,
    Histogram = 6,
};

PlotChannelSettingsList channelHighlightToggle(const PlotChannelSettingsList &list, int channelId);
PlotChannelSettingsList channelHiddenToggle(const PlotChannelSettingsList &list, int channelId);
PlotChannelSettingsList addChannel(const PlotChannelSettingsList &list, int channelId, int plotType);
PlotChannelSettingsList removeChannel(const PlotChannelSettingsList &list, int channelId);
// `newVisibility` receives the centre's new visibility, false when an index is out of range.
PlotChannelSettingsList rangeBoxToggle(const PlotChannelSettingsList &list, int channelIndex, int rangeIndex,
                                       bool *newVisibility);
PlotChannelSettingsList rangeBoxSet(const PlotChannelSettingsList &list, int channelIndex, int rangeIndex, bool value);
PlotChannelSettingsList appendChannelSettings(const PlotChannelSettingsList &list, int channelId);
PlotChannelSettingsList removeChannelSettings(const PlotChannelSettingsList &list, int index);
PlotChannelSettingsList moveChannelSettings(const PlotChannelSettingsList &list, int from, int to);
// `written` is false, and the list comes back unchanged, when the index or name does not match or
// the value does not convert to the property's type.
PlotChannelSettingsList setChannelSetting(const PlotChannelSettingsList &list, int index, const QString &name,
                                          const QVariant &value, bool *written);
QVariant getChannelSetting(const PlotChannelSettingsList &list, int index, const QString &name);
PlotChannelSettingsList setAllChannelsToFullFidelity(const PlotChannelSettingsList &list);
// A negative count is ignored.
PlotChannelSettingsList setColorPointCount(const PlotChannelSettingsList &list, int index, int count);
PlotChannelSettingsList setColorPoint(const PlotChannelSettingsList &list, int index, int pointIndex, double value,
                                      const QString &color);
PlotChannelSettingsList setColorBands(const PlotChannelSettingsList &list, int index, const QVariantList &bands);
// A negative count is ignored.
PlotChannelSettingsList setRangeCount(const PlotChannelSettingsList &list, int index, int count);
PlotChannelSettingsList setRangeValue(const PlotChannelSettingsList &list, int index, int rangeIndex, double value);
PlotChannelSettingsList fillRangeIncrement(const PlotChannelSettingsList &list, int index, double start, double end,
                                           double increment);
PlotChannelSettingsList fillRangeInterpolate(const PlotChannelSettingsList &list, int index, double start, double end,
                                             int values);

} // namespace PlotChannelSettingsEdits

// Registers the settings and their lists under their names; safe to call repeatedly.
void registerPlotChannelSettingsTypes();
