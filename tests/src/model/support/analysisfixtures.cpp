#include "analysisfixtures.h"

#include "analysislogging.h"
#include "analysistypes.h"
#include "datafolders.h"
#include "framedrecordstream.h"
#include "tracklibrary.h"

#include <QFile>
#include <QUdpSocket>

#include <algorithm>

#include <lz4frame.h>

namespace {

std::vector<uint8_t> lz4Frame(const std::vector<uint8_t> &content)
{
    LZ4F_preferences_t prefs = {};
    prefs.frameInfo.blockSizeID = LZ4F_max64KB;
    std::vector<uint8_t> out(LZ4F_compressFrameBound(content.size(), &prefs));
    const size_t n = LZ4F_compressFrame(out.data(), out.size(), content.data(), content.size(), &prefs);
    if (LZ4F_isError(n))
        qFatal("openTestLog: %s", LZ4F_getErrorName(n));
    out.resize(n);
    return out;
}

} // namespace

QString writeTestLog(const QTemporaryDir &dir, const QList<LogSample> &samples, const QString &name,
                     const api::LogFileHeader *given)
{
    api::LogFileHeader header = given ? *given : plainLogFileHeader();
    header.set_compressiontype(api::LZ44KBlock);
    std::vector<uint8_t> bytes;
    appendHeaderRecord(bytes, header);
    std::vector<uint8_t> records;
    for (const LogSample &s : samples)
        appendRecord(records, LogMessage{double(s.time), s.id, s.value, true});
    const std::vector<uint8_t> frame = lz4Frame(records);
    bytes.insert(bytes.end(), frame.begin(), frame.end());
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size()))
        qFatal("writeTestLog: cannot write %s", qPrintable(path));
    file.close();
    return path;
}

std::unique_ptr<LogFile> openTestLog(const QTemporaryDir &dir, const QList<LogSample> &samples,
                                     const QList<LogMessageSweepInspector *> &inspectors)
{
    const QString path = writeTestLog(dir, samples);
    auto log = std::make_unique<LogFile>();
    for (LogMessageSweepInspector *inspector : inspectors)
        log->registerInspector(inspector);
    const LogFileError error = log->open(path);
    if (error != LogFileNoError)
        qFatal("openTestLog: open failed with %d", int(error));
    return log;
}

QList<QPointF> pointsOf(const SharedBars &bars)
{
    QList<QPointF> points;
    if (bars)
        for (const LogBar &bar : *bars)
            points += bar.points();
    return points;
}

LogBar barOf(const QList<QPointF> &points)
{
    LogBar bar;
    bar.addPoints(points);
    return bar;
}

QList<QByteArray> receivedDatagrams(QUdpSocket &receiver, int expected)
{
    QList<QByteArray> datagrams;
    while (datagrams.size() < expected && (receiver.hasPendingDatagrams() || receiver.waitForReadyRead(2000))) {
        while (receiver.hasPendingDatagrams()) {
            QByteArray datagram(qsizetype(receiver.pendingDatagramSize()), '\0');
            receiver.readDatagram(datagram.data(), datagram.size());
            datagrams.append(datagram);
        }
    }
    return datagrams;
}

bool turnOnEvaluatorChatter()
{
    const bool quietByDefault = !lcMaths().isDebugEnabled() && !lcTables().isDebugEnabled()
        && lcMaths().isWarningEnabled() && lcTables().isWarningEnabled();
    QLoggingCategory::setFilterRules(QStringLiteral("pellaris.maths.debug=true\npellaris.tables.debug=true"));
    return quietByDefault;
}

void useOwnDataFolders(const QTemporaryDir &home)
{
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    setShippedDataFolder(home.filePath(QStringLiteral("program")));
    registerTrackLibraryTypes();
    registerAnalysisTypes();
    registerLogBarTypes();
}

namespace {

QStringList g_capturedMessages;
QtMessageHandler g_previousHandler = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    g_capturedMessages.append(text);
    if (type != QtDebugMsg)
        g_previousHandler(type, context, text);
}

} // namespace

MessageCapture::MessageCapture()
{
    g_capturedMessages.clear();
    g_previousHandler = qInstallMessageHandler(captureMessage);
}

MessageCapture::~MessageCapture()
{
    qInstallMessageHandler(g_previousHandler);
}

const QStringList &MessageCapture::messages() const
{
    return g_capturedMessages;
}

void MessageCapture::clear()
{
    g_capturedMessages.clear();
}

int MessageCapture::count(const QString &part) const
{
    return int(std::count_if(g_capturedMessages.cbegin(), g_capturedMessages.cend(),
                             [&part](const QString &m) { return m.contains(part); }));
}
