/*
 * Checks how a release notes presenter downloads a product's history, fills its list model and
 * remembers in QSettings which history was last seen. init() runs before each test and each data
 * row, dropping the stored digest and starting a new local HTTP server, so a test begins with no
 * remembered history and no logged requests. A test sets a reply on the server, usually drives the
 * presenter through fetch(), and then compares rows, flags, signals and the stored digest. That
 * digest is the state that carries over from one presenter to the next within a test.
 */
#include "localhttpserver.h"
#include "releasenotespresenter.h"

#include <QAbstractItemModelTester>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

namespace {

const QByteArray kHistoryPath = "/api/v1/products/pellaris/release-history";

// All five keys are written even when an argument is left out: a null QString becomes an empty
// JSON string, not a missing key or a JSON null.
QJsonObject item(const QString &version, const QString &channel, const QString &published = QString(),
                 const QString &notes = QString(), const QString &issues = QString())
{
    return QJsonObject{{"version", version},
                       {"channel", channel},
                       {"published_at", published},
                       {"release_notes", notes},
                       {"known_issues", issues}};
}

QByteArray history(const QJsonArray &items)
{
    return QJsonDocument(QJsonObject{{"items", items}}).toJson(QJsonDocument::Compact);
}

// Reads through a new QSettings object, so it sees what the presenter stored under the same
// organization and application names. The result is empty when no digest is stored.
QByteArray storedDigest()
{
    return QSettings().value(QLatin1String(ReleaseNotesPresenter::manifestHashKey)).toByteArray();
}

} // namespace

class TestReleaseNotesPresenter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void fetchListsHistoryAndRaisesNewNotesOnce();
    void betaAsksForBetaChannel();
    void digest_data();
    void digest();
    void publishedAt_data();
    void publishedAt();
    void unexpectedBodyIsEmptyHistory_data();
    void unexpectedBodyIsEmptyHistory();
    void httpErrorKeepsRows();
    void silentServerTimesOut();
    void secondRefreshWhileLoadingSendsNothing();
    void modelBounds();

private:
    bool fetch(ReleaseNotesPresenter &presenter);
    std::unique_ptr<LocalHttpServer> m_server;
};

void TestReleaseNotesPresenter::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // A default-constructed QSettings picks its storage by these two names, so they must be set
    // before init() first uses one.
    QCoreApplication::setOrganizationName(QStringLiteral("KavoriTest"));
    QCoreApplication::setApplicationName(QStringLiteral("ReleaseNotesTest"));
}

void TestReleaseNotesPresenter::init()
{
    QSettings().remove(QLatin1String(ReleaseNotesPresenter::manifestHashKey));
    m_server = std::make_unique<LocalHttpServer>();
    QVERIFY(m_server->isListening());
}

bool TestReleaseNotesPresenter::fetch(ReleaseNotesPresenter &presenter)
{
    presenter.setServiceUrl(m_server->url(QString()));
    presenter.refresh();
    // loading() has to be true straight after refresh(). Without that check a refresh that never
    // started would satisfy the wait at once and pass for a finished one.
    return presenter.loading() && QTest::qWaitFor([&] { return !presenter.loading(); }, 10000);
}

