/*
 * Keeps one time-ordered list of samples per requested channel and cuts bars from it on demand.
 * Changing the id list runs a query over the whole log unless the held series already cover it,
 * while changing the log registers this object as an inspector. The log can then fill the same map
 * through beginSweep and inspectMessage, or through loadWithoutSweep. Logged samples and maths
 * outputs come from separate sources, and addAllMathChannelValues lays the outputs over the map.
 * It has to run after anything that resets the map, or the user channels stay empty.
 */
#include "fullfidelitybarsloader.h"

#include "barbucket.h"
#include "logchannelregistry.h"
#include "logfile.h"
#include "mathchannels.h"
#include "multichannelquery.h"

#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

FullFidelityBarsLoader::FullFidelityBarsLoader(QObject *parent, MathChannels *mathChannels,
                                               LogChannelRegistry *registry)
    : QObject(parent), m_mathChannels(mathChannels), m_channelRegistry(registry)
{
    // Direct connections run the slot inside the setter's emit, so the series are reloaded before
    // set_fullFidelityIds returns.
    connect(this, &FullFidelityBarsLoader::fullFidelityIdsChanged, this,
            &FullFidelityBarsLoader::reloadChannelsFromLogFile, Qt::DirectConnection);
    connect(this, &FullFidelityBarsLoader::logFileChanged, this, &FullFidelityBarsLoader::reattachToNewLogFile,
            Qt::DirectConnection);
}

FullFidelityBarsLoader::~FullFidelityBarsLoader()
{
    // This can differ from m_logFile, which may since have been set to null or replaced by
    // adoptLoadedState, so the registration is tracked on its own.
    if (m_registeredWith)
        m_registeredWith->unregisterInspector(this);
}

bool FullFidelityBarsLoader::set_logFile(LogFile *logFile)
{
    if (m_logFile == logFile)
        return false;
    // Stored before the signal goes out, because the connected slot reads the member and not the
    // argument.
    m_logFile = logFile;
    emit logFileChanged(logFile);
    return true;
}

bool FullFidelityBarsLoader::set_fullFidelityIds(const QList<KavoriId> &fullFidelityIds)
{
    if (m_fullFidelityIds == fullFidelityIds)
        return false;
    m_fullFidelityIds = fullFidelityIds;
    emit fullFidelityIdsChanged(fullFidelityIds);
    return true;
}

void FullFidelityBarsLoader::reattachToNewLogFile()
{
    // Clearing the log leaves both the held series and the existing registration as they are.
    if (!m_logFile)
        return;
    // An earlier log keeps the registration until it goes; only the newest one is withdrawn from
    // at destruction, which is the one that can outlive this loader.
    m_logFile->registerInspector(this);
    m_registeredWith = m_logFile;
}

bool FullFidelityBarsLoader::isUserChannel(KavoriId id) const
{
    return m_channelRegistry && m_channelRegistry->isUserChannel(id);
}

void FullFidelityBarsLoader::resetData()
{
    m_fullFidelityData.clear();
    // The empty entries matter: inspectMessage accepts a message only if its id is already a key,
    // and wantsSweep reports true only while the map has entries.
    for (KavoriId id : std::as_const(m_fullFidelityIds))
        m_fullFidelityData.insert(id, {});
}

void FullFidelityBarsLoader::reloadChannelsFromLogFile()
{
    if (m_logFile) {
        // A channel present with no samples counts as not loaded, so one silent channel is enough
        // to cause the full query. An empty id list counts as complete.
        const bool complete = std::all_of(m_fullFidelityIds.cbegin(), m_fullFidelityIds.cend(), [this](KavoriId id) {
            const auto it = m_fullFidelityData.constFind(id);
            return it != m_fullFidelityData.cend() && !it->isEmpty();
        });
        if (complete) {
            addAllMathChannelValues(false);
            qDebug() << "FullFidelityBarsLoader::reloadChannelsFromLogFile skipped (inspector already populated) for"
                     << m_fullFidelityIds.size() << "channels";
            emit fullFidelityDataChanged(m_fullFidelityData);
            return;
        }
    }
    QElapsedTimer timer;
    timer.start();
    resetData();
    if (!m_logFile) {
        emit fullFidelityDataChanged(m_fullFidelityData);
        return;
    }
    MultiChannelQuery query(m_fullFidelityIds, m_logFile, double(m_logFile->startTime()), double(m_logFile->endTime()));
    while (const std::optional<ChannelSample> sample = query.next()) {
        const KavoriId id(sample->channel);
        // User channels take their values from the maths holder, so logged samples under such an
        // id are not mixed into the series.
        if (isUserChannel(id))
            continue;
        m_fullFidelityData[id].append({sample->time, sample->value});
    }
    addAllMathChannelValues(false);
    qDebug() << "FullFidelityBarsLoader::reloadChannelsFromLogFile took" << timer.elapsed() << "ms for"
             << m_fullFidelityIds.size() << "channels";
    emit fullFidelityDataChanged(m_fullFidelityData);
}

