/*
 * Supplies what data sources share: no colour override by default, and a search over the
 * availability flags a subclass reports.
 */
#include "plotdatasource.h"

#include "propertysetter.h"

PlotDataSource::PlotDataSource(QObject *parent) : QObject(parent) { }

std::optional<PlotDataSource::ColorPair> PlotDataSource::colorOverride(DataIndex)
{
    return std::nullopt;
}

int PlotDataSource::firstAvailableIndex()
{
    const Availability flags = availability();
    // Stops before slot 16, INDEX_UNKNOWN, which is itself the answer for no data.
    for (int i = 0; i < INDEX_COUNT - 1; ++i) {
        if (flags[size_t(i)])
            return i;
    }
    return INDEX_UNKNOWN;
}

bool PlotDataSource::setCursorTimeMs(double time)
{
    return assignAndNotify(this, m_cursorTimeMs, time, &PlotDataSource::cursorTimeMsChanged);
}
