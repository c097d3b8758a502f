#pragma once

#include <QByteArray>
#include <QList>

// Writes CompactLog blocks and containers for tests, block by block, so that a fixture reads as
// the list of blocks it holds.
struct FixtureChannel
{
    quint32 id;
    quint8 decimals = 0;
    QByteArray name = {};
    QByteArray units = {};
};

namespace compactlogfixture {

QByteArray groupDefinition(quint32 groupId, const QList<FixtureChannel> &channels, quint32 period);
// Values are the signed integers before zig-zag encoding; `packed` applies zero-run packing.
QByteArray absoluteValues(quint32 groupId, quint64 timestampNs, const QList<qint64> &values, bool packed = false);
QByteArray deltaValues(quint32 groupId, qint32 tickDelta, const QList<qint64> &values, bool packed = false);
QByteArray event(quint64 timestampNs, quint32 id, quint32 value);
QByteArray meta(const QByteArray &key, const QByteArray &value);
// A checksum block over the given covered bytes (both copies equal unless `second` is given).
QByteArray checksum(const QByteArray &covered, qint64 second = -1);
QByteArray varint(quint64 value);
QByteArray zigZag(qint64 value);
QByteArray packZeroRuns(const QByteArray &plain);

enum Compression {
    Stored = 0,
    Lz4 = 1,
    Zstd = 2
};
QByteArray container(const QByteArray &blocks, int compression = Stored, const QByteArray &magic = "KALOG1.0");
// A "KALOGIDX" trailer naming `indexOffset`, with `index` bytes before it.
QByteArray withTrailer(const QByteArray &file, quint64 indexOffset, const QByteArray &index = {});

} // namespace compactlogfixture
