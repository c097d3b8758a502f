#include "plotdatasource.h"

PlotDataSource::PlotDataSource(QObject *parent) : QObject(parent) { }

std::optional<PlotDataSource::ColorPair> PlotDataSource::colorOverride(DataIndex)
{
    return std::nullopt;
}

int PlotDataSource::firstAvailableIndex()
{
    const Availability flags = availability();
    for (int i = 0; i < INDEX_COUNT - 1; ++i) {
        if (flags[size_t(i)])
            return i;
    }
    return INDEX_UNKNOWN;
}

bool PlotDataSource::setCursorTimeMs(double time)
{
    if (m_cursorTimeMs == time)
        return false;
    m_cursorTimeMs = time;
    emit cursorTimeMsChanged(time);
    return true;
}
