// The zipped CSV archive: its password and entry size limit, and reading its first entry into
// records or series.

#include "klfloader.h"
#include "localfilename.h"

#include "compactlogsinks.h"
#include "framedrecordstream.h"
#include "log.pb.h"
#include "logfilelogging.h"
#include "logmessage.h"
#include "logseriesstore.h"
#include "openprofiler.h"
#include "recordorder.h"
#include "threadlimit.h"
#include "ziparchivereader.h"

#include <QDataStream>
#include <QDebug>
#include <QElapsedTimer>
#include <QFileDevice>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <tuple>

namespace {

// Built on the first call, so a setter or a load may come first. The setter writes through the
// same reference without a lock: a change must not run while another thread opens an archive.
QByteArray &archivePassword()
{
    static QByteArray password;
    return password;
}

qint64 &entrySizeLimit()
{
    // 2 GiB, or 2147483648 bytes, until setKlfEntrySizeLimit replaces it.
    static qint64 limit = kDefaultKlfEntryLimit;
    return limit;
}

} // namespace

namespace {

// Opens the archive the input reads and reads its first entry through `read`: 0, or the code
// the failure has, with its warning.
int readFirstEntry(QIODevice *input, const std::function<ZipArchiveReader::Result(ZipArchiveReader &)> &read)
{
    // The input serves only to name the file: the reader opens the archive by that name, and
    // nothing is read through the device. A null input fails the cast like a device that is no
    // file, and both end at the empty name below.
    const auto *file = qobject_cast<const QFileDevice *>(input);
    const QString archive = file ? reopenableName(*file) : QString();
    if (archive.isEmpty()) {
        qWarning() << "klfloader: the archive is not a file on disk";
        return LogFileReadWriteFailed;
    }
    ZipArchiveReader reader(archivePassword());
    if (reader.open(archive) != ZipArchiveReader::Result::Ok) {
        qWarning() << "klfloader: failed to open zip, error" << reader.errorCode();
        return LogFileReadWriteFailed;
    }
    // There is no default, so a compiler that checks enum switches can point out a Result added
    // later.
    switch (read(reader)) {
    case ZipArchiveReader::Result::Ok:
        return LogFileNoError;
    case ZipArchiveReader::Result::NoEntries:
        qWarning() << "klfloader: no entries in zip";
        return LogFileReadWriteFailed;
    case ZipArchiveReader::Result::EntryOpenFailed:
        qWarning() << "klfloader: failed to open zip entry, error" << reader.errorCode();
        // Asked only when the entry does not open; an archive that fails to open has already
        // returned with the general code above.
        return reader.passwordRefused() ? LogFileArchivePasswordRefused : LogFileReadWriteFailed;
    case ZipArchiveReader::Result::UnsupportedMethod:
    case ZipArchiveReader::Result::TooLarge:
        qWarning().noquote() << "klfloader: refusing the zip entry:" << reader.errorText();
        return LogFileReadWriteFailed;
    case ZipArchiveReader::Result::ReadFailed:
    case ZipArchiveReader::Result::OpenFailed:
        qWarning().noquote() << "klfloader: error reading zip entry:" << reader.errorText();
        break;
    }
    return LogFileReadWriteFailed;
}

// What both roads say of the records once the text is read: 0, or the code with its warning.
int checkRecords(bool outOfMemory, qint64 skippedRows, qint64 recordCount)
{
    // Must come first: parseCsvRecords drops its slices when memory runs out, so the count would
    // be 0 and the text would be reported as holding no samples.
    if (outOfMemory) {
        qWarning() << "klfloader: not enough memory for the records";
        return LogFileReadWriteFailed;
    }
    // Skipped rows alone fail nothing: 3 skipped beside 10 records give a warning and 0, while 3
    // skipped and no record give both warnings and LogFileUnknownFormat.
    if (skippedRows > 0)
        qWarning() << "klfloader: skipped" << skippedRows
                   << "rows whose time is negative, not finite or beyond the record time range";
    if (recordCount == 0) {
        qWarning() << "klfloader: no samples in the archive";
        return LogFileUnknownFormat;
    }
    return LogFileNoError;
}

} // namespace

