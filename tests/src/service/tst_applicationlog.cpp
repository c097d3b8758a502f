// The application log: rotation of the previous run's file and the line format.
#include "applicationlog.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QtTest>

class tst_ApplicationLog : public QObject
{
    Q_OBJECT

private slots:
    void lineFormat();
    void rotatesAndWritesEveryThread();
};

void tst_ApplicationLog::lineFormat()
{
    const QDateTime when(QDate(2026, 3, 7), QTime(14, 5, 9));
    // An empty message still yields a full line: the date, a colon, a space and the newline.
    QCOMPARE(ApplicationLog::formatLine(when, QString()), (when.toString(Qt::TextDate) + ": \n").toUtf8());
    // The umlaut takes two bytes in UTF-8, so a line encoded as Latin-1 would not compare equal.
    QCOMPARE(ApplicationLog::formatLine(when, QStringLiteral("Öl")), (when.toString(Qt::TextDate) + ": Öl\n").toUtf8());
}

void tst_ApplicationLog::rotatesAndWritesEveryThread()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("data/nested");
    QDir().mkpath(folder);
    {
        // The inner scope closes this file, so its text is on disk before open() rotates it.
        QFile previous(folder + "/app.log");
        QVERIFY(previous.open(QIODevice::WriteOnly));
        previous.write("previous run\n");
    }
    ApplicationLog::open(folder);
    qInfo() << "=== App Start ===";
    std::unique_ptr<QThread> worker(QThread::create([] { qWarning("from the worker"); }));
    worker->start();
    qWarning("from the gui");
    // Once the worker has ended both warnings have been issued, but which came first is open; the
    // checks below leave their order free.
    worker->wait();

    QFile old(folder + "/app.log.old");
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("previous run\n"));

    QFile log(folder + "/app.log");
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.at(0).endsWith(": === App Start ==="));
    // With no match value(0) is a null string, which the list cannot contain because empty parts
    // were skipped.
    QVERIFY(lines.contains(lines.filter(": from the worker").value(0)));
    // The end anchor rejects a line with another thread's text run into it.
    QCOMPARE(lines.filter(QRegularExpression(": from the (worker|gui)$")).size(), 2);
}

QTEST_GUILESS_MAIN(tst_ApplicationLog)
#include "tst_applicationlog.moc"
