/*
 * Reads and writes the index, header and trailer of an indexed log, and decodes the zstd blobs of
 * doubles the index points to. Opening goes from the trailer at the end of the file to the index
 * and fills the channel map. Times are cached by blob offset because channels may share them; they
 * are cut to the index's time span and sorted, and the order of that sort is then applied to each
 * channel's values. One channel is read through the file object, many through positioned reads in
 * a parallel pass, outside which the caches are changed.
 */
#include "kalog11reader.h"
#include "localfilename.h"

#include "recordorder.h"

#include <QDebug>
#include <QtEndian>

#include <zstd.h>
#include <zstd_errors.h>

#include <QSet>

#include <cerrno>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <limits>
#include <type_traits>

namespace {

// Smallest encodings, to bound counts by the bytes that remain.
constexpr qsizetype kMinChannelRecordBytes = 3 * 4 + 2 + 6 * 8;
constexpr qsizetype kMinAuxRecordBytes = 4 * 4;

// Reads little-endian fields; a read past the end yields 0 and marks the cursor, which the
// caller checks once the parse has run to its end.
class IndexCursor
{
public:
    explicit IndexCursor(const QByteArray &bytes)
        : m_p(reinterpret_cast<const uint8_t *>(bytes.constData())), m_left(bytes.size())
    { }

    template<typename T>
    T read()
    {
        if (m_left < qsizetype(sizeof(T))) {
            m_overrun = true;
            // With nothing left from here on, a later and shorter field cannot succeed at a wrong
            // place.
            m_left = 0;
            return 0;
        }
        using U = std::make_unsigned_t<T>;
        const T v = T(qFromLittleEndian<U>(m_p));
        m_p += sizeof(T);
        m_left -= qsizetype(sizeof(T));
        return v;
    }

    // A string whose bytes are not all there rejects the index at once.
    bool readString(QString &out)
    {
        const qsizetype length = read<uint8_t>();
        // A missing length byte reads as 0, which would pass for an empty string without the
        // overrun test.
        if (m_overrun || m_left < length)
            return false;
        out = QString::fromUtf8(reinterpret_cast<const char *>(m_p), length);
        m_p += length;
        m_left -= length;
        return true;
    }

    // A count is refused when negative or when the rest could not hold that many items.
    bool countFits(qint32 count, qsizetype minItemBytes) const
    {
        // Dividing keeps the test free of overflow. With 186 bytes left, 186 / 62 allows 3 channel
        // records and refuses 4, so a reserve by the count stays in proportion to the bytes given.
        return count >= 0 && qsizetype(count) <= m_left / minItemBytes;
    }

    bool overrun() const { return m_overrun; }

private:
    const uint8_t *m_p;
    qsizetype m_left;
    bool m_overrun = false;
};

template<typename T>
void appendLE(QByteArray &out, T value)
{
    using U = std::make_unsigned_t<T>;
    uint8_t bytes[sizeof(T)];
    qToLittleEndian<U>(U(value), bytes);
    out.append(reinterpret_cast<const char *>(bytes), qsizetype(sizeof(T)));
}

void appendString(QByteArray &out, const QString &text)
{
    // The length is stored in one byte, so the UTF-8 form is cut at 255 bytes.
    const QByteArray utf8 = text.toUtf8().left(255);
    out.append(char(uint8_t(utf8.size())));
    out.append(utf8);
}

bool blobSizesUsable(qint64 compressedSize, qint64 rawSize)
{
    // A raw size is a whole number of 8-byte doubles: 24 is 3 samples, 20 is refused. The upper
    // bounds keep the sample count and the compressed size within a signed 32-bit integer, and an
    // empty blob counts as unusable.
    return compressedSize > 0 && rawSize > 0 && rawSize % 8 == 0 && compressedSize <= std::numeric_limits<qint32>::max()
        && rawSize / 8 <= std::numeric_limits<qint32>::max();
}

void warnDecompress(size_t result)
{
    qWarning().noquote() << "kalog11 zstd decompress:" << ZSTD_getErrorName(result);
}

// The frame must declare the size the index claims (every frame the writer makes does), so a
// lying index cannot make us allocate more than the frame really holds. A failure is warned of,
// or, given `failure`, left there for the caller to warn of.
bool decodeFrame(const QByteArray &frame, qint64 rawSize, QList<double> &out, size_t *failure)
{
    const auto warnDecompress = [failure](size_t result) {
        if (failure)
            *failure = result;
        else
            ::warnDecompress(result);
    };
    const unsigned long long content = ZSTD_getFrameContentSize(frame.constData(), size_t(frame.size()));
    if (content == ZSTD_CONTENTSIZE_ERROR) {
        // zstd returns an error as its negated code in a size_t; the same form here lets
        // ZSTD_getErrorName put it in words.
        warnDecompress(size_t(-ZSTD_error_prefix_unknown));
        return false;
    }
    // A frame that declares no size is refused here too: ZSTD_CONTENTSIZE_UNKNOWN is close to the
    // top of 64 bits, beyond what blobSizesUsable lets through.
    if (content != quint64(rawSize)) {
        warnDecompress(size_t(-ZSTD_error_srcSize_wrong));
        return false;
    }
    // Reserved first, so the list holds exactly the samples: a plain resize would leave room to grow.
    out.reserve(qsizetype(rawSize / 8));
    out.resize(qsizetype(rawSize / 8));
    const size_t result = ZSTD_decompress(out.data(), size_t(rawSize), frame.constData(), size_t(frame.size()));
    if (ZSTD_isError(result) || result != size_t(rawSize)) {
        warnDecompress(result);
        // Emptied, since readChannels takes an empty list for a failed blob and must not see
        // half-decoded samples.
        out.clear();
        return false;
    }
    return true;
}

} // namespace

