/*
 * Unpacks the first entry of a zip archive through libzip, whose functions are looked up at run
 * time when an archive is first opened. A reader is opened on a path and then read; the read
 * checks the entry's method, declared size and encryption before it inflates anything. The data
 * goes out through two callbacks, one lending space and one told how much was filled, and the
 * variant that returns a byte array is built on that same loop. Failures pass through one helper
 * that keeps the code and text for the caller to ask about afterwards.
 */
#include "ziparchivereader.h"
#include "latelibrary.h"
#include "localfilename.h"

#include <QFile>

#include <zip.h>

#include <algorithm>
#include <memory>
#include <new>

namespace {

constexpr qint64 kReadBufferSize = 65536;
// Method numbers of the zip format that older libzip headers do not name.
constexpr int kMethodZstd = 93;

QString methodName(int method)
{
    // Names a method for the error text only; an unlisted one keeps its number, so 98 reads
    // "method 98".
    switch (method) {
    case ZIP_CM_LZMA:
    case ZIP_CM_LZMA2:
        return QStringLiteral("LZMA");
    case ZIP_CM_XZ:
        return QStringLiteral("XZ");
    case kMethodZstd:
        return QStringLiteral("zstd");
    default:
        return QStringLiteral("method %1").arg(method);
    }
}

// A list of what is accepted: a method missing here is refused by number, before the entry is
// opened.
bool methodSupported(int method)
{
    return method == ZIP_CM_STORE || method == ZIP_CM_DEFLATE || method == ZIP_CM_BZIP2;
}

// libzip's entry points, from the library loaded at the first archive rather than with the
// program: libzip links the crypto and bzip2 libraries, which no other part of a start needs.
struct Zip
{
    zip_t *(*open)(const char *path, int flags, int *error);
    int (*set_default_password)(zip_t *archive, const char *password);
    zip_int64_t (*get_num_entries)(zip_t *archive, zip_flags_t flags);
    void (*stat_init)(zip_stat_t *stat);
    int (*stat_index)(zip_t *archive, zip_uint64_t index, zip_flags_t flags, zip_stat_t *stat);
    int (*encryption_method_supported)(zip_uint16_t method, int encode);
    zip_file_t *(*fopen_index)(zip_t *archive, zip_uint64_t index, zip_flags_t flags);
    zip_int64_t (*fread)(zip_file_t *file, void *buffer, zip_uint64_t count);
    int (*fclose)(zip_file_t *file);
    void (*discard)(zip_t *archive);
    zip_error_t *(*get_error)(zip_t *archive);
    zip_error_t *(*file_get_error)(zip_file_t *file);
    int (*error_code_zip)(const zip_error_t *error);
    void (*error_init_with_code)(zip_error_t *error, int code);
    void (*error_fini)(zip_error_t *error);
    const char *(*error_strerror)(zip_error_t *error);
};

// Loads libzip once per process; null, with `problem` saying why, when it cannot be loaded.
const Zip *zipLibrary(QString *problem)
{
    static QString loadProblem;
    // The initialiser of a static local runs once even when threads race for it, and a failed load
    // is remembered too: later calls get null and the same problem text without another try.
    static const Zip *const loaded = []() -> const Zip * {
        // Static because the pointers in the table lead into this library and are used long after
        // the lambda returns.
        static LateLibrary library(PELLARIS_LIBZIP_FILE);
        static Zip functions;
        // The chain stops at the first name that does not resolve. The half-filled table is then
        // never handed out, so callers need not test single pointers.
        const bool complete = library.resolve(functions.open, "zip_open")
            && library.resolve(functions.set_default_password, "zip_set_default_password")
            && library.resolve(functions.get_num_entries, "zip_get_num_entries")
            && library.resolve(functions.stat_init, "zip_stat_init")
            && library.resolve(functions.stat_index, "zip_stat_index")
            && library.resolve(functions.encryption_method_supported, "zip_encryption_method_supported")
            && library.resolve(functions.fopen_index, "zip_fopen_index")
            && library.resolve(functions.fread, "zip_fread") && library.resolve(functions.fclose, "zip_fclose")
            && library.resolve(functions.discard, "zip_discard")
            && library.resolve(functions.get_error, "zip_get_error")
            && library.resolve(functions.file_get_error, "zip_file_get_error")
            && library.resolve(functions.error_code_zip, "zip_error_code_zip")
            && library.resolve(functions.error_init_with_code, "zip_error_init_with_code")
            && library.resolve(functions.error_fini, "zip_error_fini")
            && library.resolve(functions.error_strerror, "zip_error_strerror");
        if (!complete) {
            loadProblem = QStringLiteral("the zip library could not be loaded: ") + library.errorString();
            return nullptr;
        }
        return &functions;
    }();
    if (!loaded && problem)
        *problem = loadProblem;
    return loaded;
}

// Only reached once an archive is open, so the library is loaded.
const Zip &zipFunctions()
{
    return *zipLibrary(nullptr);
}

// Lets a unique_ptr close the entry on every way out of the read, exceptions included. It is not
// called for a null file, so a failed open needs no special case.
struct FileCloser
{
    void operator()(zip_file_t *file) const { zipFunctions().fclose(file); }
};

// The text belongs to the error object, so it is copied into a QString before that object is
// released or its owner closed.
QString libraryText(zip_error_t *error)
{
    return QString::fromUtf8(zipFunctions().error_strerror(error));
}

// For a bare code with no archive behind it, as when opening fails. The error object must be set
// up before it is asked for text and released after the text has been copied.
QString libraryText(int code)
{
    zip_error_t details;
    zipFunctions().error_init_with_code(&details, code);
    const QString text = libraryText(&details);
    zipFunctions().error_fini(&details);
    return text;
}

} // namespace

