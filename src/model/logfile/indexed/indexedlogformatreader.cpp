/*
 * Opens an indexed log by parsing its index alone and fills a series store from it, leaving the
 * samples on disk until a loader asks for them. The reader that parsed the index lives on inside
 * the store's loaders, so its open file and cached times serve the later reads. A file that cannot
 * be opened this way is either reported as damaged behind its trailer or passed on to another
 * reader.
 */
#include "indexedlogformatreader.h"

#include "framedrecordstream.h"
#include "kalog11reader.h"
#include "logdecompressor.h"
#include "logseriesstore.h"
#include "openprofiler.h"

#include "log.pb.h"

#include <QFile>

#include <algorithm>

// A match makes the file a candidate only: a container may begin with the same magic, and
// readSeries tells the two apart by trying the index.
bool IndexedLogFormatReader::recognises(const QByteArray &firstBytes) const
{
    return hasKalogMagic(firstBytes, kKalog11Magic);
}

bool IndexedLogFormatReader::readsSeries(bool) const
{
    return true;
}

LogFileError IndexedLogFormatReader::readSeries(LogSeriesRead &read) const
{
    auto reader = std::make_shared<Kalog11Reader>();
    // An index that parses but gives no channel a value blob is refused like one that does not
    // parse.
    if (!reader->open(read.path) || !reader->hasValueData()) {
        if (const qint64 trailer = Kalog11Reader::trailerBeforeTheEnd(read.file);
            trailer >= 0 && trailer + kKalog11TrailerSize < read.file.size()) {
            // Bytes written after its trailer: the index is not where the format has it.
            read.damagedAt = trailer + kKalog11TrailerSize;
            return LogFileIndexEndDamaged;
        }
        // Not a usable indexed log: the same file may still be a CompactLog container.
        read.then = LogSeriesRead::Then::NotThisReader;
        return LogFileUnknownFormat;
    }
    const Kalog11Index &index = reader->index;
    LogSeriesStore &series = read.store;
    series.clear();
    // A negative time would wrap to a huge unsigned one, so it counts as 0.
    series.firstTime = quint64(std::max<qint64>(index.firstTimestamp, 0));
    series.lastTime = quint64(std::max<qint64>(index.lastTimestamp, 0));
    series.hasTimeRange = true;
    for (const Kalog11ChannelRecord &r : index.channelRecords)
        series.registerChannel(KavoriId::Raw(r.channelId), r.sampleCount);
    // The store, and with it the reader, goes with this log.
    reader->damagedChannel = [damaged = read.channelDamaged](unsigned int id) { damaged(KavoriId(KavoriId::Raw(id))); };
    // Both loaders hold the reader by shared pointer, which keeps its file open after this
    // function returns.
    series.loader = [reader](unsigned int id, std::shared_ptr<QList<double>> &times, QList<double> &values) {
        return reader->readChannel(id, times, values);
    };
    series.bulkLoader = [reader](const std::vector<unsigned int> &ids, std::vector<SharedTimes> &times,
                                 std::vector<QList<double>> &values) { reader->readChannels(ids, times, values); };
    read.firstTime = series.firstTime;
    read.lastTime = series.lastTime;
    read.samples = index.totalSamples;
    read.header = plainLogFileHeader();
    for (const Kalog11ChannelRecord &r : index.channelRecords) {
        api::LogChannelInfo *info = read.header.add_channelinfo();
        info->set_id(quint32(r.channelId));
        if (!r.name.isEmpty())
            info->set_name(r.name.toStdString());
        if (!r.units.isEmpty())
            info->set_units(r.units.toStdString());
    }
    noteSeriesRoad(QStringLiteral("kalog11"));
    OpenProfiler::instance().addCounter(QStringLiteral("seriesChannels"), index.channelRecords.size());
    OpenProfiler::instance().addCounter(QStringLiteral("seriesSamples"), index.totalSamples);
    return LogFileNoError;
}