int convertZippedCsvFile(QIODevice *input, QIODevice *output, const ChannelIdTranslation &columnMap)
{
    QElapsedTimer timer;
    timer.start();
    if (!output) {
        qWarning() << "klfloader: the archive is not a file on disk";
        return LogFileReadWriteFailed;
    }
    QByteArray csv;
    if (const int code = readFirstEntry(input,
                                        [&](ZipArchiveReader &reader) { return reader.readFirstEntry(csv, entrySizeLimit()); });
        code != LogFileNoError)
        return code;
    qCDebug(lcLogOpen) << "klfloader: zip extraction took" << timer.elapsed() << "ms, csvData size" << csv.size()
                       << "bytes";
    timer.restart();

    CsvRecords records = parseCsvRecords(csv, columnMap);
    // The records hold all the text says: it goes before they are written.
    csv = QByteArray();
    qCDebug(lcLogOpen) << "klfloader: CSV parsing took" << timer.elapsed() << "ms";
    // The records are counted here because writeCsvRecords empties each slice as it goes.
    if (const int code = checkRecords(records.outOfMemory, records.skippedRows, records.recordCount());
        code != LogFileNoError)
        return code;

    QDataStream stream(output);
    if (const int code = writeCsvStreamHeader(stream); code != LogFileNoError) {
        qWarning() << "klfloader: failed to write file header";
        return code;
    }
    // A write that falls short here leaves the header, and perhaps some records, in the output.
    return writeCsvRecords(stream, records);
}

int readZippedCsvToSeries(QIODevice &input, LogSeriesStore &store, ZippedCsvSeriesFacts &facts,
                          const ChannelIdTranslation &columnMap)
{
    QElapsedTimer timer;
    timer.start();
    // Reset before anything can fail, so a caller reusing the struct never sees the times or the
    // flag of an earlier read.
    facts = {};
    auto parser = std::make_unique<CsvSeriesReader>(columnMap);
    const int code = readFirstEntry(&input, [&](ZipArchiveReader &reader) {
        return reader.readFirstEntry(
            entrySizeLimit(),
            [&](qint64 &room) {
                // Asked for in here because the reader lives only inside readFirstEntry.
                parser->expectBytes(reader.declaredSize());
                return parser->space(room);
            },
            [&](qint64 count) { return parser->filled(count); });
    });
    // Called even when the read failed, since chunks may still be parsing on other threads; the
    // code is looked at afterwards.
    CsvSeries read = parser->finish();
    // Its chunks go before the series are handed over, which gives the freed memory back.
    parser.reset();
    // restart() returns the time so far and begins the next span, so "klf.store" covers the
    // hand-over alone. A failed read is recorded too.
    OpenProfiler::instance().addSpan(QStringLiteral("klf.inflateAndParse"), timer.restart());
    if (code != LogFileNoError)
        return code;
    // Returns 0 with the store unfilled, so callers must look at the flag before using it. Going
    // on to checkRecords would report no samples, as the record count is not set in this case.
    // Running out of memory outranks the order and gets its code below.
    if (read.rowsOutOfOrder && !read.outOfMemory) {
        facts.rowsOutOfOrder = true;
        return LogFileNoError;
    }
    if (const int checked = checkRecords(read.outOfMemory, read.skippedRows, read.recordCount);
        checked != LogFileNoError)
        return checked;
    facts.firstTime = read.firstTime;
    facts.lastTime = read.lastTime;
    // Past the last early return: cleared any sooner, a failed read would cost the caller what the
    // store held.
    store.clear();
    seriesfill::moveSeriesInto(read.series, store);
    OpenProfiler::instance().addSpan(QStringLiteral("klf.store"), timer.restart());
    return LogFileNoError;
}

void setKlfArchivePassword(const QByteArray &password)
{
    // Each load asks for the password anew, so a change holds from the next archive opened.
    archivePassword() = password;
}

void setKlfEntrySizeLimit(qint64 bytes)
{
    entrySizeLimit() = bytes;
}