// Takes the fields in the order serializeKalog11Index writes them. On false the index holds
// whatever was parsed so far, which Kalog11Reader::open then clears. Bytes left over after the
// last record are not an error.
bool parseKalog11Index(const QByteArray &bytes, Kalog11Index &index)
{
    index = Kalog11Index();
    IndexCursor in(bytes);
    index.indexKind = in.read<qint32>();
    index.firstTimestamp = in.read<qint64>();
    index.lastTimestamp = in.read<qint64>();
    const qint32 auxCount = in.read<qint32>();
    if (!in.countFits(auxCount, kMinAuxRecordBytes))
        return false;
    index.auxRecords.reserve(auxCount);
    for (qint32 i = 0; i < auxCount; ++i) {
        Kalog11AuxRecord aux;
        aux.a = in.read<qint32>();
        aux.b = in.read<qint32>();
        aux.c = in.read<qint32>();
        const qint32 m = in.read<qint32>();
        // After an overrun the count reads as 0 and fits, so the parse runs on with zeros until a
        // later check refuses it.
        if (!in.countFits(m, 4))
            return false;
        aux.values.reserve(m);
        for (qint32 k = 0; k < m; ++k)
            aux.values.append(in.read<qint32>());
        index.auxRecords.append(std::move(aux));
    }
    const qint32 channelCount = in.read<qint32>();
    if (!in.countFits(channelCount, kMinChannelRecordBytes))
        return false;
    index.channelRecords.reserve(channelCount);
    for (qint32 i = 0; i < channelCount; ++i) {
        Kalog11ChannelRecord r;
        r.channelId = in.read<qint32>();
        r.reserved = in.read<qint32>();
        r.sampleCount = in.read<qint32>();
        if (!in.readString(r.name) || !in.readString(r.units))
            return false;
        r.timeBlobOffset = in.read<qint64>();
        r.timeBlobCompressedSize = in.read<qint64>();
        r.timeBlobRawSize = in.read<qint64>();
        r.valueBlobOffset = in.read<qint64>();
        r.valueBlobCompressedSize = in.read<qint64>();
        r.valueBlobRawSize = in.read<qint64>();
        index.totalSamples += r.sampleCount;
        index.channelRecords.append(std::move(r));
    }
    return !in.overrun();
}

