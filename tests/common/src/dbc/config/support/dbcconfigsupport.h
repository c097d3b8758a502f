/*
 * Builds a channel database in a temporary folder, adds the legacy row to it and loads a
 * ChannelManager from the result. The row goes in before the manager exists, so loading sees it.
 * Callers test manager() for null before use, then move file contents and paths through the free
 * helpers.
 */
#pragma once

// The channel manager the DBC import and export meet in the program, over the shared channel
// fixture, and small file helpers. The fixture gains one legacy number, 1234, for engineSpeed.

#include "channelmanager.h"
#include "src/service/support/channelsfixture.h"

#include <QByteArray>
#include <QFile>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace DbcConfigSupport {

constexpr quint32 legacyEngineSpeed = 1234;

class Channels
{
public:
    Channels()
    {
        // Switches QStandardPaths to its test locations for the whole process; the destructor does
        // not switch it back.
        QStandardPaths::setTestModeEnabled(true);
        const QString channels = m_dir.filePath(QStringLiteral("channels.db"));
        if (!ChannelsFixture::write(channels) || !addLegacyNumber(channels))
            return;
        m_manager = std::make_unique<ChannelManager>(QStringLiteral("display_"));
        m_manager->setChannelsDatabaseFilePath(channels);
        m_manager->setPreferencesDatabaseFilePath(m_dir.filePath(QStringLiteral("channels-prefs.db")));
        m_manager->loadFixedChannelsFromDatabaseFile();
    }
    ~Channels()
    {
        // The manager goes first, then the database connection, and m_dir deletes the files only
        // after this body ends.
        m_manager.reset();
        ChannelManager::closeChannelDatabase();
    }
    Channels(const Channels &) = delete;
    Channels &operator=(const Channels &) = delete;

    // Null when the fixture could not be written or loaded.
    ChannelManager *manager() const { return m_manager && m_manager->ready() ? m_manager.get() : nullptr; }

private:
    static bool addLegacyNumber(const QString &path)
    {
        const QString connection = QStringLiteral("dbc-fixture-legacy");
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(path);
            ok = db.open()
                && ChannelsFixture::runScript(
                     db,
                     QStringLiteral("INSERT INTO legacy_id_upgrade VALUES (%1, 1932, 0);\n").arg(legacyEngineSpeed));
            db.close();
        }
        // The inner block has destroyed its QSqlDatabase by now; Qt warns that a connection is
        // still in use if a handle outlives this call.
        QSqlDatabase::removeDatabase(connection);
        return ok;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<ChannelManager> m_manager;
};

// Replaces an existing file. A short write counts as failure, while empty bytes succeed, as 0 ==
// 0.
inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An unreadable file and an empty one both give an empty array.
inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QString fileUrl(const QString &path)
{
    return QUrl::fromLocalFile(path).toString();
}

} // namespace DbcConfigSupport
