#include "lineplotdrawing.h"

void registerPlotDrawingTypes()
{
    qRegisterMetaType<LinePlotDrawing::RaceMilestonUIElement>("LinePlotDrawing::RaceMilestonUIElement");
    // Qt normalises "QVector<...>" to "QList<...>"; both spellings reach the one list type.
    qRegisterMetaType<QList<LinePlotDrawing::RaceMilestonUIElement>>("QVector<LinePlotDrawing::RaceMilestonUIElement>");
    qRegisterMetaType<LinePlotDrawing::PlotDrawingInformation>("PlotDrawingInformation");
    qRegisterMetaType<ChannelIDToStatistics>("ChannelIDToStatistics");
}