QByteArray serializeKalog11Index(const Kalog11Index &index)
{
    QByteArray out;
    // The fixed fields take 4 + 8 + 8 + 4 + 4 = 28 bytes; strings and aux records come on top and
    // let the array grow.
    out.reserve(28 + index.channelRecords.size() * kMinChannelRecordBytes);
    appendLE<qint32>(out, index.indexKind);
    appendLE<qint64>(out, index.firstTimestamp);
    appendLE<qint64>(out, index.lastTimestamp);
    appendLE<qint32>(out, qint32(index.auxRecords.size()));
    for (const Kalog11AuxRecord &aux : index.auxRecords) {
        appendLE<qint32>(out, aux.a);
        appendLE<qint32>(out, aux.b);
        appendLE<qint32>(out, aux.c);
        appendLE<qint32>(out, qint32(aux.values.size()));
        for (int v : aux.values)
            appendLE<qint32>(out, v);
    }
    appendLE<qint32>(out, qint32(index.channelRecords.size()));
    for (const Kalog11ChannelRecord &r : index.channelRecords) {
        appendLE<qint32>(out, r.channelId);
        appendLE<qint32>(out, r.reserved);
        appendLE<qint32>(out, r.sampleCount);
        appendString(out, r.name);
        appendString(out, r.units);
        for (qint64 v : {r.timeBlobOffset, r.timeBlobCompressedSize, r.timeBlobRawSize, r.valueBlobOffset,
                         r.valueBlobCompressedSize, r.valueBlobRawSize})
            appendLE<qint64>(out, v);
    }
    return out;
}

QByteArray kalog11Header()
{
    QByteArray header(kKalog11HeaderSize, '\0');
    std::memcpy(header.data(), kKalog11Magic, 8);
    header[26] = 0;
    header[27] = 2;
    return header;
}

// The magic stands at 0, the index offset at 8, its length at 16 and the version at 20.
// readTrailerAndIndex and trailerBeforeTheEnd read them back at these places, so all three must
// change together.
QByteArray kalog11Trailer(quint64 indexOffset, quint32 indexLength)
{
    QByteArray trailer(kKalogIndexMagic, 8);
    appendLE<quint64>(trailer, indexOffset);
    appendLE<quint32>(trailer, indexLength);
    appendLE<quint32>(trailer, kKalog11TrailerVersion);
    return trailer;
}

// Closes first, so one reader can be opened again on another file, and closes again on failure,
// which drops a half-parsed index.
bool Kalog11Reader::open(const QString &path)
{
    close();
    if (!openLocalFileForReading(file, path))
        return false;
    if (!readTrailerAndIndex()) {
        close();
        return false;
    }
    return true;
}

bool Kalog11Reader::readTrailerAndIndex()
{
    if (file.read(8) != QByteArray(kKalog11Magic, 8))
        return false;
    const qint64 size = file.size();
    if (size < kKalog11HeaderSize + kKalog11TrailerSize)
        return false;
    if (!file.seek(size - kKalog11TrailerSize))
        return false;
    const QByteArray trailer = file.read(kKalog11TrailerSize);
    if (trailer.size() != kKalog11TrailerSize || !trailer.startsWith(QByteArray(kKalogIndexMagic, 8)))
        return false;
    const auto *t = reinterpret_cast<const uint8_t *>(trailer.constData());
    const quint64 indexOffset = qFromLittleEndian<quint64>(t + 8);
    const quint32 indexLength = qFromLittleEndian<quint32>(t + 16);
    const quint32 version = qFromLittleEndian<quint32>(t + 20);
    if (version != kKalog11TrailerVersion || indexLength < 8)
        return false;
    // The offset is bounded on its own first, since one near the top of 64 bits would wrap in the
    // sum and pass as a small number.
    if (indexOffset > quint64(size) || indexOffset + indexLength > quint64(size))
        return false;
    if (!file.seek(qint64(indexOffset)))
        return false;
    const QByteArray bytes = file.read(qint64(indexLength));
    if (bytes.size() != qsizetype(indexLength))
        return false;
    if (!parseKalog11Index(bytes, index))
        return false;
    // A channel ID that occurs twice resolves to its last record.
    for (qsizetype i = 0; i < index.channelRecords.size(); ++i)
        channelMap.insert(index.channelRecords.at(i).channelId, i);
    m_descriptor = file.handle();
    m_size = size;
    return true;
}

void Kalog11Reader::close()
{
    file.close();
    m_descriptor = -1;
    m_size = 0;
    // What is kept from here down is keyed by this file's offsets or channel IDs and would be
    // wrong for the next. The damagedChannel callback stays set.
    index = Kalog11Index();
    channelMap.clear();
    timeCache.clear();
    m_cutTimes.clear();
    m_orders.clear();
    m_toldDamaged.clear();
}

