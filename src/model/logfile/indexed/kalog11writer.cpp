/*
 * Writes the log in one forward pass: header, compressed arrays, index, trailer. Each channel's
 * record collects the offsets and sizes of its arrays as they go out, so the index can be
 * serialized only after the last array, and the trailer only after the index whose position and
 * length it holds. The QSaveFile replaces the target only on commit, so each early return leaves
 * the old file in place.
 */
#include "kalog11writer.h"

#include "kalog11reader.h"
#include "logseriesstore.h"
#include "openprofiler.h"
#include "savefilecommit.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QSaveFile>

#include <zstd.h>

namespace {

constexpr int kCompressionLevel = 3;

struct TimeBlob
{
    qint64 offset = 0;
    qint64 compressedSize = 0;
    qint64 rawSize = 0;
};

// Appends one blob; false when compression or the write failed.
bool writeBlob(QSaveFile &file, const QList<double> &list, qint64 &offset, qint64 &compressedSize, qint64 &blobBytes)
{
    const QByteArray frame = compressBlob(list);
    // compressBlob returns an empty frame both for an empty list and for a zstd error, so either
    // one fails the whole write.
    if (frame.isEmpty())
        return false;
    // Taken before the write, so it names the frame's first byte; the first blob starts right
    // behind the header.
    offset = file.pos();
    compressedSize = frame.size();
    if (file.write(frame) != frame.size())
        return false;
    blobBytes += frame.size();
    return true;
}

} // namespace

QByteArray compressBlob(const QList<double> &list)
{
    if (list.isEmpty())
        return {};
    const size_t rawSize = size_t(list.size()) * sizeof(double);
    // ZSTD_compressBound is the worst case, so incompressible samples still fit; the array is cut
    // to the real frame size below.
    QByteArray out(qsizetype(ZSTD_compressBound(rawSize)), Qt::Uninitialized);
    const size_t n = ZSTD_compress(out.data(), size_t(out.size()), list.constData(), rawSize, kCompressionLevel);
    if (ZSTD_isError(n)) {
        qWarning().noquote() << "kalog11 zstd compress:" << ZSTD_getErrorName(n);
        return {};
    }
    out.resize(qsizetype(n));
    return out;
}

LogFileError writeKalog11File(const QString &path, LogSeriesStore &store)
{
    if (store.seriesById.isEmpty())
        return LogFileTooShort;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return LogFileTempFileUnavailable;
    const QByteArray header = kalog11Header();
    if (file.write(header) != header.size())
        return LogFileReadWriteFailed;

    Kalog11Index index;
    index.indexKind = kKalog11IndexKind;
    index.firstTimestamp = qint64(store.firstTime);
    index.lastTimestamp = qint64(store.lastTime);
    index.channelRecords.reserve(store.channelOrder.size());
    // Keyed by the list's address: channels holding the same list share one blob, while equal
    // lists at different addresses are stored twice.
    QHash<const QList<double> *, TimeBlob> sharedTimes;
    qint64 blobBytes = 0;
    QElapsedTimer timer;
    timer.start();
    const QList<KavoriId> order = store.channelOrder;
    for (KavoriId id : order) {
        const ChannelSeries *series = store.series(id);
        // A channel skipped here gets no index record; if all are skipped, the file is still
        // written, with an empty channel list.
        if (!series || !series->times || series->values.isEmpty())
            continue;
        Kalog11ChannelRecord r;
        r.channelId = qint32(id.raw());
        r.sampleCount = qint32(series->values.size());
        // Sizes before compression, in bytes: 1000 samples give 8000.
        r.timeBlobRawSize = series->times->size() * qint64(sizeof(double));
        r.valueBlobRawSize = series->values.size() * qint64(sizeof(double));
        if (const auto known = sharedTimes.constFind(series->times.get()); known != sharedTimes.constEnd()) {
            r.timeBlobOffset = known->offset;
            r.timeBlobCompressedSize = known->compressedSize;
            r.timeBlobRawSize = known->rawSize;
        } else {
            if (!writeBlob(file, *series->times, r.timeBlobOffset, r.timeBlobCompressedSize, blobBytes))
                return LogFileReadWriteFailed;
            sharedTimes.insert(series->times.get(), {r.timeBlobOffset, r.timeBlobCompressedSize, r.timeBlobRawSize});
        }
        if (!writeBlob(file, series->values, r.valueBlobOffset, r.valueBlobCompressedSize, blobBytes))
            return LogFileReadWriteFailed;
        index.channelRecords.append(std::move(r));
    }
    OpenProfiler::instance().addSpan(QStringLiteral("kalog11.writeBlobs"), timer.elapsed());
    OpenProfiler::instance().addCounter(QStringLiteral("kalog11BlobBytes"), blobBytes);

    // The index begins where the last blob ended, so this must be read before the index is
    // written.
    const qint64 indexOffset = file.pos();
    const QByteArray indexBytes = serializeKalog11Index(index);
    const QByteArray trailer = kalog11Trailer(quint64(indexOffset), quint32(indexBytes.size()));
    if (file.write(indexBytes) != indexBytes.size() || file.write(trailer) != trailer.size())
        return LogFileReadWriteFailed;
    if (!commitSaveFile(file))
        return LogFileReadWriteFailed;
    return LogFileNoError;
}
