/*
 * Opens a log through LogFileOpenerCloser and flattens what came of it into plain values that
 * tests can compare. openLog copies each channel's samples with their value bits, inTimeOrder
 * brings the result to a common form, and foreignSamples counts kept samples that the intact log
 * does not bear out.
 */
#include "damagedlogchecks.h"

#include "logfile.h"
#include "logfileopenercloser.h"

#include <QSignalSpy>

#include <algorithm>
#include <bit>

Opened openLog(const QString &path, bool tempRoad)
{
    // The variable is set or cleared for the whole process before the open and stays so after the
    // return.
    if (tempRoad)
        qputenv("PELLARIS_LOG_TEMP_FILE", "1");
    else
        qunsetenv("PELLARIS_LOG_TEMP_FILE");
    Opened opened;
    LogFileOpenerCloser opener;
    // The spies must exist before open() is called, and they are read straight after it, with no
    // event loop run in between.
    QSignalSpy incomplete(&opener, &LogFileOpenerCloser::fileOpenedIncomplete);
    QSignalSpy failed(&opener, &LogFileOpenerCloser::fileOpenFailed);
    opener.open(path);
    opened.toldIncomplete = incomplete.count() == 1;
    if (!incomplete.isEmpty())
        opened.notice = incomplete.first().first().toString();
    else if (!failed.isEmpty())
        opened.notice = failed.first().first().toString();
    LogFile *log = opener.logFile();
    if (log) {
        opened.takenBackFrom = log->takenBackFromTime();
        opened.takenBackTo = log->takenBackToTime();
    }
    if (!log) {
        opened.code = failed.isEmpty() ? LogFileUnknownFormat : LogFileReadWriteFailed;
        return opened;
    }
    opened.opened = true;
    for (KavoriId id : log->series().channelOrder) {
        const ChannelSeries *s = log->series().series(id);
        // Creates the entry even when the channel has no series, so it appears with no samples
        // until inTimeOrder drops it.
        Samples &samples = opened.series[id.raw()];
        for (qsizetype i = 0; s && i < s->sampleCount(); ++i)
            samples.emplace_back(s->times->at(i), std::bit_cast<quint64>(s->values.at(i)));
        opened.samples += qint64(samples.size());
    }
    // Asked for after the loop, since both answers concern the reading of the channels.
    opened.damagedChannels = log->damagedChannels();
    opened.partial = log->partialConversionError();
    return opened;
}

Opened inTimeOrder(Opened opened)
{
    for (auto it = opened.series.begin(); it != opened.series.end();) {
        if (it->second.empty()) {
            it = opened.series.erase(it);
            continue;
        }
        // Only times are compared, and the stable sort keeps samples of equal time in the order
        // the log held them.
        std::stable_sort(it->second.begin(), it->second.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        ++it;
    }
    return opened;
}

// A channel unknown to the intact log counts in full. Samples missing from `kept` are not counted,
// so zero does not mean that nothing was lost.
qint64 foreignSamples(const SeriesById &kept, const SeriesById &intact)
{
    qint64 foreign = 0;
    for (const auto &[id, samples] : kept) {
        const auto it = intact.find(id);
        std::map<double, quint64> byTime;
        if (it != intact.end())
            for (const auto &[t, v] : it->second)
                byTime.emplace(t, v);
        for (const auto &[t, v] : samples) {
            const auto at = byTime.find(t);
            foreign += at == byTime.end() || at->second != v;
        }
    }
    return foreign;
}
