/*
 * Makes the picker's C++ types available to QML under one module name. Three are ordinary types
 * that QML instantiates itself, while the history comes from a callback that hands out the
 * existing process-wide object. Registering does not create the history.
 */
#include "colorpickertypes.h"

#include "colorhistorymodel.h"
#include "colorpickerbackend.h"
#include "colorwheel.h"
#include "textfielddoublevalidator.h"

#include <QJSEngine>
#include <QQmlEngine>

void registerColorPickerTypes()
{
    const char *uri = "ColorPicker";
    qmlRegisterType<ColorPickerBackend>(uri, 1, 0, "ColorPickerBackend");
    qmlRegisterType<ColorWheel>(uri, 1, 0, "ColorWheel");
    qmlRegisterType<TextFieldDoubleValidator>(uri, 1, 0, "TextFieldDoubleValidator");
    qmlRegisterSingletonType<ColorHistoryModel>(uri, 1, 0, "ColorHistoryModel",
                                                [](QQmlEngine *, QJSEngine *) -> QObject * {
                                                    // Every engine shares the one history; none may delete it.
                                                    ColorHistoryModel *history = ColorHistoryModel::instance();
                                                    // An engine otherwise owns the object a singleton
                                                    // callback returns, and would delete this static one
                                                    // on shutdown.
                                                    QJSEngine::setObjectOwnership(history, QJSEngine::CppOwnership);
                                                    return history;
                                                });
}
