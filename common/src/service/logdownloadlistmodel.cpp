/*
 * Parses the JSON list of logs and presents logs to a view, one row each, with the state of their
 * downloads. setLogs replaces all rows; the other setters find a row by log name or download id,
 * change it and announce just the roles they touched, and ignore a name or id they do not find.
 * Prefix, start time and duration are not stored: data derives them from the log's name on each
 * request.
 */
#include "logdownloadlistmodel.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

namespace {

const QRegularExpression &logNamePattern()
{
    // The prefix may itself contain hyphens: a name starting "a-b-95s-" before the time stamp
    // gives the prefix "a-b" and 95 seconds. Being static, the pattern is built once.
    static const QRegularExpression pattern(QStringLiteral("^(.+)-(\\d+)s-(\\d{8}-\\d{6})\\.klo$"));
    return pattern;
}

QString ordinalSuffix(int day)
{
    // 11, 12 and 13 take "th" although they end in 1, 2 and 3; 21 goes on to the switch and gets
    // "st".
    if (day % 100 >= 11 && day % 100 <= 13)
        return QStringLiteral("th");
    switch (day % 10) {
    case 1: return QStringLiteral("st");
    case 2: return QStringLiteral("nd");
    case 3: return QStringLiteral("rd");
    default: return QStringLiteral("th");
    }
}

// The unit writes its start time in UTC; the tuner reads it in the computer's own zone.
QDateTime localStart(const QString &stamp)
{
    QDateTime utc = QDateTime::fromString(stamp, QStringLiteral("yyyyMMdd-HHmmss"));
    // The name pattern checks only for digits, so a stamp with month 13 gets this far and is
    // turned down here.
    if (!utc.isValid())
        return {};
    // This relabels the same clock reading as UTC, and only the next step shifts it: 14:05 becomes
    // 16:05 in a zone two hours ahead. Without it the stamp would count as local time already.
    utc.setTimeZone(QTimeZone::utc());
    return utc.toLocalTime();
}

} // namespace

std::optional<LogDownloadListing> readLogDownloadListing(const QByteArray &body, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = parseError.errorString();
        return std::nullopt;
    }
    LogDownloadListing listing;
    if (!document.isObject())
        return listing;
    const QJsonObject root = document.object();
    // In an object, a missing field reads as 0, not as absent. Going through QVariant keeps sizes
    // beyond 32 bits and also accepts a number written as a string.
    listing.bytesUsed = root.value(QLatin1String("bytesUsed")).toVariant().toLongLong();
    listing.bytesTotal = root.value(QLatin1String("bytesTotal")).toVariant().toLongLong();
    const QJsonArray fileInfo = root.value(QLatin1String("fileInfo")).toArray();
    for (const QJsonValue &element : fileInfo) {
        if (!element.isObject())
            continue;
        const QJsonObject info = element.toObject();
        LogDownloadItem item;
        item.name = info.value(QLatin1String("name")).toString();
        item.size = info.value(QLatin1String("size")).toVariant().toLongLong();
        item.xxhash = info.value(QLatin1String("xxhash")).toString();
        listing.logs.append(item);
    }
    return listing;
}

int LogDownloadListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a row has no children.
    return parent.isValid() ? 0 : int(m_logs.size());
}

QVariant LogDownloadListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_logs.size() || index.column() != 0)
        return {};
    const LogDownloadItem &item = m_logs.at(index.row());
    switch (role) {
    case NameRole: return item.name;
    case SizeRole: return item.size;
    case SyncStatusRole: return item.syncStatus;
    case DownloadIdRole: return item.downloadId;
    case ProgressRole: return item.progress;
    case ReceivedRole: return item.received;
    case TotalRole: return item.total;
    // These roles need the name taken apart and go on below; the others are answered or refused
    // before the pattern is run.
    case ExtraLogInfoAvailableRole:
    case LogPrefixRole:
    case LogTimeRole:
    case LogDateRole:
    case LogDurationRole: break;
    default: return {};
    }

    const QRegularExpressionMatch match = logNamePattern().match(item.name);
    const bool matched = match.hasMatch();
    switch (role) {
    case ExtraLogInfoAvailableRole: return matched;
    case LogPrefixRole: return matched ? match.captured(1) : QString();
    case LogDurationRole: {
        if (!matched)
            return 0;
        bool ok = false;
        const int seconds = match.captured(2).toInt(&ok);
        // A digit run too long for an int fails to convert and gives 0, the same as a name that
        // does not match.
        return ok ? seconds : 0;
    }
    default: break;
    }
    // Only the time and date roles get here. A name without a usable stamp gives them an empty
    // string.
    const QDateTime start = matched ? localStart(match.captured(3)) : QDateTime();
    if (!start.isValid())
        return QString();
    // The locale is fixed because the ordinal suffixes are English; day and month names must not
    // follow the system language.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    if (role == LogTimeRole)
        return english.toString(start, QStringLiteral("h:mmAP"));
    // The suffix stands in quotes so that its letters are not read as format codes, such as the h
    // of "th" as an hour. For day 22 the middle part becomes d'nd' and prints 22nd.
    const QString format = QStringLiteral("ddd d'%1' MMMM yyyy").arg(ordinalSuffix(start.date().day()));
    return english.toString(start, format);
}

