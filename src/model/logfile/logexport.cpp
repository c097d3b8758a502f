/*
 * Exports selected channels of a log over a time range, either as CSV text or as a KALOG file.
 * Both exporters check the request first, read time-ordered samples through MultiChannelQuery,
 * write into a QSaveFile and return an empty string on success or a translated message on failure.
 * The CSV path makes one pass and writes a row per time stamp, repeating each channel's latest
 * value. The KALOG path makes two passes: the first measures each channel's sample interval and
 * first finite value, which decide its writer group, and the second feeds the values to those
 * groups and writes their frames.
 */
#include "logexport.h"

#include "kalogwriter.h"
#include "logfile.h"
#include "multichannelquery.h"
#include "savefilecommit.h"

#include <QCoreApplication>
#include <QHash>
#include <QSaveFile>
#include <QSet>

#include <cmath>
#include <map>
#include <vector>

namespace {

constexpr qint64 kProgressEvery = 50000;

void appendNumber(QByteArray &line, double value, int decimals)
{
    // Fixed notation in the C locale: no exponent, and the decimal point can't turn into a comma
    // that would split the CSV cell.
    line += QByteArray::number(value, 'f', decimals);
}

// An empty result means the export may go ahead.
QString refusal(LogFile *log, const QList<ExportColumn> &columns)
{
    if (!log || !log->hasData())
        return QCoreApplication::translate("LogExport", "No log is open to export.");
    if (columns.isEmpty())
        return QCoreApplication::translate("LogExport", "No channels were selected for export.");
    return {};
}

struct RateClass
{
    double minimumInterval; // seconds
    uint32_t rateHz;
};
// Ordered from the longest interval to the shortest, because rateClassOf takes the first entry
// that matches.
constexpr RateClass kRateClasses[] = {{1.0, 1}, {0.1, 10}, {0.02, 50}, {0.0, 100}};

// Picks the first class whose minimum interval the mean reaches. A mean of 0.05 s misses 1.0 and
// 0.1 but reaches 0.02, so it gives class 2, 50 Hz. A mean of 0, from a channel with fewer than
// two samples, falls through to class 3.
int rateClassOf(double meanInterval)
{
    for (int i = 0; i < 3; ++i)
        if (meanInterval >= kRateClasses[i].minimumInterval)
            return i;
    return 3;
}

struct ChannelSurvey
{
    // Negative means no sample has been seen yet, so no interval can be measured.
    double lastTime = -1.0;
    double meanInterval = 0.0;
    // Stays infinite for a channel without finite values, which keeps its group from ever starting
    // a frame.
    double firstTime = std::numeric_limits<double>::infinity(); // of the first finite value
};

// One writer group: the channels of one rate class whose first value comes at the same time,
// so no frame of the group holds a channel before its first value.
struct GroupPlan
{
    int rateClass = 3;
    double firstTime = 0;
    QList<KalogChannelDef> channels;
    // While this is 0 the group takes no values and gets no closing frame.
    uint32_t id = 0;
    quint64 spacingNs = 0;
    quint64 lastFrameNs = 0;
    bool hasFrame = false;
    bool triggered = false;
    bool unwritten = false; // values set since the group's last frame
    double lastValueTime = 0;
};

// The helper is used here for its clamping to an unsigned integer; the number passed in is already
// in nanoseconds.
quint64 nanoseconds(double microseconds)
{
    return clampedMicroseconds(microseconds * 1000.0);
}

} // namespace

QList<KavoriId> exportChannelIds(const QList<ExportColumn> &columns)
{
    QList<KavoriId> ids;
    ids.reserve(columns.size());
    for (const ExportColumn &c : columns)
        ids.append(c.id);
    return ids;
}

QString exportColumnLabel(const ExportColumn &column)
{
    // An unnamed channel with id 7 and unit V becomes "ch_7 (V)".
    QString label = column.name.isEmpty() ? QStringLiteral("ch_%1").arg(column.id.raw()) : column.name;
    if (!column.units.isEmpty())
        label += QStringLiteral(" (%1)").arg(column.units);
    return label;
}