bool Kalog11Reader::hasValueData() const
{
    // One channel with a value blob is enough. Offset 0 is where the file's magic stands, so it
    // cannot be that of a blob.
    for (const Kalog11ChannelRecord &r : index.channelRecords)
        if (r.valueBlobOffset > 0 && r.valueBlobCompressedSize > 0)
            return true;
    return false;
}

// Searches the last kTrailerSearch bytes for a trailer with its index directly before it, or gives
// -1. A trailer at the very end is found as well, so the caller has to compare the position with
// the file size.
qint64 Kalog11Reader::trailerBeforeTheEnd(QIODevice &device)
{
    const qint64 size = device.size();
    const qint64 from = std::max<qint64>(kKalog11HeaderSize, size - kTrailerSearch);
    if (size < kKalog11HeaderSize + kKalog11TrailerSize || !device.seek(from))
        return -1;
    const QByteArray tail = device.read(size - from);
    const QByteArray magic(kKalogIndexMagic, 8);
    // Goes from the last hit to the first. At hit 0 the search is ended by hand, since lastIndexOf
    // takes -1 as the last position and would start over.
    for (qsizetype at = tail.lastIndexOf(magic); at >= 0; at = at > 0 ? tail.lastIndexOf(magic, at - 1) : -1) {
        if (at + kKalog11TrailerSize > tail.size())
            continue;
        const auto *t = reinterpret_cast<const uint8_t *>(tail.constData() + at);
        const quint64 indexOffset = qFromLittleEndian<quint64>(t + 8);
        const quint32 indexLength = qFromLittleEndian<quint32>(t + 16);
        const qint64 trailerAt = from + at;
        // The magic may occur by chance in a blob. A hit counts only if its index ends where the
        // trailer begins: offset 4096 and length 904 fit a trailer at 5000 and no other.
        if (qFromLittleEndian<quint32>(t + 20) == kKalog11TrailerVersion && indexLength >= 8
            && indexOffset >= quint64(kKalog11HeaderSize) && indexOffset + indexLength == quint64(trailerAt))
            return trailerAt;
    }
    return -1;
}

// Counts the leading times only: with a span of 100 to 200, the times 100, 150, 900, 180 give 2,
// since nothing after the first stray time is relied on.
qsizetype Kalog11Reader::timesInSpan(const QList<double> &times, qint64 first, qint64 last)
{
    const auto lo = double(first);
    const auto hi = double(last);
    // Written as the negation, so that a NaN is outside too.
    const auto outside = std::find_if(times.cbegin(), times.cend(), [&](double t) { return !(t >= lo && t <= hi); });
    return qsizetype(outside - times.cbegin());
}

// Turns freshly decoded times into the cached list that channels share. It changes the caches
// without a lock, so it must not run inside the parallel pass of readChannels.
std::shared_ptr<QList<double>> Kalog11Reader::keepTimes(qint64 offset, QList<double> decoded)
{
    const qsizetype inSpan = timesInSpan(decoded, index.firstTimestamp, index.lastTimestamp);
    // The cut comes before the sort, as it also removes any NaN, which would break the ordering
    // the sort needs. The offset is noted so that each channel read with these times can be told
    // as damaged.
    if (inSpan < decoded.size()) {
        decoded.resize(inSpan);
        m_cutTimes.insert(offset);
    }
    if (!std::is_sorted(decoded.cbegin(), decoded.cend())) {
        // Entry i is the place in the file of the i-th time after sorting: times 10, 30, 20 give
        // 0, 2, 1. The sort is stable, so samples with equal times stay in file order.
        auto order = std::make_shared<std::vector<qsizetype>>(size_t(decoded.size()));
        std::iota(order->begin(), order->end(), qsizetype(0));
        std::stable_sort(order->begin(), order->end(),
                         [&decoded](qsizetype a, qsizetype b) { return decoded.at(a) < decoded.at(b); });
        QList<double> sorted;
        sorted.reserve(decoded.size());
        for (const qsizetype from : *order)
            sorted.append(decoded.at(from));
        decoded = std::move(sorted);
        m_orders.insert(offset, std::move(order));
    }
    auto times = std::make_shared<QList<double>>(std::move(decoded));
    timeCache.insert(offset, times);
    return times;
}

