#pragma once

// Stand-ins for the log readers. A test puts one in the place of the built-in reader of the same
// name (putLogReader), so that a log of that format reads through the test's own functions, and
// puts the built-in list back when done (logFormatReaders() = builtInLogReaders()).

#include "compactlogformatreader.h"
#include "logformatreader.h"

#include <QFileDevice>
#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

// The list's reader of this name, or null.
inline std::shared_ptr<const LogFormatReader> logReaderNamed(const char *name)
{
    for (const auto &reader : logFormatReaders()) {
        if (std::strcmp(reader->name(), name) == 0)
            return reader;
    }
    return nullptr;
}

// In the place of the list's reader of the same name; at the end when there is none.
inline void putLogReader(std::shared_ptr<const LogFormatReader> reader)
{
    LogFormatReaderList &readers = logFormatReaders();
    const auto same = std::find_if(readers.begin(), readers.end(), [&](const auto &entry) {
        return std::strcmp(entry->name(), reader->name()) == 0;
    });
    if (same != readers.end())
        *same = std::move(reader);
    else
        readers.push_back(std::move(reader));
}

// Stands for a build without that reader.
inline void removeLogReader(const char *name)
{
    LogFormatReaderList &readers = logFormatReaders();
    readers.erase(std::remove_if(readers.begin(), readers.end(),
                                 [&](const auto &entry) { return std::strcmp(entry->name(), name) == 0; }),
                  readers.end());
}

// Whether a file of these first bytes opens through a series road in memory.
inline bool readsSeriesInMemory(const QByteArray &firstBytes)
{
    const LogFormatReaderList &readers = logFormatReaders();
    return std::any_of(readers.begin(), readers.end(), [&](const auto &reader) {
        return reader->recognises(firstBytes) && reader->readsSeries(false);
    });
}

// A converter in a built-in reader's place: the files that reader knows are read through the
// records this function writes, on both roads, as a converter of that format would be.
class ConvertingStandIn : public LogFormatReader
{
public:
    using Convert = std::function<int(QIODevice &input, QIODevice &output, const ChannelIdTranslation &translation)>;

    ConvertingStandIn(const char *standsInFor, Convert convert)
        : m_builtIn(findBuiltIn(standsInFor)), m_convert(std::move(convert))
    { }

    const char *name() const override { return m_builtIn->name(); }
    bool recognises(const QByteArray &firstBytes) const override { return m_builtIn->recognises(firstBytes); }
    bool writesRecords() const override { return true; }
    LogFileError writeRecords(QIODevice &input, QIODevice &output, LogRecordsWrite &write) const override
    {
        return LogFileError(m_convert(input, output, write.translation));
    }

private:
    static std::shared_ptr<const LogFormatReader> findBuiltIn(const char *name)
    {
        for (const auto &reader : builtInLogReaders()) {
            if (std::strcmp(reader->name(), name) == 0)
                return reader;
        }
        return nullptr;
    }

    std::shared_ptr<const LogFormatReader> m_builtIn;
    Convert m_convert;
};

// A CompactLog reader whose container decodes are the test's; a decode left empty is the
// built-in one.
class CompactLogStandIn : public CompactLogFormatReader
{
public:
    std::function<int(QIODevice &input, LogSeriesStore &store, ChannelConstants &constants,
                      api::LogFileHeader *header)>
        toSeries;
    std::function<int(QIODevice &input, std::vector<uint8_t> &output, ChannelConstants &constants)> toBuffer;
    std::function<int(QIODevice &input, QFileDevice &output, ChannelConstants &constants)> toDevice;

protected:
    int decodeToSeries(QIODevice &input, LogSeriesStore &store, ChannelConstants &constants,
                       api::LogFileHeader *header, LogTakenBackTimes &takenBack) const override
    {
        return toSeries ? toSeries(input, store, constants, header)
                        : CompactLogFormatReader::decodeToSeries(input, store, constants, header, takenBack);
    }
    int decodeToBuffer(QIODevice &input, std::vector<uint8_t> &output, ChannelConstants &constants,
                       LogTakenBackTimes &takenBack) const override
    {
        return toBuffer ? toBuffer(input, output, constants)
                        : CompactLogFormatReader::decodeToBuffer(input, output, constants, takenBack);
    }
    int decodeToDevice(QIODevice &input, QFileDevice &output, ChannelConstants &constants,
                       LogTakenBackTimes &takenBack) const override
    {
        return toDevice ? toDevice(input, output, constants)
                        : CompactLogFormatReader::decodeToDevice(input, output, constants, takenBack);
    }
};
