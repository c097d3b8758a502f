/*
 * Stores points in the order they are appended and copies them into the two value lists of a plot
 * series, ignoring the trace and channels asked for. The slots change the list and announce it
 * through updated; fillWindow reads it afresh on each call. The other overrides, apart from
 * availability, answer with zeros, empty strings or nothing.
 */
#include "staticplotpresenter.h"

StaticPlotPresenter::StaticPlotPresenter(QObject *parent) : PlotDataSource(parent) { }

void StaticPlotPresenter::fillSeries(DataIndex, KavoriId::Raw, PlotSeriesData &) { }

void StaticPlotPresenter::fillWindow(DataIndex, KavoriId::Raw, KavoriId::Raw, PlotSeriesData &out)
{
    const size_t count = size_t(m_seriesPoints.size());
    // Both lists get the same length, so entry k of each belongs to one point; with no points both
    // end up empty. Floats hold about seven digits: an x of 16777217 becomes 16777216.
    out.first.resize(count);
    out.second.resize(count);
    for (size_t k = 0; k < count; ++k) {
        const QPointF &point = m_seriesPoints.at(qsizetype(k));
        out.first[k] = float(point.x());
        out.second[k] = float(point.y());
    }
}

std::pair<double, double> StaticPlotPresenter::valueRange(DataIndex, KavoriId::Raw)
{
    return {0.0, 0.0};
}

double StaticPlotPresenter::getValueAtTime(DataIndex, KavoriId::Raw, TimestampMs)
{
    return 0;
}

double StaticPlotPresenter::getValueAtValue(DataIndex, KavoriId::Raw, KavoriId::Raw, double)
{
    return 0;
}

double StaticPlotPresenter::getCursorValue(DataIndex, KavoriId::Raw)
{
    return 0;
}

PlotDataSource::Availability StaticPlotPresenter::availability()
{
    Availability flags{};
    flags[INDEX_REALTIME_FIXED_WINDOW] = true;
    return flags;
}

std::optional<PlotDataSource::ColorPair> StaticPlotPresenter::colorOverride(DataIndex)
{
    return std::nullopt;
}

void StaticPlotPresenter::setCursorFromTimeValue(DataIndex, double) { }

void StaticPlotPresenter::setCursorFromValue(DataIndex, KavoriId::Raw, double) { }

void StaticPlotPresenter::offsetCursorLogPosition(DataIndex, KavoriId::Raw, int) { }

QString StaticPlotPresenter::channelName(KavoriId::Raw)
{
    return {};
}

QString StaticPlotPresenter::channelUnits(KavoriId::Raw)
{
    return {};
}

int StaticPlotPresenter::decPlaces(KavoriId::Raw)
{
    return 0;
}

void StaticPlotPresenter::clearSeries()
{
    // clear() would release the storage; the list is refilled right away as a rule.
    m_seriesPoints.remove(0, m_seriesPoints.size());
    emit updated(ReferenceChanged);
}

void StaticPlotPresenter::appendToSeries(double xVal, double yVal)
{
    m_seriesPoints.append(QPointF(xVal, yVal));
    // Each point raises its own signal: a clear followed by three points gives four.
    emit updated(ReferenceChanged);
}
