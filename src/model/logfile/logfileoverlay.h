#pragma once

// What the user changed about one log without touching the log: notes, per-channel linear
// corrections with a display name, and constant overrides. Kept in a YAML sidecar beside the
// log (".kly"; an older ".kloy" is read when no ".kly" exists). A value type: copies share
// storage and detach on write.

#include "kavoriid.h"

#include <QHash>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

class LogFileOverlay
{
public:
    struct ChannelOverlay
    {
        double scale = 1.0;
        double offset = 0.0;
        QString name;
        QVariantMap extra; // the entry's other keys, kept for the next save

        // No correction and nothing else to keep; the name plays no part.
        bool isIdentity() const;
    };

    struct ConstantOverride
    {
        double value = 0.0;
        QString name;
    };

    QString logPath;
    QString overlayPath;
    QString legacyOverlayPath;
    QString notes;
    QHash<KavoriId, ChannelOverlay> channels;
    QHash<KavoriId, ConstantOverride> constants;

    // Clears, derives the sidecar paths from the log path and reads the current sidecar, or the
    // legacy one when only that exists. No sidecar is no error.
    bool openForLog(const QString &logPath, QString *error = nullptr);
    // Adds what the file holds; called by openForLog.
    bool loadLogFileOverlay(const QString &filePath, QString *error = nullptr);
    // Writes the current sidecar whole (an empty overlay removes the sidecars instead) and then
    // drops the legacy one. A sidecar that could not be read is first kept as "<name>.bad".
    // `error` names the file, for the log; `reason` is why alone, for a notice that names the file.
    bool saveLogFileOverlay(QString *error = nullptr, QString *reason = nullptr);
    void clear();

    ChannelOverlay channelOverlay(KavoriId id) const;
    void setChannelOverlay(KavoriId id, const ChannelOverlay &entry);
    void setChannelScale(KavoriId id, double scale);
    void setChannelOffset(KavoriId id, double offset);
    void clearChannelOverlay(KavoriId id);
    bool hasChannelModifications() const;

    // An empty name keeps the name already stored for the id.
    void setConstantOverride(KavoriId id, double value, const QString &name);
    double constantOverride(KavoriId id, double defaultValue) const;
    bool hasConstantOverride(KavoriId id) const;
    void clearConstantOverride(KavoriId id);
    void clearAllConstantOverrides();

    void applyChannelNames(const QHash<KavoriId, QString> &names);

    static QString overlayPathForLog(const QString &logPath);
    static QString legacyOverlayPathForLog(const QString &logPath);
    // Accepts a trimmed unsigned decimal number from 1 to 4294967295.
    static bool parseOverlayChannelKey(const QString &key, KavoriId *id);
    static QVariantMap channelOverlayToVariantMap(const ChannelOverlay &entry);
    static QVariantMap constantOverrideToVariantMap(const ConstantOverride &entry);

private:
    bool keepUnreadableSidecar(QString *error, QString *reason);

    // The sidecar that failed to read, until a save has moved it aside.
    QString m_unreadablePath;
};

Q_DECLARE_METATYPE(LogFileOverlay)
Q_DECLARE_METATYPE(const LogFileOverlay *)