void Kalog11Reader::putInTimeOrder(qint64 timeOffset, std::shared_ptr<QList<double>> &times,
                                   QList<double> &values) const
{
    // An order is kept only for times that were not ascending in the file; without one, times and
    // values already match.
    const auto found = m_orders.constFind(timeOffset);
    if (found == m_orders.constEnd() || !times || values.isEmpty())
        return;
    const std::vector<qsizetype> &order = **found;
    QList<double> ordered;
    ordered.reserve(qsizetype(order.size()));
    // With order 0, 2, 1 the values a, b, c become a, c, b. Values past the end of the order have
    // no time and are dropped.
    if (values.size() >= qsizetype(order.size())) {
        for (const qsizetype from : order)
            ordered.append(values.at(from));
        values = std::move(ordered);
        return;
    }
    // With fewer values than times, only times that have a value remain: sorted times 10, 20, 30,
    // order 0, 2, 1 and values a, b give 10, 30 and a, b. The list is a new one because the cached
    // times may serve other channels too.
    auto own = std::make_shared<QList<double>>();
    own->reserve(values.size());
    ordered.reserve(values.size());
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i] < values.size()) {
            own->append(times->at(qsizetype(i)));
            ordered.append(values.at(order[i]));
        }
    }
    times = std::move(own);
    values = std::move(ordered);
}

void Kalog11Reader::tellDamaged(unsigned int channelId)
{
    if (m_toldDamaged.contains(channelId))
        return;
    // Noted before the call and even with no callback set, so a channel is told once per opened
    // file, and a callback set late misses the earlier ones.
    m_toldDamaged.insert(channelId);
    if (damagedChannel)
        damagedChannel(channelId);
}

// Reads through the one file object and moves its position, so calls must not overlap. False means
// an unknown channel, a blob that could not be read or decoded, or no time within the span.
bool Kalog11Reader::readChannel(unsigned int channelId, std::shared_ptr<QList<double>> &times, QList<double> &values)
{
    const auto found = channelMap.constFind(qint32(channelId));
    if (found == channelMap.constEnd() || *found < 0 || *found >= index.channelRecords.size())
        return false;
    const Kalog11ChannelRecord &r = index.channelRecords.at(*found);
    if (const auto cached = timeCache.constFind(r.timeBlobOffset); cached != timeCache.constEnd()) {
        times = *cached;
    } else {
        QList<double> decoded;
        if (!readBlob(file, r.timeBlobOffset, r.timeBlobCompressedSize, r.timeBlobRawSize, decoded)) {
            tellDamaged(channelId);
            return false;
        }
        times = keepTimes(r.timeBlobOffset, std::move(decoded));
    }
    const bool read = readBlob(file, r.valueBlobOffset, r.valueBlobCompressedSize, r.valueBlobRawSize, values);
    // Cut times make a channel damaged though the read succeeds: the samples before the cut are
    // still returned.
    if (!read || m_cutTimes.contains(r.timeBlobOffset))
        tellDamaged(channelId);
    if (read)
        putInTimeOrder(r.timeBlobOffset, times, values);
    return read && !times->isEmpty();
}

