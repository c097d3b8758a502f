/*
 * Checks a presenter that maps application pages to help topics, turns a topic into a title and
 * two addresses, and tracks whether the help panel is shown. The page table and the base address
 * come from a YAML file read by loadTopics(), or the base alone from a constructor argument.
 * Control runs from a page through setContextFromPage() to a context topic, and from there to the
 * active topic when the panel is opened or already visible. The tests use the built-in topics file
 * for real mappings and temporary files for odd or broken content.
 */
#include "helppresenter.h"

#include <QDesktopServices>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// Stands in for the browser and records the addresses it is handed. QDesktopServices calls openUrl
// by name, so it has to remain a slot that takes one QUrl.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void openUrl(const QUrl &url) { urls.append(url); }
};

class TestHelpPresenter : public QObject
{
    Q_OBJECT

private slots:
    void resourceTopics_data();
    void resourceTopics();
    void openTopics_data();
    void openTopics();
    void toggleAndPageFollowing();
    void topicsTableIsCleaned();
    void badTopicFilesChangeNothing_data();
    void badTopicFilesChangeNothing();
    void secondConstructorAndBrowser();

private:
    // Reads the base address back by opening the empty topic, so the tests need not repeat it. If
    // the load failed, the result would be empty and the check in openTopics() would report it.
    QString base()
    {
        HelpPresenter help;
        help.loadTopics(QString::fromLatin1(HelpPresenter::defaultTopicsPath));
        help.open(QString());
        return help.activeUrl();
    }
};

void TestHelpPresenter::resourceTopics_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("topic");
    // Several pages may share a topic, as plotTypes and histogram do. The last two rows cover the
    // fallback: an unknown page leads to getting-started, and so does "Math", because page names
    // are matched with their case.
    const char *table[][2] = {
        {"main", "pellaris"},
        {"gettingStarted", "getting-started"},
        {"features", "pellaris-features"},
        {"settings", "settings"},
        {"math", "math-channels"},
        {"tables", "tables"},
        {"sessionConstants", "session-constants"},
        {"userChannels", "user-channels"},
        {"exportLog", "export-log"},
        {"openingLogs", "opening-logs"},
        {"workspaces", "workspaces-and-pages"},
        {"layout", "layout-editor"},
        {"floatingGauges", "floating-gauges"},
        {"plotTypes", "plot-types"},
        {"histogram", "plot-types"},
        {"cursors", "cursors-and-measurements"},
        {"circuitDrag", "circuit-and-drag-analysis"},
        {"keyboardShortcuts", "keyboard-shortcuts"},
        {"logDownload", "opening-logs"},
        {"noSuchPage", "getting-started"},
        {"Math", "getting-started"},
    };
    for (const auto &row : table)
        QTest::newRow(row[0]) << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1]);
}

void TestHelpPresenter::resourceTopics()
{
    QFETCH(QString, page);
    QFETCH(QString, topic);
    HelpPresenter help;
    QVERIFY(help.loadTopics(QString::fromLatin1(HelpPresenter::defaultTopicsPath)));
    QSignalSpy spy(&help, &HelpPresenter::contextTopicChanged);
    help.setContextFromPage(page);
    QCOMPARE(help.contextTopic(), topic);
    // The spy is created after the load, so the one signal counted is that of the page change.
    QCOMPARE(spy.size(), 1);
    // Setting a page changes the context only; while the panel is closed no topic becomes active.
    QCOMPARE(help.activeTopic(), QString());
}

// The title comes from the last part of the topic: dashes and underscores become spaces and each
// word gets a capital, so functions/switch-logic gives "Switch Logic". The path is the topic
// without slashes at its ends.
void TestHelpPresenter::openTopics_data()
{
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("path");

    QTest::newRow("empty") << QString() << QStringLiteral("Online Help") << QString();
    QTest::newRow("imu") << QStringLiteral("functions/imu") << QStringLiteral("Imu") << QStringLiteral("functions/imu");
    // With a slash at the end there is no last part to use. The title is then the whole text with
    // its first letter raised, while the path still loses the outer slashes.
    QTest::newRow("slashes") << QStringLiteral("/functions/imu/") << QStringLiteral("/Functions/imu/")
                             << QStringLiteral("functions/imu");
    QTest::newRow("dashes") << QStringLiteral("math-channels") << QStringLiteral("Math Channels")
                            << QStringLiteral("math-channels");
    QTest::newRow("nested") << QStringLiteral("functions/switch-logic") << QStringLiteral("Switch Logic")
                            << QStringLiteral("functions/switch-logic");
    // Upper case is lowered in the title only; the path keeps the spelling it was given.
    QTest::newRow("case") << QStringLiteral("PLOT_types") << QStringLiteral("Plot Types")
                          << QStringLiteral("PLOT_types");
}

void TestHelpPresenter::openTopics()
{
    QFETCH(QString, topic);
    QFETCH(QString, title);
    QFETCH(QString, path);
    const QString baseUrl = base();
    // The expected addresses below are built by plain joining, which relies on the base ending in
    // a slash.
    QVERIFY(baseUrl.startsWith(QLatin1String("https://")) && baseUrl.endsWith(QLatin1Char('/')));

    HelpPresenter help;
    QVERIFY(help.loadTopics(QString::fromLatin1(HelpPresenter::defaultTopicsPath)));
    QSignalSpy visible(&help, &HelpPresenter::panelVisibleChanged);
    help.open(topic);
    QCOMPARE(help.activeTopic(), topic);
    QCOMPARE(help.activeTitle(), title);
    // For the empty topic the embedded page sits directly under the base; otherwise it sits in the
    // directory of the topic.
    if (path.isEmpty()) {
        QCOMPARE(help.activeUrl(), baseUrl);
        QCOMPARE(help.embedUrl(), baseUrl + QStringLiteral("index.embed.html"));
    } else {
        QCOMPARE(help.activeUrl(), baseUrl + path + QLatin1Char('/'));
        QCOMPARE(help.embedUrl(), baseUrl + path + QStringLiteral("/index.embed.html"));
    }
    QVERIFY(help.panelVisible());
    help.open(topic);
    // Opening a topic again while the panel is visible must not announce visibility a second time.
    QCOMPARE(visible.size(), 1);
}