void TestReleaseNotesPresenter::fetchListsHistoryAndRaisesNewNotesOnce()
{
    const QJsonArray items{item("next", "beta", "", "## Soon\nMore"),
                           item("1.2.0", "stable", "2024-03-05T10:20:30Z", "Fixes", "Slow start")};
    m_server->setReply(kHistoryPath, {200, history(items), "application/json"});

    ReleaseNotesPresenter presenter(QStringLiteral("pellaris"), false);
    QAbstractItemModelTester tester(presenter.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy newNotes(&presenter, &ReleaseNotesPresenter::hasNewNotesChanged);
    QSignalSpy reset(presenter.model(), &QAbstractItemModel::modelReset);

    QVERIFY(fetch(presenter));
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(m_server->requests().first().method, QByteArray("GET"));
    QCOMPARE(m_server->requests().first().target, kHistoryPath + "?channel=stable");
    QVERIFY(presenter.errorString().isEmpty());

    QCOMPARE(presenter.model()->rowCount(), 2);
    const QModelIndex second = presenter.model()->index(1, 0);
    QCOMPARE(second.data(ReleaseNotesModel::VersionRole).toString(), QStringLiteral("1.2.0"));
    QCOMPARE(second.data(ReleaseNotesModel::ChannelRole).toString(), QStringLiteral("stable"));
    QCOMPARE(second.data(ReleaseNotesModel::PublishedAtRole).toString(), QStringLiteral("5 Mar 2024"));
    QCOMPARE(second.data(ReleaseNotesModel::ReleaseNotesRole).toString(), QStringLiteral("Fixes"));
    QCOMPARE(second.data(ReleaseNotesModel::KnownIssuesRole).toString(), QStringLiteral("Slow start"));
    QCOMPARE(presenter.model()->roleNames().value(ReleaseNotesModel::KnownIssuesRole), QByteArray("knownIssues"));

    // The digest covers version, channel, release notes and known issues of each item in order,
    // joined without separators. Here that is next, beta, the notes and an empty string, then
    // 1.2.0, stable, Fixes and Slow start; the date 2024-03-05 is not part of it.
    const QByteArray expected =
        QCryptographicHash::hash("nextbeta## Soon\nMore1.2.0stableFixesSlow start", QCryptographicHash::Sha256).toHex();
    QCOMPARE(storedDigest(), expected);
    QCOMPARE(newNotes.size(), 1);
    QVERIFY(presenter.hasNewNotes());

    // The same history again: nothing new, but the rows are handed over once more.
    QVERIFY(fetch(presenter));
    // The flag is still set from the first fetch and does not signal again, while the reset count
    // rises from 1 to 2, one for each fetch.
    QCOMPARE(newNotes.size(), 1);
    QCOMPARE(reset.size(), 2);
    QCOMPARE(storedDigest(), expected);

    // Clearing the flag is a change and gives the second signal. Dismissing again changes nothing
    // and must stay silent.
    presenter.dismissNewNotes();
    QCOMPARE(newNotes.size(), 2);
    QVERIFY(!presenter.hasNewNotes());
    presenter.dismissNewNotes();
    QCOMPARE(newNotes.size(), 2);

    // A later start with the same history sees nothing new.
    ReleaseNotesPresenter later(QStringLiteral("pellaris"), false);
    // This presenter has not fetched before, so it can only know the history from the digest that
    // the first one left in QSettings.
    QVERIFY(fetch(later));
    QVERIFY(!later.hasNewNotes());
}

void TestReleaseNotesPresenter::betaAsksForBetaChannel()
{
    m_server->setReply(kHistoryPath, {200, history({}), "application/json"});
    ReleaseNotesPresenter presenter(QStringLiteral("pellaris"), true);
    QVERIFY(fetch(presenter));
    QCOMPARE(m_server->requests().first().target, kHistoryPath + "?channel=beta");
}

void TestReleaseNotesPresenter::digest_data()
{
    QTest::addColumn<QJsonArray>("first");
    QTest::addColumn<QJsonArray>("second");
    QTest::addColumn<bool>("same");

    const QJsonObject a = item("1.0", "stable", "2024-01-01T00:00:00Z", "A");
    const QJsonObject b = item("1.1", "stable", "2024-02-01T00:00:00Z", "B");
    QTest::newRow("publication date ignored")
        << QJsonArray{a} << QJsonArray{item("1.0", "stable", "2025-06-01T00:00:00Z", "A")} << true;
    QTest::newRow("order counts") << QJsonArray{a, b} << QJsonArray{b, a} << false;
    // Without separators, 1.2 + beta and 1.2b + eta both feed 1.2beta to the hash.
    QTest::newRow("no field boundaries") << QJsonArray{item("1.2", "beta")} << QJsonArray{item("1.2b", "eta")} << true;
    // The number 7 is not an object, so it is skipped and only item a is hashed.
    QTest::newRow("non-object adds nothing") << QJsonArray{a} << QJsonArray{a, 7} << true;
    // The dates differ too, but they are not hashed, so the x in the known issues alone makes the
    // digests differ.
    QTest::newRow("known issues count") << QJsonArray{a} << QJsonArray{item("1.0", "stable", "", "A", "x")} << false;
}

void TestReleaseNotesPresenter::digest()
{
    QFETCH(QJsonArray, first);
    QFETCH(QJsonArray, second);
    QFETCH(bool, same);
    const QByteArray one = ReleaseNotesPresenter::manifestDigest(first);
    QCOMPARE(one.size(), 64);
    QCOMPARE(one, one.toLower());
    QCOMPARE(one == ReleaseNotesPresenter::manifestDigest(second), same);
}

void TestReleaseNotesPresenter::publishedAt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("utc") << "2024-03-05T10:20:30Z"
                         << "5 Mar 2024";
    // The day is read in the offset that the text carries. Converting 23:30 at +10:00 to a zone at
    // +10:30 or further east would show 26 Nov instead.
    QTest::newRow("own offset kept") << "2024-11-25T23:30:00+10:00"
                                     << "25 Nov 2024";
    // Text that does not parse as a date is shown as it came, rather than dropped.
    QTest::newRow("not a date") << "soon"
                                << "soon";
    QTest::newRow("missing") << QString() << QString();
}

void TestReleaseNotesPresenter::publishedAt()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(ReleaseNotesPresenter::formatPublishedAt(text), shown);
}

void TestReleaseNotesPresenter::unexpectedBodyIsEmptyHistory_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("no items") << history({});
    QTest::newRow("not json") << QByteArray("<html>maintenance</html>");
    QTest::newRow("items not an array") << QByteArray("{\"items\": 3}");
    QTest::newRow("top level array") << QByteArray("[1, 2]");
}

