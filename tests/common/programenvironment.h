#pragma once

// The environment a test process gives the whole program before the application object exists:
// the display's graphics pipeline when there is a display, a home folder of its own for the data,
// settings, cache and runtime folders, the program's names, and the log readers.

#include "logformatloaders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

inline void setUpProgramEnvironment(const QString &home)
{
    // Under a display the plots are drawn by the graphics pipeline as in the program; without one
    // the tests skip.
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QSG_RHI_BACKEND", "opengl");
    const QDir dir(home);
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
    qputenv("XDG_CACHE_HOME", dir.filePath("cache").toUtf8());
    qputenv("XDG_RUNTIME_DIR", dir.filePath("run").toUtf8());
    dir.mkpath("run");
    QFile::setPermissions(dir.filePath("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCoreApplication::setOrganizationName(QStringLiteral("Kavori"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("kavori.com"));
    QCoreApplication::setApplicationName(QStringLiteral("Pellaris"));
    installLogReaders();
}