void TestHelpPresenter::toggleAndPageFollowing()
{
    HelpPresenter help;
    QVERIFY(help.loadTopics(QString::fromLatin1(HelpPresenter::defaultTopicsPath)));
    help.setContextFromPage(QStringLiteral("main"));
    // Created after the first page is set, so it counts the topic changes that follow from the
    // panel.
    QSignalSpy active(&help, &HelpPresenter::activeTopicChanged);

    help.toggle();
    QVERIFY(help.panelVisible());
    // Opening by toggle() shows the topic of the current page.
    QCOMPARE(help.activeTopic(), QStringLiteral("pellaris"));
    // While the panel is visible, the active topic follows the page.
    help.setContextFromPage(QStringLiteral("math"));
    QCOMPARE(help.activeTopic(), QStringLiteral("math-channels"));
    QCOMPARE(help.activeTitle(), QStringLiteral("Math Channels"));
    help.toggle();
    QVERIFY(!help.panelVisible());
    // Closing keeps the last topic.
    QCOMPARE(help.activeTopic(), QStringLiteral("math-channels"));

    // With the panel hidden the context still moves on, but the active topic stays where it was.
    help.setContextFromPage(QStringLiteral("settings"));
    QCOMPARE(help.contextTopic(), QStringLiteral("settings"));
    QCOMPARE(help.activeTopic(), QStringLiteral("math-channels"));
    // The two changes are from empty to pellaris and from there to math-channels. Closing the
    // panel and the later page change add none.
    QCOMPARE(active.size(), 2);
}

void TestHelpPresenter::topicsTableIsCleaned()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("topics.yaml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Each entry tries one rule: keys and values are trimmed, blank keys and blank values are
    // dropped, a list is no topic, and a number is taken as its text. One odd entry does not make
    // the load fail.
    file.write("baseUrl: https://example.org/docs\n"
               "topics:\n"
               "  ' math ': ' maths '\n"
               "  '   ': blank-key\n"
               "  blankValue: '  '\n"
               "  listValue: [a, b]\n"
               "  number: 42\n");
    // Closing flushes the buffered text to disk, before loadTopics() opens the same path.
    file.close();

    HelpPresenter help;
    QVERIFY(help.loadTopics(path));
    QCOMPARE(help.topicForPage(QStringLiteral("math")), QStringLiteral("maths"));
    // Trimming applies to the table, not to the name asked for, so " math " finds nothing although
    // "math" does.
    QCOMPARE(help.topicForPage(QStringLiteral(" math ")), QString());
    QCOMPARE(help.topicForPage(QStringLiteral("blankValue")), QString());
    QCOMPARE(help.topicForPage(QStringLiteral("listValue")), QString());
    QCOMPARE(help.topicForPage(QStringLiteral("number")), QStringLiteral("42"));
    help.open(QStringLiteral("x"));
    // The base in the file has no slash at its end; one is added before the topic is joined.
    QCOMPARE(help.activeUrl(), QStringLiteral("https://example.org/docs/x/"));
}

void TestHelpPresenter::badTopicFilesChangeNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    // Empty content means that the test writes no file at all.
    QTest::newRow("missing file") << QByteArray();
    QTest::newRow("malformed") << QByteArray("baseUrl: [unclosed\n");
    // The topics here are well formed, yet the lack of a base address rejects the file as a whole:
    // not even "math" may be found afterwards.
    QTest::newRow("no baseUrl") << QByteArray("topics:\n  math: x\n");
    QTest::newRow("not a map") << QByteArray("- a\n- b\n");
}

void TestHelpPresenter::badTopicFilesChangeNothing()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("topics.yaml"));
    if (!content.isEmpty()) {
        // The inner block matters: the file is flushed and closed when it ends, before the load
        // below.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    HelpPresenter help;
    QVERIFY(!help.loadTopics(path));
    // A topic can be opened without a base address, but both addresses stay empty and are not
    // built from the topic alone.
    help.open(QStringLiteral("math"));
    QCOMPARE(help.activeUrl(), QString());
    QCOMPARE(help.embedUrl(), QString());
    QCOMPARE(help.topicForPage(QStringLiteral("math")), QString());
}

void TestHelpPresenter::secondConstructorAndBrowser()
{
    UrlCatcher catcher;
    // From here on, https addresses opened through QDesktopServices go to the catcher, so no
    // browser is started.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "openUrl");

    HelpPresenter help(QStringLiteral("https://example.org/base"));
    QCOMPARE(help.activeTitle(), QStringLiteral("Online Help"));
    QCOMPARE(help.activeUrl(), QString());
    // With no topic opened the address is empty, and nothing may be passed on.
    help.openInBrowser();
    QVERIFY(catcher.urls.isEmpty());

    help.open(QStringLiteral("tables"));
    QCOMPARE(help.activeUrl(), QStringLiteral("https://example.org/base/tables/"));
    help.openInBrowser();
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl(QStringLiteral("https://example.org/base/tables/"))});
    // The handler is registered for the whole application while catcher is local, so the entry is
    // removed while catcher still exists.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

// QDesktopServices is part of Qt GUI, so this test uses QTEST_MAIN and not the variant without a
// GUI.
QTEST_MAIN(TestHelpPresenter)
#include "tst_helppresenter.moc"
