#pragma once

#include <QFile>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QIODevice;

// The indexed log file: a 32-byte "KALOG1.1" header, one Zstandard frame per time and value
// array, a little-endian index, and the 24-byte "KALOGIDX" trailer that locates the index.
inline constexpr char kKalog11Magic[] = "KALOG1.1";
inline constexpr char kKalogIndexMagic[] = "KALOGIDX";
inline constexpr qint64 kKalog11HeaderSize = 32;
inline constexpr qint64 kKalog11TrailerSize = 24;
inline constexpr quint32 kKalog11TrailerVersion = 1;
inline constexpr qint32 kKalog11IndexKind = 2;

struct Kalog11AuxRecord
{
    qint32 a = 0;
    qint32 b = 0;
    qint32 c = 0;
    QList<int> values;
};

struct Kalog11ChannelRecord
{
    qint32 channelId = 0;
    qint32 reserved = 0;
    qint32 sampleCount = 0;
    QString name;
    QString units;
    qint64 timeBlobOffset = 0;
    qint64 timeBlobCompressedSize = 0;
    qint64 timeBlobRawSize = 0;
    qint64 valueBlobOffset = 0;
    qint64 valueBlobCompressedSize = 0;
    qint64 valueBlobRawSize = 0;
};

struct Kalog11Index
{
    qint64 firstTimestamp = 0;
    qint64 lastTimestamp = 0;
    qint32 indexKind = 0;
    QList<Kalog11AuxRecord> auxRecords;
    QList<Kalog11ChannelRecord> channelRecords;
    qint64 totalSamples = 0;
};

// Parses an index; false for a malformed one. Counts are checked against the bytes left
// before anything is allocated for them.
bool parseKalog11Index(const QByteArray &bytes, Kalog11Index &index);
QByteArray serializeKalog11Index(const Kalog11Index &index);
QByteArray kalog11Header();
QByteArray kalog11Trailer(quint64 indexOffset, quint32 indexLength);

// Opens an indexed log by its trailer and index, and decompresses one channel's arrays on
// request; a time array that several channels share is decoded once.
//
// The arrays carry no checksum, so a damaged blob may decompress into numbers: the one thing the
// file itself rules out is a time outside the index's first to last time stamp. A time array is
// taken up to its first such time, and a channel whose time array was cut so, or whose value array
// does not decompress, is damaged. Times that go back within the span are put in order, each value
// with its time.
class Kalog11Reader
{
public:
    bool open(const QString &path);
    void close();
    bool hasValueData() const;
    bool readChannel(unsigned int channelId, std::shared_ptr<QList<double>> &times, QList<double> &values);
    // Reads many channels at once, their arrays decompressed side by side: the shared time arrays
    // first, then the values. `times` and `values` get one entry per id, as readChannel fills
    // them; a channel that does not read has no values and warns as readChannel does.
    void readChannels(const std::vector<unsigned int> &channelIds, std::vector<std::shared_ptr<QList<double>>> &times,
                      std::vector<QList<double>> &values);
    static bool readBlob(QIODevice &device, qint64 offset, qint64 compressedSize, qint64 rawSize, QList<double> &out);
    // Where the trailer of an indexed log that bytes were written after lies: a "KALOGIDX" trailer
    // among the file's last kTrailerSearch bytes, right behind the index it names. -1 when none.
    static constexpr qint64 kTrailerSearch = 1024 * 1024;
    static qint64 trailerBeforeTheEnd(QIODevice &device);
    // How many of `times` lie inside [first, last] before the first that does not.
    static qsizetype timesInSpan(const QList<double> &times, qint64 first, qint64 last);
    // When a read finds the channel damaged: told once a channel, from the reading thread.
    std::function<void(unsigned int)> damagedChannel;
    bool isDamaged(unsigned int channelId) const { return m_toldDamaged.contains(channelId); }

    QFile file;
    Kalog11Index index;
    QHash<qint32, qsizetype> channelMap;
    QHash<qint64, std::shared_ptr<QList<double>>> timeCache;

private:
    bool readTrailerAndIndex();
    // readBlob through positioned reads of the open file, which several threads may make at once.
    bool readBlobAt(qint64 offset, qint64 compressedSize, qint64 rawSize, QList<double> &out,
                    size_t *failure = nullptr) const;
    // Caches a decoded time array, cut to its times inside the span and put in order.
    std::shared_ptr<QList<double>> keepTimes(qint64 offset, QList<double> decoded);
    // Puts a channel's values in the order its time array was put in; a channel with fewer values
    // than times gets a time array of its own, of the times it has values for.
    void putInTimeOrder(qint64 timeOffset, std::shared_ptr<QList<double>> &times, QList<double> &values) const;
    void tellDamaged(unsigned int channelId);

    // Time arrays cut at a time outside the span, by offset.
    QSet<qint64> m_cutTimes;
    // Of time arrays that were not in order, by offset: for each place in order, the place the
    // time had in the file.
    QHash<qint64, std::shared_ptr<const std::vector<qsizetype>>> m_orders;
    QSet<unsigned int> m_toldDamaged;

    // Taken once the file is open, so the threads of readChannels only read them.
    int m_descriptor = -1;
    qint64 m_size = 0;
};
