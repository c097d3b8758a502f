// The open profile's report layout.
#include "openprofiler.h"

#include <QtTest>

class tst_OpenProfiler : public QObject
{
    Q_OBJECT

private slots:
    // The profiler is one shared instance, and Qt Test calls init() before each test function, so
    // no test sees spans or details left by the one before.
    void init() { OpenProfiler::instance().reset(); }
    void example();
    void empty();
    void paddingAndSigns();
    void detailsWithoutSpans();
    void printKeepsLineBreaks();
};

void tst_OpenProfiler::example()
{
    OpenProfiler &p = OpenProfiler::instance();
    p.addSpan("LogFile.readFileHeader", 12);
    p.addSpan("LogsDataModel.createAndConnectLog", 350);
    p.addDetail("decompressPath", "memory");
    // The padding follows the longest span label, 33 characters here: the 22 of
    // LogFile.readFileHeader take 11 more. Numbers are right-aligned to 8, so 12 gets 6 spaces.
    const auto sp = [](int n) { return QString(n, u' '); };
    const QString expected = "=== Pellaris open profile ===\n"
                             "  LogFile.readFileHeader"
        + sp(11) + "  " + sp(6)
        + "12 ms\n"
          "  LogsDataModel.createAndConnectLog  "
        + sp(5)
        + "350 ms\n"
          "  span-sum"
        + sp(25) + "  " + sp(5)
        + "362 ms  (sum of spans, may overlap)\n"
          "  -- details --\n"
          "  decompressPath"
        + sp(19) + "  memory\n";
    QCOMPARE(p.report(), expected);
}

void tst_OpenProfiler::empty()
{
    // With no spans, the 8 characters of span-sum set the label width, and the details heading is
    // left out.
    QCOMPARE(OpenProfiler::instance().report(),
             QStringLiteral("=== Pellaris open profile ===\n"
                            "  span-sum         0 ms  (sum of spans, may overlap)\n"));
}

void tst_OpenProfiler::paddingAndSigns()
{
    OpenProfiler &p = OpenProfiler::instance();
    p.addSpan("a", 5);
    p.addSpan("a", -2);
    p.addSpan("long", 123456789);
    p.addCounter("sorted", 1);
    p.addCounter("aVeryLongDetailName", -4);
    const QStringList lines = p.report().split('\n');
    QCOMPARE(lines.at(1), QStringLiteral("  a                5 ms"));
    QCOMPARE(lines.at(2), QStringLiteral("  a               -2 ms"));
    QCOMPARE(lines.at(3), QStringLiteral("  long      123456789 ms"));
    QCOMPARE(lines.at(4), QStringLiteral("  span-sum  123456792 ms  (sum of spans, may overlap)"));
    QCOMPARE(lines.at(6), QStringLiteral("  sorted    1"));
    QCOMPARE(lines.at(7), QStringLiteral("  aVeryLongDetailName  -4"));
    QCOMPARE(lines.at(8), QString());
    QCOMPARE(lines.size(), 9);

    p.reset();
    QVERIFY(!p.report().contains("sorted"));
    QVERIFY(p.spans().isEmpty());
}

void tst_OpenProfiler::detailsWithoutSpans()
{
    OpenProfiler::instance().addDetail("decompressPath", "kalog11");
    QVERIFY(OpenProfiler::instance().report().endsWith(
        "(sum of spans, may overlap)\n  -- details --\n  decompressPath  kalog11\n"));
}

void tst_OpenProfiler::printKeepsLineBreaks()
{
    OpenProfiler::instance().addSpan("x", 1);
    // Has to come before print(): the test fails unless an info message with exactly this text
    // arrives, so escaped line breaks or added quotes would show up here.
    QTest::ignoreMessage(QtInfoMsg, qPrintable(OpenProfiler::instance().report()));
    OpenProfiler::instance().print();
}

QTEST_GUILESS_MAIN(tst_OpenProfiler)
#include "tst_openprofiler.moc"