// Minus one means the amount is unknown, which the size check takes as no further limit.
qint64 availableMemoryBytes()
{
    QFile info(QStringLiteral("/proc/meminfo"));
    if (!info.open(QIODevice::ReadOnly))
        return -1;
    while (!info.atEnd()) {
        const QByteArray line = info.readLine();
        if (!line.startsWith("MemAvailable:"))
            continue;
        // The padding between name and number varies, so runs of blanks are folded before
        // splitting: "MemAvailable:    2048 kB" gives 2048 as the second part, hence 2097152
        // bytes.
        const QList<QByteArray> parts = line.simplified().split(' ');
        bool ok = false;
        const qint64 kib = parts.size() >= 2 ? parts.at(1).toLongLong(&ok) : 0;
        return ok ? kib * 1024 : -1;
    }
    return -1;
}

ZipArchiveReader::ZipArchiveReader(const QByteArray &password) : m_password(password) { }

ZipArchiveReader::~ZipArchiveReader()
{
    close();
}

bool ZipArchiveReader::passwordRefused() const
{
    return m_errorCode == ZIP_ER_NOPASSWD || m_errorCode == ZIP_ER_WRONGPASSWD;
}

// Hands the result back so that a caller can record the error and return in one statement. Code 0
// marks failures found here rather than by libzip, and never counts as a refused password.
ZipArchiveReader::Result ZipArchiveReader::fail(Result result, int code, const QString &text)
{
    m_errorCode = code;
    m_errorText = text;
    return result;
}

ZipArchiveReader::Result ZipArchiveReader::open(const QString &path)
{
    // An archive from an earlier call is let go first, so one reader can open several in turn.
    close();
    QString problem;
    if (!zipLibrary(&problem))
        return fail(Result::OpenFailed, 0, problem);
    int error = 0;
    m_archive = zipFunctions().open(encodeLocalFileName(path).constData(), ZIP_RDONLY, &error);
    if (!m_archive)
        return fail(Result::OpenFailed, error, libraryText(error));
    // An empty password is not set at all; an encrypted entry then fails for want of one, which
    // passwordRefused() recognises.
    if (!m_password.isEmpty() && zipFunctions().set_default_password(m_archive, m_password.constData()) != 0)
        return fail(Result::OpenFailed, zipFunctions().error_code_zip(zipFunctions().get_error(m_archive)),
                    libraryText(zipFunctions().get_error(m_archive)));
    return Result::Ok;
}

ZipArchiveReader::Result ZipArchiveReader::readFirstEntry(QByteArray &out, qint64 sizeLimit)
{
    out.clear();
    QByteArray buffer;
    qint64 declared = -1;
    const Result result = readFirstEntry(
        sizeLimit,
        [&](qint64 &room) {
            if (declared < 0) {
                // The first call comes once the entry's declared size has been accepted.
                declared = m_declaredSize;
                // Room for the whole entry is taken at once, so appending does not regrow the
                // array. If this runs out of memory, the exception is caught in the overload that
                // called back and becomes TooLarge.
                out.reserve(qsizetype(declared));
                buffer = QByteArray(qsizetype(kReadBufferSize), Qt::Uninitialized);
            }
            room = buffer.size();
            return buffer.data();
        },
        [&](qint64 count) {
            out.append(buffer.constData(), qsizetype(count));
            return true;
        });
    // A read that fails midway has already appended data; the caller gets none of it.
    if (result != Result::Ok)
        out.clear();
    return result;
}