QString csvQuote(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer pair is added, otherwise the outer pair would be
    // doubled too.
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString exportLogToCsv(LogFile *log, const QList<ExportColumn> &columns, double start, double end, const QString &path,
                       const ExportProgress &progress)
{
    if (QString refused = refusal(log, columns); !refused.isEmpty())
        return refused;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return QCoreApplication::translate("LogExport", "Could not open %1 for writing.").arg(path);

    QHash<quint32, int> columnOf;
    for (int i = 0; i < columns.size(); ++i)
        columnOf.insert(columns.at(i).id.raw(), i);
    // The latest value per column. NaN marks a cell to be left empty, as before a channel's first
    // sample.
    std::vector<double> held(size_t(columns.size()), std::numeric_limits<double>::quiet_NaN());

    QByteArray line = "time_s";
    for (const ExportColumn &c : columns)
        line += ',' + csvQuote(exportColumnLabel(c)).toUtf8();
    line += '\n';
    file.write(line);

    auto writeRow = [&](double time) {
        line.clear();
        // Sample times are in microseconds and the column counts seconds from the start of the
        // range: with start 2000000, a sample at 2500000 is written as 0.500000.
        appendNumber(line, (time - start) / 1e6, 6);
        for (int i = 0; i < columns.size(); ++i) {
            line += ',';
            if (!std::isnan(held[size_t(i)]))
                appendNumber(line, held[size_t(i)], columns.at(i).decimals);
        }
        line += '\n';
        file.write(line);
    };

    // At least 1, so the progress division is never by zero.
    const double total = double(std::max<qint64>(log->samples(), 1));
    MultiChannelQuery query(exportChannelIds(columns), log, start, end);
    double previous = 0;
    bool hasPrevious = false;
    qint64 count = 0;
    while (const auto sample = query.next()) {
        // NaN on either side counts as a different time.
        if (hasPrevious && sample->time != previous)
            writeRow(previous);
        previous = sample->time;
        hasPrevious = true;
        if (const auto it = columnOf.constFind(sample->channel); it != columnOf.cend())
            held[size_t(*it)] = sample->value;
        if (++count % kProgressEvery == 0 && progress)
            progress(float(std::min(double(count) / total, 0.99)));
    }
    // No later sample follows the last time stamp, so its row is written here.
    if (hasPrevious)
        writeRow(previous);

    if (!commitSaveFile(file))
        return QCoreApplication::translate("LogExport", "Write error: %1").arg(file.errorString());
    if (progress)
        progress(1.0f);
    return {};
}

QString exportLogToKalog(LogFile *log, const QList<ExportColumn> &columns, double start, double end,
                         const QString &path, const ExportProgress &progress)
{
    if (QString refused = refusal(log, columns); !refused.isEmpty())
        return refused;
    // A channel selected twice is exported once, as its first column describes it.
    QList<ExportColumn> unique;
    QSet<quint32> seen;
    for (const ExportColumn &c : columns)
        if (!seen.contains(c.id.raw())) {
            seen.insert(c.id.raw());
            unique.append(c);
        }
    const QList<KavoriId> ids = exportChannelIds(unique);
    const double total = double(std::max<qint64>(log->samples(), 1));

    QHash<quint32, ChannelSurvey> survey;
    {
        MultiChannelQuery query(ids, log, start, end);
        qint64 count = 0;
        while (const auto s = query.next()) {
            ChannelSurvey &c = survey[s->channel];
            if (c.lastTime >= 0) {
                const double dt = (s->time - c.lastTime) / 1e6;
                // The first interval is taken as it is, later ones count one eighth. After 0.1 s,
                // an interval of 0.02 s gives 0.0875 + 0.0025 = 0.09 s, which moves the channel
                // from the 10 Hz to the 50 Hz class.
                c.meanInterval = c.meanInterval == 0 ? dt : c.meanInterval * 7 * 0.125 + dt * 0.125;
            }
            c.lastTime = s->time;
            if (std::isfinite(s->value) && s->time < c.firstTime)
                c.firstTime = s->time;
            if (++count % kProgressEvery == 0 && progress)
                progress(float(std::min(0.5 * double(count) / total, 0.49)));
        }
    }

    // Groups by rate class, then by the time of their channels' first value.
    std::map<std::pair<int, double>, GroupPlan> byKey;
    for (const ExportColumn &c : std::as_const(unique)) {
        // A channel without samples in the range gets the default survey: fastest class, infinite
        // first time.
        const ChannelSurvey s = survey.value(c.id.raw());
        const int rateClass = rateClassOf(s.meanInterval);
        GroupPlan &plan = byKey[{rateClass, s.firstTime}];
        plan.rateClass = rateClass;
        plan.firstTime = s.firstTime;
        plan.channels.append({c.id.raw(), std::min<quint8>(c.decimals, 12), c.name, c.units});
    }
    std::vector<GroupPlan> plans;
    plans.reserve(byKey.size());
    QHash<quint32, int> planOf;
    for (auto &[key, plan] : byKey) {
        for (const KalogChannelDef &c : std::as_const(plan.channels))
            planOf.insert(c.channelId, int(plans.size()));
        plans.push_back(std::move(plan));
    }

    QSaveFile file(path);
    // Opened without the Text flag, since newline translation would alter binary data.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QCoreApplication::translate("LogExport", "Could not open %1 for writing.").arg(path);
    KalogWriter writer(&file, QByteArray(16, '\0'), true);
    for (GroupPlan &plan : plans) {
        const uint32_t period = kalogencoding::periodTicksForRate(kRateClasses[plan.rateClass].rateHz);
        plan.id = writer.defineGroup(plan.channels, period);
        plan.spacingNs = quint64(period) * kalogencoding::kNanosecondsPerTick;
    }

    // Every value of one time stamp is set before the frames it triggers are written.
    std::vector<int> triggered;
    // NaN differs from every time, so the first sample always sets it.
    double frameTime = std::numeric_limits<double>::quiet_NaN();
    auto writeTriggered = [&] {
        for (int p : triggered) {
            GroupPlan &plan = plans[size_t(p)];
            writer.writeRecord(plan.id, nanoseconds(frameTime));
            plan.lastFrameNs = nanoseconds(frameTime);
            plan.hasFrame = true;
            plan.triggered = false;
            plan.unwritten = false;
        }
        triggered.clear();
    };
    MultiChannelQuery query(ids, log, start, end);
    qint64 count = 0;
    while (const auto s = query.next()) {
        if (s->time != frameTime) {
            // Must run before frameTime changes, because the pending frames are stamped with the
            // old time.
            writeTriggered();
            frameTime = s->time;
        }
        if (const auto it = planOf.constFind(s->channel); it != planOf.cend() && plans[size_t(*it)].id != 0) {
            GroupPlan &plan = plans[size_t(*it)];
            writer.setValue(plan.id, s->channel, s->value);
            // Trailing non-finite values don't call for a closing frame.
            if (std::isfinite(s->value)) {
                plan.unwritten = true;
                plan.lastValueTime = s->time;
            }
            const quint64 ns = nanoseconds(s->time);
            // A group is queued at most once per time stamp, not before its first finite value,
            // and then only when a full spacing has passed since its last frame. With a spacing of
            // 20 ms and a frame at 100 ms, a value at 110 ms queues nothing and one at 120 ms
            // does.
            if (!plan.triggered && s->time >= plan.firstTime
                && (!plan.hasFrame || ns >= plan.lastFrameNs + plan.spacingNs)) {
                plan.triggered = true;
                triggered.push_back(*it);
            }
        }
        if (++count % kProgressEvery == 0 && progress)
            progress(float(std::min(0.5 + 0.5 * double(count) / total, 0.99)));
    }
    // Flushes the frames of the final time stamp, and clears unwritten for those groups before the
    // loop below tests it.
    writeTriggered();
    // The last values reach the file even when they came within one spacing of a frame.
    for (GroupPlan &plan : plans)
        if (plan.id != 0 && plan.unwritten && plan.hasFrame)
            writer.writeRecord(plan.id, nanoseconds(plan.lastValueTime));

    if (!writer.finish())
        return QCoreApplication::translate("LogExport", "Failed to finalise KALOG file (compression/write error).");
    if (!commitSaveFile(file))
        return QCoreApplication::translate("LogExport", "Write error: %1").arg(file.errorString());
    // Full progress is reported only after the commit has succeeded; the loops stop at 0.99.
    if (progress)
        progress(1.0f);
    return {};
}
