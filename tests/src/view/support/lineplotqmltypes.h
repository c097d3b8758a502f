#pragma once

// The line plot's items under the names its QML document uses, as start-up registers them.

#include "lineplot.h"
#include "lineplotaxes.h"
#include "lineplotcursorpane.h"
#include "lineplotevents.h"
#include "lineplotinputhandler.h"
#include "lineplotlines.h"

#include <QQmlEngine>

inline void registerLinePlotQmlTypes()
{
    qmlRegisterType<LinePlot>("Kavori", 1, 0, "LinePlotCpp");
    qmlRegisterType<LinePlotLines>("Kavori", 1, 0, "LinePlotLinesCpp");
    qmlRegisterType<LinePlotAxes>("Kavori", 1, 0, "LinePlotAxesCpp");
    qmlRegisterType<LinePlotCursorPane>("Kavori", 1, 0, "LinePlotCursorPaneCpp");
    qmlRegisterType<LinePlotEvents>("Kavori", 1, 0, "LinePlotEvents");
    qmlRegisterType<LinePlotInputHandler>("Kavori", 1, 0, "LinePlotInputHandlerCpp");
}
