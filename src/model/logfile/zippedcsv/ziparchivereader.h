#pragma once

// The one place that talks to libzip: reads the first entry of an archive on disk, with a
// password, into memory. Stored, deflate and bzip2 entries are read; other methods (LZMA,
// zstd, ...) are refused by name rather than half-read.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

struct zip;
struct zip_file;

class ZipArchiveReader
{
public:
    enum class Result {
        Ok,
        OpenFailed, // no archive at the path, or not a readable zip
        NoEntries,
        UnsupportedMethod, // an entry compression this build does not read
        TooLarge, // the entry exceeds the size limit or the available memory
        EntryOpenFailed, // wrong or missing password, unsupported encryption, damaged entry
        ReadFailed, // damaged data, CRC mismatch, or more bytes than the entry declares
    };

    explicit ZipArchiveReader(const QByteArray &password);
    ~ZipArchiveReader();
    ZipArchiveReader(const ZipArchiveReader &) = delete;
    ZipArchiveReader &operator=(const ZipArchiveReader &) = delete;

    Result open(const QString &path);
    // Reads the first entry whole, in 64 KiB reads; refuses, before reading, an entry whose
    // declared size exceeds sizeLimit or the memory the system has available.
    Result readFirstEntry(QByteArray &out, qint64 sizeLimit);
    // The same entry handed over as it is inflated: `space(room)` gives where the next bytes go
    // and sets how many fit (at least one), `filled(count)` takes the bytes read there and may
    // stop the read by returning false (the read then ends Ok: the caller knows why).
    using EntrySpace = std::function<char *(qint64 &room)>;
    using EntryFilled = std::function<bool(qint64 count)>;
    Result readFirstEntry(qint64 sizeLimit, const EntrySpace &space, const EntryFilled &filled);
    void close();

    // The size the entry being read declares, once readFirstEntry has accepted it.
    qint64 declaredSize() const { return m_declaredSize; }
    // The zip library's error code of the last failure (0 when it gave none).
    int errorCode() const { return m_errorCode; }
    // Whether the last failure was the entry refusing the password: none given, or a wrong one.
    bool passwordRefused() const;
    // What went wrong, for the log; never holds the password.
    QString errorText() const { return m_errorText; }

private:
    Result fail(Result result, int code, const QString &text);

    QByteArray m_password;
    zip *m_archive = nullptr;
    qint64 m_declaredSize = 0;
    int m_errorCode = 0;
    QString m_errorText;
};

// Bytes of memory the system reports as available, or -1 when it does not say.
qint64 availableMemoryBytes();
