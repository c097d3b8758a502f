/*
 * Builds resource paths for shader files, registering the resources once even when several threads
 * call together.
 */
#include "plotshaders.h"

#include <QtGlobal>

#include <mutex>

// Kept outside any namespace, as Q_INIT_RESOURCE requires.
static void registerPlotShaders()
{
    Q_INIT_RESOURCE(plotshaders);
}

QString plotShaderPath(const char *fileName)
{
    static std::once_flag registered;
    std::call_once(registered, registerPlotShaders);
    return QStringLiteral(":/pellaris/shaders/") + QLatin1String(fileName);
}