void FullFidelityBarsLoader::addAllMathChannelValues(bool emitChangeSignal)
{
    if (m_mathChannels) {
        const MathSamplesMap &outputs = m_mathChannels->samples();
        for (KavoriId id : std::as_const(m_fullFidelityIds)) {
            const auto it = outputs.constFind(id);
            // The insert replaces the whole series rather than appending, so repeated calls add no
            // duplicates. An id without an output keeps what it had.
            if (it != outputs.cend())
                m_fullFidelityData.insert(id, *it);
        }
    }
    if (emitChangeSignal)
        emit fullFidelityDataChanged(m_fullFidelityData);
}

void FullFidelityBarsLoader::beginSweep()
{
    // This empties the user channels too, and the sweep does not refill them.
    resetData();
}

void FullFidelityBarsLoader::inspectMessage(LogMessage &message, const uint8_t *)
{
    if (m_fullFidelityData.isEmpty())
        return;
    const KavoriId id(message.id);
    const auto it = m_fullFidelityData.find(id);
    if (it == m_fullFidelityData.end() || isUserChannel(id))
        return;
    it->append({message.timestamp, message.value});
}

// Nothing is announced at the end of a sweep. A call to addAllMathChannelValues with its default
// argument adds the outputs and emits the change signal.
void FullFidelityBarsLoader::endSweep(LogMessage &, const uint8_t *) { }

bool FullFidelityBarsLoader::loadWithoutSweep(LogSeriesStore &store)
{
    if (m_fullFidelityData.isEmpty() && m_fullFidelityIds.isEmpty())
        return true;
    for (KavoriId id : std::as_const(m_fullFidelityIds)) {
        const ChannelSeries *series = store.series(id);
        // A channel the store cannot supply keeps its current entry, and the result is still true.
        if (!series || !series->times)
            continue;
        const qsizetype n = series->sampleCount();
        QList<SimpleResult> points;
        points.reserve(n);
        // Times and values are read in parallel through raw pointers, so values must hold at least
        // as many entries as sampleCount gives.
        const double *times = series->times->constData();
        const double *values = series->values.constData();
        for (qsizetype i = 0; i < n; ++i)
            points.append({times[i], values[i]});
        m_fullFidelityData.insert(id, points);
    }
    return true;
}

SharedBars FullFidelityBarsLoader::barsForChannel(double startX, double endX, KavoriId id, unsigned int n) const
{
    const auto it = m_fullFidelityData.constFind(id);
    if (it == m_fullFidelityData.cend() || startX >= endX)
        return {};
    const QList<SimpleResult> points = *it;
    const auto byX = [](double x, const SimpleResult &p) { return x < p.x; };
    // The binary searches need samples in ascending x. With samples at 0, 10, 20 and 30, startX 15
    // and endX 25, this finds 20, the step back below moves to 10, and q lands on 30, leaving the
    // two samples 10 and 20.
    auto r = std::upper_bound(points.cbegin(), points.cend(), startX, byX);
    if (r == points.cend())
        return {};
    if (r != points.cbegin())
        --r;
    // If every sample lies after endX, r and q are both the first sample and m is 0; the result is
    // then one bar without points, not null.
    const auto q = std::upper_bound(r, points.cend(), endX, byX);
    const qsizetype m = q - r;

    auto bars = std::make_shared<QList<LogBar>>();
    if (n != 0 && qsizetype(n) < m) {
        const double w = (endX - startX) / double(n);
        std::vector<BarBucket> buckets(n);
        for (BarBucket &bucket : buckets) {
            bucket.reset();
            bucket.width = w;
        }
        for (auto p = r; p != q; ++p) {
            unsigned int index = 0;
            // The sample taken from before startX goes into bucket 0. From 0 to 100 with n = 4, w
            // is 25: x = 60 gives position 2, and x = 100 gives 4, which is held to bucket 3. The
            // negated test also catches NaN, so the cast to unsigned sees only values below n - 1.
            if (!(p->x < startX)) {
                const double position = std::floor((p->x - startX) / w);
                index = !(position < double(n - 1)) ? n - 1 : unsigned(position);
            }
            buckets[index].addSample(BarPoint{p->x, p->y});
        }
        bars->reserve(n);
        for (unsigned int k = 0; k < n; ++k) {
            // Empty buckets yield no bar, so a bar's place in the list is not its bucket number.
            if (buckets[k].count <= 0)
                continue;
            const double x0 = startX + double(k) * w;
            LogBar bar(buckets[k], x0, x0 + w);
            if (bar.pointCount() > 0)
                bars->append(std::move(bar));
        }
    } else {
        LogBar bar;
        for (auto p = r; p != q; ++p)
            bar.addPoint(QPointF(p->x, p->y));
        bars->append(std::move(bar));
    }
    return bars;
}

void FullFidelityBarsLoader::adoptLoadedState(const ChannelIDToSimpleResults &data, LogFile *logFile,
                                              const QList<KavoriId> &ids, bool emitChangeSignal)
{
    // Members are assigned directly, so logFileChanged and fullFidelityIdsChanged are not emitted
    // and their slots do not run. Maths outputs then replace adopted series of the same id.
    m_logFile = logFile;
    m_fullFidelityIds = ids;
    m_fullFidelityData = data;
    addAllMathChannelValues(false);
    if (emitChangeSignal)
        emit fullFidelityDataChanged(m_fullFidelityData);
}
