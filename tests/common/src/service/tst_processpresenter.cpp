#include "processpresenter.h"

#include <QSignalSpy>
#include <QTest>

#include <vector>

namespace {

struct FakeProcess
{
    ProcessSample sample;
    ProcessPresenter::SampleSource source()
    {
        return [this] { return sample; };
    }
    void advance(qint64 wallMs, qint64 cpuMs)
    {
        sample.wallNs += wallMs * 1'000'000;
        sample.cpuNs += cpuMs * 1'000'000;
    }
};

void tick(ProcessPresenter &presenter)
{
    QVERIFY(QMetaObject::invokeMethod(&presenter, "update"));
}

} // namespace

class TestProcessPresenter : public QObject
{
    Q_OBJECT

private slots:
    void cpuUsage_data();
    void cpuUsage();
    void memoryAndUnchangedValues();
    void readsThisProcess();
};

void TestProcessPresenter::cpuUsage_data()
{
    QTest::addColumn<qint64>("wallMs");
    QTest::addColumn<qint64>("cpuMs");
    QTest::addColumn<double>("usage");
    QTest::newRow("idle") << qint64(1000) << qint64(0) << 0.0;
    QTest::newRow("two processors") << qint64(1000) << qint64(2000) << 200.0;
    QTest::newRow("one decimal") << qint64(1000) << qint64(123) << 12.3;
    QTest::newRow("rounded") << qint64(3000) << qint64(1000) << 33.3;
    QTest::newRow("same instant") << qint64(0) << qint64(5) << 0.0;
}

void TestProcessPresenter::cpuUsage()
{
    QFETCH(qint64, wallMs);
    QFETCH(qint64, cpuMs);
    FakeProcess process;
    process.sample.wallNs = 5'000'000'000;
    process.sample.cpuNs = 700'000'000;
    ProcessPresenter presenter(process.source());
    QCOMPARE(presenter.cpuUsage(), 0.0);
    // The first tick measures from construction.
    process.advance(wallMs, cpuMs);
    tick(presenter);
    QTEST(presenter.cpuUsage(), "usage");
}

void TestProcessPresenter::memoryAndUnchangedValues()
{
    FakeProcess process;
    ProcessPresenter presenter(process.source());
    QSignalSpy cpu(&presenter, &ProcessPresenter::cpuUsageChanged);
    QSignalSpy physical(&presenter, &ProcessPresenter::physicalMemUsageMBChanged);
    QSignalSpy reserved(&presenter, &ProcessPresenter::reservedMemUsageMBChanged);

    process.sample.memoryValid = true;
    process.sample.workingSetBytes = 150 * 1024 * 1024 + 600 * 1024;
    process.sample.privateBytes = 80 * 1024 * 1024;
    process.advance(1000, 500);
    tick(presenter);
    QCOMPARE(presenter.cpuUsage(), 50.0);
    QCOMPARE(presenter.physicalMemUsageMB(), 151.0);
    QCOMPARE(presenter.reservedMemUsageMB(), 80.0);
    QCOMPARE(cpu.size(), 1);
    QCOMPARE(physical.size(), 1);
    QCOMPARE(physical.at(0).at(0).toDouble(), 151.0);

    process.advance(1000, 500);
    tick(presenter);
    QCOMPARE(cpu.size(), 1);
    QCOMPARE(physical.size(), 1);
    QCOMPARE(reserved.size(), 1);

    process.sample.memoryValid = false;
    process.advance(1000, 500);
    tick(presenter);
    QCOMPARE(presenter.physicalMemUsageMB(), 0.0);
    QCOMPARE(presenter.reservedMemUsageMB(), 0.0);
    QCOMPARE(reserved.size(), 2);
}

void TestProcessPresenter::readsThisProcess()
{
    const ProcessSample first = ProcessPresenter::readProcessSample();
    std::vector<char> block(64 * 1024 * 1024, 1);
    const ProcessSample second = ProcessPresenter::readProcessSample();
    QVERIFY(first.memoryValid && second.memoryValid);
    QVERIFY(second.workingSetBytes >= first.workingSetBytes + 60 * 1024 * 1024);
    QVERIFY(second.privateBytes >= 60 * 1024 * 1024);
    QVERIFY(second.wallNs > first.wallNs);
    QVERIFY(second.cpuNs >= first.cpuNs && first.cpuNs > 0);
    QCOMPARE(&ProcessPresenter::instance(), &ProcessPresenter::instance());
    QVERIFY(!ProcessPresenter::instance().parent());
}

QTEST_GUILESS_MAIN(TestProcessPresenter)
#include "tst_processpresenter.moc"
