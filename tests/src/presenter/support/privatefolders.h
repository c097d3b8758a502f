#pragma once

// A private home, configuration and data folder per test function, so the application data
// folder, the page folder and the settings store are the test's own, and a shipped-data folder
// that the test fills as it needs.

#include "datafolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class PrivateFolders
{
public:
    static void nameApplication(const char *name)
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Kavori"));
        QCoreApplication::setApplicationName(QString::fromLatin1(name));
    }

    PrivateFolders()
    {
        qputenv("HOME", m_root.path().toUtf8());
        // The settings store finds its folder once per process, so the configuration folder is
        // one for the whole test run, emptied for each test.
        qputenv("XDG_CONFIG_HOME", configFolder().toUtf8());
        qputenv("XDG_DATA_HOME", (m_root.path() + "/.local/share").toUtf8());
        QSettings().clear();
        QDir().mkpath(shipped());
        setShippedDataFolder(shipped());
    }
    ~PrivateFolders() { setShippedDataFolder(QString()); }

    bool isValid() const
    {
        return m_root.isValid() && applicationDataFolder().startsWith(m_root.path())
            && QSettings().fileName().startsWith(configFolder());
    }
    QString root() const { return m_root.path(); }
    QString shipped() const { return m_root.path() + QStringLiteral("/shipped"); }
    QString appData() const { return applicationDataFolder(); }
    QString pages() const { return applicationDataFolder() + QStringLiteral("/pages"); }

    static bool writeJson(const QString &path, const QJsonObject &object)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(object).toJson()) > 0;
    }
    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QJsonObject readJson(const QString &path) { return QJsonDocument::fromJson(readAll(path)).object(); }

private:
    static QString configFolder()
    {
        static QTemporaryDir folder;
        return folder.path();
    }

    QTemporaryDir m_root;
};
