#pragma once

#include "logbar.h"
#include "logfile.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class LogMessageSweepInspector;
class QUdpSocket;

struct LogSample
{
    quint64 time;
    quint32 id;
    double value;
};

// A log written by our own record writer into `dir` under `name`, with the given header (a plain
// header when null); returns its path. Fails the test (qFatal) when it cannot be written.
QString writeTestLog(const QTemporaryDir &dir, const QList<LogSample> &samples,
                     const QString &name = QStringLiteral("test.klo"), const api::LogFileHeader *header = nullptr);

// A log written by our own record writer into `dir` and opened, with the inspectors registered
// before the open. Fails the test (qFatal) when the log does not open.
std::unique_ptr<LogFile> openTestLog(const QTemporaryDir &dir, const QList<LogSample> &samples,
                                     const QList<LogMessageSweepInspector *> &inspectors = {});

// Samples of one channel at `step` microseconds from `start`, values from `value(i)`.
template<typename F>
QList<LogSample> channelSamples(quint32 id, int count, quint64 start, quint64 step, F value)
{
    QList<LogSample> samples;
    for (int i = 0; i < count; ++i)
        samples.append({start + quint64(i) * step, id, value(i)});
    return samples;
}

// Every point of the bars in order; none for null bars.
QList<QPointF> pointsOf(const SharedBars &bars);

// A bar of the given points, added one by one.
LogBar barOf(const QList<QPointF> &points);

// Datagrams that reach `receiver`, until `expected` arrived; loopback delivers at once, so the
// wait only guards against a lost one.
QList<QByteArray> receivedDatagrams(QUdpSocket &receiver, int expected);

// Turns on the maths and tables evaluators' debug output for tests that read it. False when it
// was not off by default, or their warnings were.
bool turnOnEvaluatorChatter();

// Points the user's and the program's data folders into `home`, so that every model reads the
// test's own track files, and registers the value types the analysis models send.
void useOwnDataFolders(const QTemporaryDir &home);

// Collects what the code under test writes through Qt's message handler while it lives; debug
// messages go no further.
class MessageCapture
{
public:
    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    const QStringList &messages() const;
    void clear();
    int count(const QString &part) const;
};
