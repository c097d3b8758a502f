#pragma once

// A whole-program test's own home: the program's folders (data, settings, cache, its runtime
// folder for the single-instance server) under `path`, and the names its settings are kept
// under. Called from initMain, before the application object exists.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

inline void setProgramHome(const QString &path)
{
    const QDir home(path);
    qputenv("HOME", path.toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath("cache").toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.filePath("run").toUtf8());
    home.mkpath("run");
    QFile::setPermissions(home.filePath("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                    | QFileDevice::ExeOwner);
    QCoreApplication::setOrganizationName(QStringLiteral("Kavori"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("kavori.com"));
    QCoreApplication::setApplicationName(QStringLiteral("Pellaris"));
}
