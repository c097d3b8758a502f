#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// One reading of the process's own counters.
struct ProcessSample
{
    qint64 cpuNs = 0; // user and system time used so far
    qint64 wallNs = 0; // monotonic clock
    qint64 workingSetBytes = 0; // resident memory
    qint64 privateBytes = 0; // committed private memory
    bool memoryValid = false;
};

// The program's own processor and memory use, refreshed once a second.
class ProcessPresenter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double cpuUsage READ cpuUsage NOTIFY cpuUsageChanged)
    Q_PROPERTY(double physicalMemUsageMB READ physicalMemUsageMB NOTIFY physicalMemUsageMBChanged)
    Q_PROPERTY(double reservedMemUsageMB READ reservedMemUsageMB NOTIFY reservedMemUsageMBChanged)

public:
    using SampleSource = std::function<ProcessSample()>;

    static ProcessPresenter &instance();

    explicit ProcessPresenter(QObject *parent = nullptr);
    explicit ProcessPresenter(SampleSource source, QObject *parent = nullptr);

    double cpuUsage() const { return m_cpuUsage; }
    double physicalMemUsageMB() const { return m_physicalMemUsageMB; }
    double reservedMemUsageMB() const { return m_reservedMemUsageMB; }

    static ProcessSample readProcessSample();

signals:
    void cpuUsageChanged(double cpuUsage);
    void physicalMemUsageMBChanged(double physicalMemUsageMB);
    void reservedMemUsageMBChanged(double reservedMemUsageMB);

private slots:
    void update();

private:
    double m_cpuUsage = 0;
    double m_physicalMemUsageMB = 0;
    double m_reservedMemUsageMB = 0;
    QTimer *m_timer = nullptr;
    SampleSource m_source;
    ProcessSample m_baseline;
};