void TestReleaseNotesPresenter::unexpectedBodyIsEmptyHistory()
{
    QFETCH(QByteArray, body);
    // Storing the digest of a one-item history first makes the empty result a change. That is why
    // hasNewNotes() must be true below although there are no rows.
    QSettings().setValue(QLatin1String(ReleaseNotesPresenter::manifestHashKey),
                         ReleaseNotesPresenter::manifestDigest({item("1.0", "stable")}));
    m_server->setReply(kHistoryPath, {200, body, "application/json"});

    ReleaseNotesPresenter presenter(QStringLiteral("pellaris"), false);
    QVERIFY(fetch(presenter));
    QVERIFY(presenter.errorString().isEmpty());
    QCOMPARE(presenter.model()->rowCount(), 0);
    QVERIFY(presenter.hasNewNotes());
    QCOMPARE(storedDigest(), ReleaseNotesPresenter::manifestDigest({}));
}

void TestReleaseNotesPresenter::httpErrorKeepsRows()
{
    m_server->setReply(kHistoryPath, {200, history({item("1.0", "stable")}), "application/json"});
    ReleaseNotesPresenter presenter(QStringLiteral("pellaris"), false);
    QVERIFY(fetch(presenter));
    const QByteArray digest = storedDigest();
    // Created after the first successful fetch, so its count covers the failed request alone.
    QSignalSpy newNotes(&presenter, &ReleaseNotesPresenter::hasNewNotesChanged);

    m_server->setReply(kHistoryPath, {404, "gone", "text/plain"});
    QVERIFY(fetch(presenter));
    QVERIFY(!presenter.errorString().isEmpty());
    QCOMPARE(presenter.model()->rowCount(), 1);
    QCOMPARE(storedDigest(), digest);
    QCOMPARE(newNotes.size(), 0);

    // A new request clears the error text first.
    m_server->setReply(kHistoryPath, {200, history({item("1.0", "stable")}), "application/json"});
    QSignalSpy errors(&presenter, &ReleaseNotesPresenter::errorStringChanged);
    QVERIFY(fetch(presenter));
    // There is one signal for two steps: refresh() clears the old text, and the success that
    // follows leaves it empty.
    QCOMPARE(errors.size(), 1);
    QVERIFY(presenter.errorString().isEmpty());
}

void TestReleaseNotesPresenter::silentServerTimesOut()
{
    m_server->setReply(kHistoryPath, {200, {}, {}, true});
    ReleaseNotesPresenter presenter(QStringLiteral("pellaris"), false);
    // The 200 ms limit ends the request long before the 10 s wait in fetch() runs out, so fetch()
    // returns true and the timeout shows up as an error.
    presenter.setTransferTimeout(200);
    QVERIFY(fetch(presenter));
    QVERIFY(!presenter.errorString().isEmpty());
    QCOMPARE(presenter.model()->rowCount(), 0);
    QVERIFY(storedDigest().isEmpty());
}

void TestReleaseNotesPresenter::secondRefreshWhileLoadingSendsNothing()
{
    m_server->setReply(kHistoryPath, {200, history({}), "application/json"});
    ReleaseNotesPresenter presenter(QStringLiteral("pellaris"), false);
    presenter.setServiceUrl(m_server->url(QString()));
    QSignalSpy loading(&presenter, &ReleaseNotesPresenter::loadingChanged);
    // Both calls come before the event loop runs again, so the first request is still open at the
    // second refresh(). fetch() does not fit here, as it waits for the end after a single call.
    presenter.refresh();
    presenter.refresh();
    QVERIFY(QTest::qWaitFor([&] { return !presenter.loading(); }, 10000));
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(loading.size(), 2);
    QCOMPARE(loading.at(0).at(0).toBool(), true);
    QCOMPARE(loading.at(1).at(0).toBool(), false);
}

void TestReleaseNotesPresenter::modelBounds()
{
    ReleaseNotesModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setNotes({ReleaseNote{"1.0", "stable", "", "", ""}});
    QCOMPARE(model.rowCount(model.index(0, 0)), 0);
    QVERIFY(!model.index(0, 0).data(Qt::DisplayRole).isValid());
    // With one row, 0 is the only valid row; -1 and 1 are the nearest on either side and must give
    // an invalid value, not a read outside the list.
    QVERIFY(!model.data(model.index(-1, 0), ReleaseNotesModel::VersionRole).isValid());
    QVERIFY(!model.data(model.index(1, 0), ReleaseNotesModel::VersionRole).isValid());
    QCOMPARE(model.index(0, 0).data(ReleaseNotesModel::VersionRole).toString(), QStringLiteral("1.0"));
}

QTEST_GUILESS_MAIN(TestReleaseNotesPresenter)
#include "tst_releasenotespresenter.moc"