QHash<int, QByteArray> LogDownloadListModel::roleNames() const
{
    return {
        {NameRole, "name"},
        {SizeRole, "size"},
        {SyncStatusRole, "syncStatus"},
        {ExtraLogInfoAvailableRole, "extraLogInfoAvailable"},
        {LogPrefixRole, "logPrefix"},
        {LogTimeRole, "logTime"},
        {LogDateRole, "logDate"},
        {LogDurationRole, "logDuration"},
        {DownloadIdRole, "downloadId"},
        {ProgressRole, "progress"},
        {ReceivedRole, "received"},
        {TotalRole, "total"},
    };
}

void LogDownloadListModel::setLogs(QList<LogDownloadItem> logs)
{
    // Nothing is carried over from the old rows: sync states and download ids are those of the
    // incoming items, so a caller that wants to keep them must fill them in first.
    beginResetModel();
    m_logs.swap(logs);
    endResetModel();
}

void LogDownloadListModel::markDownloadStarted(const QString &logName, const QString &downloadId)
{
    const int row = rowOfName(logName);
    if (row < 0)
        return;
    LogDownloadItem &item = m_logs[row];
    item.downloadId = downloadId;
    // Cleared so that a repeated download does not start out showing the figures of the last one.
    item.received = 0;
    item.total = 0;
    item.progress = 0.0;
    announce(row, {DownloadIdRole, ProgressRole, ReceivedRole, TotalRole});
}

void LogDownloadListModel::updateDownloadProgress(const QString &downloadId, qint64 received, qint64 total)
{
    // A report that arrives after clearDownload finds no row and is dropped.
    const int row = rowOfDownload(downloadId);
    if (row < 0)
        return;
    LogDownloadItem &item = m_logs[row];
    item.received = received;
    item.total = total;
    // A total of zero or below, as when the size is not known, keeps the progress at 0 and avoids
    // the division; 512 of 2048 gives 0.25.
    item.progress = total > 0 ? double(received) / double(total) : 0.0;
    announce(row, {ProgressRole, ReceivedRole, TotalRole});
}

void LogDownloadListModel::clearDownload(const QString &downloadId)
{
    const int row = rowOfDownload(downloadId);
    if (row < 0)
        return;
    // Only the id goes; the byte counts and progress keep their last values until the next start.
    m_logs[row].downloadId.clear();
    announce(row, {DownloadIdRole});
}

void LogDownloadListModel::setSyncStatus(const QString &logName, const QString &status)
{
    const int row = rowOfName(logName);
    if (row < 0)
        return;
    m_logs[row].syncStatus = status;
    announce(row, {SyncStatusRole});
}

// The first match wins, so of two logs with the same name only the upper row is ever updated by
// name.
int LogDownloadListModel::rowOfName(const QString &name) const
{
    for (int i = 0; i < m_logs.size(); ++i)
        if (m_logs.at(i).name == name)
            return i;
    return -1;
}

int LogDownloadListModel::rowOfDownload(const QString &downloadId) const
{
    // An empty id marks an idle row, never a running download.
    if (downloadId.isEmpty())
        return -1;
    for (int i = 0; i < m_logs.size(); ++i)
        if (m_logs.at(i).downloadId == downloadId)
            return i;
    return -1;
}

void LogDownloadListModel::announce(int row, const QList<int> &roles)
{
    const QModelIndex at = index(row);
    emit dataChanged(at, at, roles);
}
