#pragma once

#include "plotdatasource.h"

#include <QList>
#include <QPointF>

// A data source of one fixed list of (x, y) points, offered as the real-time window of every
// trace whatever the channels; it keeps no channel data, cursor or references.
class StaticPlotPresenter : public PlotDataSource
{
    Q_OBJECT

public:
    explicit StaticPlotPresenter(QObject *parent = nullptr);

    void fillSeries(DataIndex index, KavoriId::Raw id, PlotSeriesData &out) override;
    void fillWindow(DataIndex index, KavoriId::Raw firstId, KavoriId::Raw secondId, PlotSeriesData &out) override;
    std::pair<double, double> valueRange(DataIndex index, KavoriId::Raw id) override;
    double getValueAtTime(DataIndex index, KavoriId::Raw id, TimestampMs time) override;
    double getValueAtValue(DataIndex index, KavoriId::Raw id, KavoriId::Raw valueId, double value) override;
    double getCursorValue(DataIndex index, KavoriId::Raw id) override;
    Availability availability() override;
    std::optional<ColorPair> colorOverride(DataIndex index) override;
    void setCursorFromTimeValue(DataIndex index, double time) override;
    void setCursorFromValue(DataIndex index, KavoriId::Raw id, double value) override;
    void offsetCursorLogPosition(DataIndex index, KavoriId::Raw id, int offset) override;
    QString channelName(KavoriId::Raw id) override;
    QString channelUnits(KavoriId::Raw id) override;
    int decPlaces(KavoriId::Raw id) override;

public slots:
    void clearSeries();
    void appendToSeries(double xVal, double yVal);

private:
    QList<QPointF> m_seriesPoints;
};
