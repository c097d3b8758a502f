#pragma once

#include "log.pb.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QTemporaryDir;

// Small logs written by our own record writers, described as a list of samples.
struct FixtureRecord
{
    quint64 time;
    quint32 id;
    double value;
};

QByteArray recordBytes(const QList<FixtureRecord> &records);
// Header record followed by the plain records.
QByteArray plainStream(const QList<FixtureRecord> &records);
QByteArray headerRecord(const api::LogFileHeader &header);
// Splits a record stream into its header and the bytes after it; false when no header parses.
bool splitRecordStream(const QByteArray &stream, api::LogFileHeader &header, QByteArray &records);
// The sample records as "time id value" lines (time in whole microseconds); "bad record" ends a
// cut-off one.
QStringList describeRecordBytes(const QByteArray &records);
// How an LZ4 frame of 64 KiB blocks is written: linked blocks with a content checksum unless told.
struct Lz4FrameOptions
{
    bool independentBlocks = false;
    bool blockChecksums = false;
    bool contentChecksum = true;
    bool contentSize = false;
};
// A compressed framed stream: header record with the given compression type, then the record
// bytes split into `frames` LZ4 frames of about equal size.
QByteArray compressedStream(const QList<FixtureRecord> &records, int frames = 1,
                            api::LogCompressionType type = api::LZ44KBlock, const Lz4FrameOptions &options = {});
QByteArray lz4Frame(const QByteArray &content, const Lz4FrameOptions &options = {});
// Records of `channels` channels at `step` microseconds for `count` instants.
QList<FixtureRecord> rampRecords(int channels, int count, quint64 step = 1000, quint64 start = 0);
QString writeFixture(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes);
// The value of the last open-profile detail of that name, empty when there is none.
QString profileValue(const char *name);
// The converted stream of the file at `path` up to the records that its first record without the
// marker puts in doubt (and within its first `size` bytes when given), its records stably sorted by
// time, as the open of a log holds it; empty when nothing converts.
QByteArray sortedRecordStream(const QString &path, qint64 size = -1);
// The SHA-256 of the first `count` numbers of `list` as they lie in memory, in hex: equal only
// when they are equal bit for bit.
QString digestOf(const QList<double> &list, qsizetype count);
// What an open leaves for the rest of the program, as text: the code, the road it took, the
// header, the time range and count, and each channel's sample count with the digests of its times
// and values (digestOf), in the store's order, with the first channel whose time list it shares.
QStringList describeOpen(const QString &path);