// Results stand at the same index as their channel ID. An unknown channel, or one whose times fail
// twice, keeps null times; one whose values fail gets an empty list.
void Kalog11Reader::readChannels(const std::vector<unsigned int> &channelIds, std::vector<std::shared_ptr<QList<double>>> &times,
                                std::vector<QList<double>> &values)
{
    const size_t count = channelIds.size();
    times.assign(count, nullptr);
    values.assign(count, {});
    std::vector<const Kalog11ChannelRecord *> records(count, nullptr);
    for (size_t i = 0; i < count; ++i) {
        const auto found = channelMap.constFind(qint32(channelIds[i]));
        if (found != channelMap.constEnd() && *found >= 0 && *found < index.channelRecords.size())
            records[i] = &index.channelRecords.at(*found);
    }
    // The time arrays not decoded yet, each once however many channels share it.
    std::vector<const Kalog11ChannelRecord *> timeRecords;
    QSet<qint64> pending;
    for (const Kalog11ChannelRecord *r : records) {
        if (r && !timeCache.contains(r->timeBlobOffset) && !pending.contains(r->timeBlobOffset)) {
            pending.insert(r->timeBlobOffset);
            timeRecords.push_back(r);
        }
    }
    // The time arrays and the values in one pass, each a task of its own: the values do not need
    // their times to decode, and a pass of the times alone, fewer and of uneven sizes, would keep
    // most threads waiting for its longest before any value began.
    const size_t timeCount = timeRecords.size();
    std::vector<QList<double>> decodedTimes(timeCount);
    // One char per task and not a vector<bool>, whose neighbouring flags share a byte that several
    // threads would write.
    std::vector<char> timesRead(timeCount, 0);
    // A value array's failure is told only where its times decoded, as a pass after them would.
    std::vector<size_t> valueFailures(count, 0);
    // For three channels with time offsets 512, 512 and 900, tasks 0 and 1 decode the two time
    // arrays and tasks 2 to 4 decode values[0] to values[2]. A task writes only its own slots, so
    // no lock is needed.
    forEachIndexInParallel(int64_t(timeCount + count), [&](int64_t task) {
        if (size_t(task) < timeCount) {
            const Kalog11ChannelRecord &r = *timeRecords[size_t(task)];
            timesRead[size_t(task)] = readBlobAt(r.timeBlobOffset, r.timeBlobCompressedSize, r.timeBlobRawSize,
                                                 decodedTimes[size_t(task)]);
            return;
        }
        const size_t i = size_t(task) - timeCount;
        if (const Kalog11ChannelRecord *r = records[i])
            readBlobAt(r->valueBlobOffset, r->valueBlobCompressedSize, r->valueBlobRawSize, values[i],
                       &valueFailures[i]);
    });
    for (size_t i = 0; i < timeCount; ++i) {
        if (timesRead[i])
            keepTimes(timeRecords[i]->timeBlobOffset, std::move(decodedTimes[i]));
    }
    for (size_t i = 0; i < count; ++i) {
        if (!records[i])
            continue;
        if (const auto cached = timeCache.constFind(records[i]->timeBlobOffset); cached != timeCache.constEnd()) {
            times[i] = *cached;
            // Set only when the decoding itself failed. Bad sizes or a short read leave 0 and give
            // no warning, but the empty list still marks the channel as damaged.
            if (valueFailures[i])
                warnDecompress(valueFailures[i]);
            if (values[i].isEmpty() || m_cutTimes.contains(records[i]->timeBlobOffset))
                tellDamaged(channelIds[i]);
            if (times[i]->isEmpty())
                values[i] = QList<double>();
            putInTimeOrder(records[i]->timeBlobOffset, times[i], values[i]);
        }
    }
    // A time array that did not decode is tried again per channel, with its warning, as a channel
    // read alone would; the values decoded beside it go, as they would not have been read.
    for (size_t i = 0; i < count; ++i) {
        if (records[i] && !times[i]) {
            // readChannel returns before it touches the values when the times fail again, so they
            // are emptied here.
            values[i] = QList<double>();
            readChannel(channelIds[i], times[i], values[i]);
        }
    }
}

// The counterpart of readBlob for several threads: pread takes its offset as an argument and moves
// no shared position, and no member is changed. On failure the output list is empty.
bool Kalog11Reader::readBlobAt(qint64 offset, qint64 compressedSize, qint64 rawSize, QList<double> &out,
                               size_t *failure) const
{
    out.clear();
    if (!blobSizesUsable(compressedSize, rawSize) || offset < 0)
        return false;
    // Subtracting from the size, instead of adding offset and length, keeps large numbers from the
    // index from overflowing.
    if (m_descriptor < 0 || offset > m_size || compressedSize > m_size - offset)
        return false;
    QByteArray frame(qsizetype(compressedSize), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < frame.size()) {
        const ssize_t n = ::pread(m_descriptor, frame.data() + done, size_t(frame.size() - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        // A short read goes on from where it stopped; 0 means the file ended before the blob did.
        if (n <= 0)
            return false;
        done += qsizetype(n);
    }
    return decodeFrame(frame, rawSize, out, failure);
}

bool Kalog11Reader::readBlob(QIODevice &device, qint64 offset, qint64 compressedSize, qint64 rawSize,
                             QList<double> &out)
{
    out.clear();
    if (!blobSizesUsable(compressedSize, rawSize) || offset < 0)
        return false;
    // Sizes come from the index: bound them by the file before allocating anything.
    if (!device.isSequential() && (offset > device.size() || compressedSize > device.size() - offset))
        return false;
    if (!device.seek(offset))
        return false;
    const QByteArray frame = device.read(compressedSize);
    if (frame.size() != compressedSize)
        return false;
    return decodeFrame(frame, rawSize, out, nullptr);
}
