#include "processpresenter.h"

#include "propertysetter.h"

#include <QByteArray>
#include <QFile>

#include <cmath>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr double mebibyte = 1024.0 * 1024.0;

qint64 toNs(const timeval &t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + qint64(t.tv_usec) * 1000;
}

// The value in kB of one "Name:   1234 kB" line of /proc/self/status, -1 when absent.
qint64 statusKilobytes(const QByteArray &status, const QByteArray &name)
{
    const qsizetype at = status.indexOf("\n" + name + ':');
    if (at < 0)
        return -1;
    const qsizetype start = at + name.size() + 2;
    const qsizetype end = status.indexOf('\n', start);
    bool ok = false;
    const qint64 value = status.mid(start, end < 0 ? -1 : end - start).replace("kB", "").trimmed().toLongLong(&ok);
    return ok ? value : -1;
}

} // namespace

ProcessPresenter &ProcessPresenter::instance()
{
    static ProcessPresenter presenter;
    return presenter;
}

ProcessPresenter::ProcessPresenter(QObject *parent) : ProcessPresenter(&ProcessPresenter::readProcessSample, parent) { }

ProcessPresenter::ProcessPresenter(SampleSource source, QObject *parent)
    : QObject(parent), m_timer(new QTimer(this)), m_source(std::move(source)), m_baseline(m_source())
{
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &ProcessPresenter::update);
    m_timer->start();
}

ProcessSample ProcessPresenter::readProcessSample()
{
    ProcessSample sample;
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0)
        sample.cpuNs = toNs(usage.ru_utime) + toNs(usage.ru_stime);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    sample.wallNs = qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;

    QFile statm(QStringLiteral("/proc/self/statm"));
    QFile status(QStringLiteral("/proc/self/status"));
    if (!statm.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly))
        return sample;
    const QList<QByteArray> pages = statm.readAll().simplified().split(' ');
    bool ok = false;
    const qint64 residentPages = pages.size() > 1 ? pages.at(1).toLongLong(&ok) : 0;
    // /proc files report a size of 0, so they are read to the end rather than by size.
    const qint64 dataKb = statusKilobytes("\n" + status.readAll(), "VmData");
    if (!ok || dataKb < 0)
        return sample;
    sample.workingSetBytes = residentPages * sysconf(_SC_PAGESIZE);
    sample.privateBytes = dataKb * 1024;
    sample.memoryValid = true;
    return sample;
}

void ProcessPresenter::update()
{
    const ProcessSample now = m_source();
    const qint64 wall = now.wallNs - m_baseline.wallNs;
    const qint64 cpu = now.cpuNs - m_baseline.cpuNs;
    // Two ticks in the same clock reading would divide by zero.
    const double usage = wall > 0 ? std::round(double(cpu) / double(wall) * 1000.0) / 10.0 : 0.0;
    m_baseline.cpuNs = now.cpuNs;
    m_baseline.wallNs = now.wallNs;

    const double workingSet = now.memoryValid ? std::round(double(now.workingSetBytes) / mebibyte) : 0.0;
    const double reserved = now.memoryValid ? std::round(double(now.privateBytes) / mebibyte) : 0.0;

    assignAndNotify(this, m_cpuUsage, usage, &ProcessPresenter::cpuUsageChanged);
    assignAndNotify(this, m_physicalMemUsageMB, workingSet, &ProcessPresenter::physicalMemUsageMBChanged);
    assignAndNotify(this, m_reservedMemUsageMB, reserved, &ProcessPresenter::reservedMemUsageMBChanged);
}
