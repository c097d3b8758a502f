#pragma once

// A channel manager over the small test channel database, with the units the plot tests convert
// into: °F (1.8 × °C + 32), a made-up "neg" whose factor is negative (−2 × °C) and mph beside km/h.

#include "channelmanager.h"
#include "src/service/support/channelsfixture.h"

#include <QTemporaryDir>

#include <memory>

namespace PlotUnits {

constexpr quint32 temperature = ChannelsFixture::cylinderTemp1; // °C
constexpr int fahrenheit = ChannelsFixture::fahrenheit;
constexpr int negated = 9;
constexpr int kmh = 10;
constexpr int mph = 11;

inline const char *extraScript = R"sql(
INSERT INTO units VALUES (9, 'neg'), (10, 'km/h'), (11, 'mph');
INSERT INTO unit_conversions_all VALUES (1, 9, 0, -2, 0, 0), (10, 11, 0, 0.621371, 0, 0)
)sql";

// Null when the database cannot be written.
inline std::unique_ptr<ChannelManager> makeManager(const QTemporaryDir &folder)
{
    const QString channels = folder.filePath(QStringLiteral("channels.db"));
    if (!ChannelsFixture::write(channels))
        return nullptr;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plot-units"));
        db.setDatabaseName(channels);
        const bool ok = db.open() && ChannelsFixture::runScript(db, QString::fromUtf8(extraScript));
        db.close();
        if (!ok)
            return nullptr;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("plot-units"));
    auto manager = std::make_unique<ChannelManager>(QStringLiteral("display_"));
    manager->setChannelsDatabaseFilePath(channels);
    manager->setPreferencesDatabaseFilePath(folder.filePath(QStringLiteral("channels-prefs.db")));
    manager->loadFixedChannelsFromDatabaseFile();
    return manager;
}

} // namespace PlotUnits
