// The program itself: the first start serves, a second start prints the reply and leaves the
// first instance's files alone, and the first exits cleanly when asked to stop.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class tst_Program : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void helpVersionAndUnknownOptions_data();
    void helpVersionAndUnknownOptions();
    void secondStartTalksToTheFirst();

private:
    QProcessEnvironment environment(const QTemporaryDir &home) const;
    QTemporaryDir m_home;
};

QProcessEnvironment tst_Program::environment(const QTemporaryDir &home) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_RUNTIME_DIR", home.filePath("run"));
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_CACHE_HOME", home.filePath("cache"));
    return env;
}

void tst_Program::initTestCase()
{
    QVERIFY(QFile::exists(PELLARIS_BINARY));
    QDir(m_home.path()).mkpath("run");
    QFile::setPermissions(m_home.filePath("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void tst_Program::helpVersionAndUnknownOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("help") << QStringList{"--help"} << 0 << "--list-logs" << "";
    QTest::newRow("version") << QStringList{"--version"} << 0 << "1.1.1" << "";
    QTest::newRow("unknown") << QStringList{"--bogus"} << 1 << "--replace" << "Unknown option(s): bogus";
}

void tst_Program::helpVersionAndUnknownOptions()
{
    QFETCH(QStringList, args);
    QProcess p;
    p.setProcessEnvironment(environment(m_home));
    p.start(PELLARIS_BINARY, args);
    QVERIFY(p.waitForFinished(20000));
    QTEST(p.exitCode(), "exitCode");
    QFETCH(QString, out);
    QFETCH(QString, err);
    QVERIFY2(QString::fromUtf8(p.readAllStandardOutput()).contains(out), qPrintable(out));
    QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(err));
    // Nothing but the reply: no socket was opened, no log written.
    QVERIFY(!QFile::exists(m_home.filePath("data/Kavori/Pellaris/app.log")));
}

void tst_Program::secondStartTalksToTheFirst()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs a display (the test script runs the tests under Xvfb)");
    QTemporaryDir home;
    QDir(home.path()).mkpath("run");
    QFile::setPermissions(home.filePath("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = environment(home);
    env.insert("QT_QPA_PLATFORM", "xcb");

    QProcess first;
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(PELLARIS_BINARY, {});
    QVERIFY(first.waitForStarted());
    const QString log = home.filePath("data/Kavori/Pellaris/app.log");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(log), 20000);

    QProcess second;
    second.setProcessEnvironment(env);
    QString reply;
    // The first instance listens before it writes its log, but give its event loop a moment.
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 second.start(PELLARIS_BINARY, {"--list-logs"});
                                 second.waitForFinished(15000);
                                 reply = QString::fromUtf8(second.readAllStandardOutput());
                                 return reply.contains("(no logs loaded)");
                             }()),
                             20000);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(reply, QStringLiteral("\n(no logs loaded)\n"));
    QVERIFY(!QFile::exists(home.filePath("data/Kavori/Pellaris/app.log.old")));

    first.terminate();
    QVERIFY(first.waitForFinished(20000));
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readLine().contains("=== App Start === \"1.1.1\""));
}

QTEST_GUILESS_MAIN(tst_Program)
#include "tst_program.moc"