ZipArchiveReader::Result ZipArchiveReader::readFirstEntry(qint64 sizeLimit, const EntrySpace &space,
                                                          const EntryFilled &filled)
{
    if (!m_archive)
        return fail(Result::OpenFailed, 0, QStringLiteral("no archive open"));
    if (zipFunctions().get_num_entries(m_archive, 0) < 1)
        return fail(Result::NoEntries, 0, QStringLiteral("the archive has no entries"));

    // Each field of the stat counts only if its bit in `valid` is set, hence the test before each
    // use.
    zip_stat_t stat;
    zipFunctions().stat_init(&stat);
    if (zipFunctions().stat_index(m_archive, 0, 0, &stat) != 0)
        return fail(Result::EntryOpenFailed, zipFunctions().error_code_zip(zipFunctions().get_error(m_archive)),
                    libraryText(zipFunctions().get_error(m_archive)));
    if ((stat.valid & ZIP_STAT_COMP_METHOD) && !methodSupported(stat.comp_method))
        return fail(Result::UnsupportedMethod, 0,
                    QStringLiteral("the entry is compressed with %1, which is not supported")
                        .arg(methodName(stat.comp_method)));
    // The declared size decides before anything is inflated; the read below holds the data to it.
    const qint64 declared = (stat.valid & ZIP_STAT_SIZE) ? qint64(stat.size) : -1;
    const qint64 available = availableMemoryBytes();
    // An entry with no declared size is refused as well. With a limit of 1000 bytes and 300
    // available, an entry of 500 is refused and the message gives 300 as the limit.
    if (declared < 0 || declared > sizeLimit || (available >= 0 && declared > available))
        return fail(Result::TooLarge, 0,
                    QStringLiteral("the entry declares %1 bytes, more than can be read (limit %2 bytes)")
                        .arg(declared)
                        .arg(available >= 0 ? std::min(sizeLimit, available) : sizeLimit));

    // The library leaks the entry's source when it opens an entry whose encryption it cannot
    // decode (libzip 1.7), so such an entry is refused here with the error it would have given.
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE
        && !zipFunctions().encryption_method_supported(stat.encryption_method, 0))
        return fail(Result::EntryOpenFailed, ZIP_ER_ENCRNOTSUPP, libraryText(ZIP_ER_ENCRNOTSUPP));

    std::unique_ptr<zip_file_t, FileCloser> file(zipFunctions().fopen_index(m_archive, 0, 0));
    if (!file)
        return fail(Result::EntryOpenFailed, zipFunctions().error_code_zip(zipFunctions().get_error(m_archive)),
                    libraryText(zipFunctions().get_error(m_archive)));
    // Set before the first call for space, since the byte array variant sizes its output from it
    // there.
    m_declaredSize = declared;
    try {
        qint64 total = 0;
        for (;;) {
            qint64 room = 0;
            char *to = space(room);
            // At least one byte is asked for, because a zero-byte read would look like the end of
            // the entry; `space` must therefore always lend room for one.
            const zip_int64_t count = zipFunctions().fread(file.get(), to, zip_uint64_t(std::max<qint64>(room, 1)));
            if (count < 0) {
                const int code = zipFunctions().error_code_zip(zipFunctions().file_get_error(file.get()));
                return fail(Result::ReadFailed, code, libraryText(zipFunctions().file_get_error(file.get())));
            }
            if (count == 0)
                break;
            total += count;
            // Checked before `filled` is told, so the receiver never counts more than the declared
            // size.
            if (total > declared)
                return fail(Result::ReadFailed, 0, QStringLiteral("the entry holds more data than it declares"));
            // A false answer ends the read early but still gives Ok; a receiver that stops must
            // remember why.
            if (!filled(count))
                break;
        }
    } catch (const std::bad_alloc &) {
        return fail(Result::TooLarge, 0, QStringLiteral("not enough memory for the entry"));
    }
    return Result::Ok;
}

void ZipArchiveReader::close()
{
    // Discarding drops the archive without writing anything back. The pointer is cleared so that
    // closing twice, or closing before any open, does nothing.
    if (m_archive) {
        zipFunctions().discard(m_archive);
        m_archive = nullptr;
    }
}
