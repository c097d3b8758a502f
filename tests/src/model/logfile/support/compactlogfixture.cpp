/*
 * Assembles CompactLog bytes in memory: each block function writes a type byte and then its
 * fields, fixed-width ones in little-endian order on any host. Value lists pass through zigZag and
 * varint and, if asked, packZeroRuns. Callers join the blocks, wrap them with container, which
 * compresses only the blocks and not the header, and may add an index and trailer with
 * withTrailer. Lengths and offsets are written as given or narrowed without checks, so callers
 * must keep them in range.
 */
#include "compactlogfixture.h"

#include "logfixtures.h"

#include <QtEndian>

#include <zlib.h>
#include <zstd.h>

namespace compactlogfixture {

namespace {

void appendU16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}
void appendU32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}
void appendU64(QByteArray &out, quint64 v)
{
    char b[8];
    qToLittleEndian(v, b);
    out.append(b, 8);
}

// Packing works on the joined bytes, so one run can span several values: 0, 0, 0 becomes the two
// bytes 00 03.
QByteArray valueBytes(const QList<qint64> &values, bool packed)
{
    QByteArray plain;
    for (qint64 v : values)
        plain += zigZag(v);
    return packed ? packZeroRuns(plain) : plain;
}

} // namespace

// Seven bits per byte, lowest first, with the high bit set while more follow: 300 gives AC 02. The
// loop tests at its end so that 0 still yields one byte.
QByteArray varint(quint64 value)
{
    QByteArray out;
    do {
        uint8_t b = value & 0x7F;
        value >>= 7;
        if (value)
            b |= 0x80;
        out.append(char(b));
    } while (value);
    return out;
}

QByteArray zigZag(qint64 value)
{
    // Maps 0, -1, 1, -2 to 0, 1, 2, 3, keeping small negatives short. The left shift is done
    // unsigned so that large values cannot overflow a signed type.
    return varint((quint64(value) << 1) ^ quint64(value >> 63));
}

QByteArray packZeroRuns(const QByteArray &plain)
{
    QByteArray out;
    for (qsizetype i = 0; i < plain.size();) {
        if (plain.at(i) != 0) {
            out.append(plain.at(i++));
            continue;
        }
        int run = 0;
        // The run length has to fit in one byte, so 300 zeros become 00 FF 00 2D. A lone zero
        // grows to 00 01.
        while (i < plain.size() && plain.at(i) == 0 && run < 255) {
            ++run;
            ++i;
        }
        out.append('\0');
        out.append(char(run));
    }
    return out;
}

QByteArray groupDefinition(quint32 groupId, const QList<FixtureChannel> &channels, quint32 period)
{
    QByteArray out(1, '\0');
    appendU32(out, groupId);
    appendU16(out, quint16(channels.size()));
    for (const FixtureChannel &c : channels) {
        appendU32(out, c.id);
        out.append(char(c.decimals));
        // The length takes one byte, so names and units must be shorter than 256 bytes.
        out.append(char(c.name.size()));
        out += c.name;
        out.append(char(c.units.size()));
        out += c.units;
    }
    appendU32(out, period);
    return out;
}

QByteArray absoluteValues(quint32 groupId, quint64 timestampNs, const QList<qint64> &values, bool packed)
{
    QByteArray out(1, char(packed ? 17 : 16));
    appendU32(out, groupId);
    appendU64(out, timestampNs);
    return out + valueBytes(values, packed);
}

QByteArray deltaValues(quint32 groupId, qint32 tickDelta, const QList<qint64> &values, bool packed)
{
    QByteArray out(1, char(packed ? 9 : 8));
    appendU32(out, groupId);
    out += varint(quint32((quint32(tickDelta) << 1) ^ quint32(tickDelta >> 31)));
    return out + valueBytes(values, packed);
}

QByteArray event(quint64 timestampNs, quint32 id, quint32 value)
{
    QByteArray out(1, char(24));
    appendU64(out, timestampNs);
    appendU32(out, id);
    appendU32(out, value);
    return out;
}

QByteArray meta(const QByteArray &key, const QByteArray &value)
{
    QByteArray out(1, char(32));
    out.append(char(key.size()));
    out += key;
    out.append(char(value.size()));
    return out + value;
}

QByteArray checksum(const QByteArray &covered, qint64 second)
{
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(covered.constData()), uInt(covered.size())));
    QByteArray out(1, char(40));
    appendU64(out, 32);
    appendU32(out, crc);
    // Any non-negative `second` replaces the second copy, which lets a test make the two disagree.
    appendU32(out, second < 0 ? crc : quint32(second));
    return out;
}

QByteArray container(const QByteArray &blocks, int compression, const QByteArray &magic)
{
    QByteArray out = magic;
    // The explicit length is needed because the first byte is zero and would otherwise end the
    // string.
    out += QByteArray("\x00\x01", 2);
    out += QByteArray(16, '\0');
    out.append(char(compression));
    out += QByteArray(5, '\0');
    if (compression == Lz4) {
        out += lz4Frame(blocks);
    } else if (compression == Zstd) {
        QByteArray z(qsizetype(ZSTD_compressBound(size_t(blocks.size()))), '\0');
        const size_t n = ZSTD_compress(z.data(), size_t(z.size()), blocks.constData(), size_t(blocks.size()), 3);
        // The buffer was sized for the worst case; without this cut, unused zero bytes would
        // follow the frame.
        z.resize(qsizetype(n));
        out += z;
    } else {
        // Any other compression number also lands here: the header carries it while the blocks
        // stay as they are.
        out += blocks;
    }
    return out;
}

// The offset is not checked against the file, so a test can name a wrong one.
QByteArray withTrailer(const QByteArray &file, quint64 indexOffset, const QByteArray &index)
{
    QByteArray out = file + index + "KALOGIDX";
    appendU64(out, indexOffset);
    appendU32(out, quint32(index.size()));
    appendU32(out, 1);
    return out;
}

} // namespace compactlogfixture
