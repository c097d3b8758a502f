/*
 * Checks how AccessPresenter turns a typed code into an access level, which change signals it
 * sends and what a script sees of it. A code is the four characters from dateCode for a day
 * followed by text containing a level word. The tests replace the presenter's date source, so the
 * outcome does not depend on the day they run.
 */
#include "accesspresenter.h"

#include <QJSEngine>
#include <QSignalSpy>
#include <QTest>

namespace {

const QDate day(2026, 3, 14);

// Records all five level-related signals of one presenter. Counting starts at construction, so it
// is created after any setup whose signals should not count.
struct Spies
{
    explicit Spies(AccessPresenter &p)
        : dealer(&p, &AccessPresenter::dealerChanged), oem(&p, &AccessPresenter::oemChanged),
          developer(&p, &AccessPresenter::developerChanged), internal(&p, &AccessPresenter::internalChanged),
          level(&p, &AccessPresenter::levelChanged)
    { }
    QSignalSpy dealer, oem, developer, internal, level;
};

} // namespace

class TestAccessPresenter : public QObject
{
    Q_OBJECT

private slots:
    void codes_data();
    void codes();
    void oemThenDealerEndsAtDealer();
    void codeFollowsTheDay();
    void betaAndClear();
    void scriptsAskByNumber();
};

void TestAccessPresenter::codes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("level");

    const QString prefix = AccessPresenter::dateCode(day);
    QTest::newRow("development") << prefix + "dev" << int(AccessLevel::Level::Developer);
    QTest::newRow("oem") << prefix + "oem" << int(AccessLevel::Level::OEM);
    // The word is found anywhere after the prefix, whereas the next row shows that its case
    // matters.
    QTest::newRow("dealer inside text") << prefix + "xxdealerxx" << int(AccessLevel::Level::Dealer);
    QTest::newRow("upper case word") << prefix + "DEV" << int(AccessLevel::Level::All);
    QTest::newRow("no word") << prefix + "zzz" << int(AccessLevel::Level::All);
    QTest::newRow("prefix alone") << prefix << int(AccessLevel::Level::All);
    // Adding 1 modulo 10000 always gives a different number, and the padding keeps it four digits
    // long: 9999 becomes 0000, not 10000.
    QTest::newRow("wrong prefix") << QStringLiteral("%1dev").arg((prefix.toInt() + 1) % 10000, 4, 10, QLatin1Char('0'))
                                  << int(AccessLevel::Level::All);
    QTest::newRow("short") << QStringLiteral("dev") << int(AccessLevel::Level::All);
}

// Levels are cumulative: level 2 makes both dealer() and oem() true and leaves developer() false.
// No code in the rows goes beyond Developer, so internal() is expected to be false throughout.
void TestAccessPresenter::codes()
{
    QFETCH(QString, code);
    QFETCH(int, level);
    AccessPresenter access;
    access.setDateSource([] { return day; });
    access.changeAccessLevel(code);
    QCOMPARE(access.level(), level);
    QCOMPARE(access.dealer(), level >= 1);
    QCOMPARE(access.oem(), level >= 2);
    QCOMPARE(access.developer(), level >= 3);
    QCOMPARE(access.internal(), false);
    QCOMPARE(access.hasAccess(AccessLevel::Level::OEM), level >= 2);
    QCOMPARE(access.hasAccess(AccessLevel::Level::All), true);
    QCOMPARE(access.hasAccess(AccessLevel::Level::Internal), false);
}

void TestAccessPresenter::oemThenDealerEndsAtDealer()
{
    AccessPresenter access;
    access.setDateSource([] { return day; });
    Spies spies(access);
    // Both words take effect in turn, so the level goes 0, 2, 1. The oem flag turns on and off
    // again, while dealer is true from the first step on and therefore signals once.
    access.changeAccessLevel(AccessPresenter::dateCode(day) + "oemdealer");
    QCOMPARE(access.level(), int(AccessLevel::Level::Dealer));
    QCOMPARE(spies.oem.size(), 2);
    QCOMPARE(spies.oem.at(0).at(0).toBool(), true);
    QCOMPARE(spies.oem.at(1).at(0).toBool(), false);
    QCOMPARE(spies.dealer.size(), 1);
    QCOMPARE(spies.level.size(), 2);
    QCOMPARE(spies.level.at(1).at(0).toInt(), int(AccessLevel::Level::Dealer));
    QVERIFY(spies.developer.isEmpty() && spies.internal.isEmpty());
}

void TestAccessPresenter::codeFollowsTheDay()
{
    QSet<QString> seen;
    for (QDate d(2026, 1, 1); d.year() == 2026; d = d.addDays(1)) {
        const QString code = AccessPresenter::dateCode(d);
        QCOMPARE(code.size(), 4);
        seen.insert(code);
    }
    // Four digits cannot promise a distinct code for each day, so some repeats among the 365 are
    // allowed.
    QVERIFY(seen.size() > 300);

    QDate today = day;
    AccessPresenter access;
    // Captures today by reference, so assigning to it below moves the presenter's date.
    access.setDateSource([&] { return today; });
    const QString code = AccessPresenter::dateCode(day) + "dev";
    today = day.addDays(1);
    access.changeAccessLevel(code);
    QCOMPARE(access.level(), int(AccessLevel::Level::All));
    today = day;
    // The code refused a day later works again once the date is back, so the refusal left nothing
    // behind.
    access.changeAccessLevel(code);
    QCOMPARE(access.level(), int(AccessLevel::Level::Developer));
}

void TestAccessPresenter::betaAndClear()
{
    AccessPresenter access;
    access.setDateSource([] { return day; });
    QSignalSpy beta(&access, &AccessPresenter::betaChanged);
    access.setBetaMode(true);
    // Setting the same value again must not signal, hence the count of 1.
    access.setBetaMode(true);
    QCOMPARE(beta.size(), 1);

    access.forceAccessLevel(AccessLevel::Level::Internal);
    QVERIFY(access.internal() && access.developer() && access.oem() && access.dealer());
    // Created after the level was forced, so the counts below belong to clearAccessLevel() alone.
    Spies spies(access);
    access.clearAccessLevel();
    QVERIFY(!access.beta() && !access.dealer() && !access.oem() && !access.developer() && !access.internal());
    QCOMPARE(access.level(), int(AccessLevel::Level::All));
    QVERIFY(!access.hasAccess(AccessLevel::Level::Dealer));
    QCOMPARE(spies.dealer.size(), 1);
    QCOMPARE(spies.level.size(), 1);
    // Nothing is left to clear, so the level count stays at 1.
    access.clearAccessLevel();
    QCOMPARE(spies.level.size(), 1);
}

void TestAccessPresenter::scriptsAskByNumber()
{
    AccessPresenter access;
    access.forceAccessLevel(AccessLevel::Level::OEM);
    QJSEngine engine;
    // The presenter lives on the stack. Without this call, newQObject() would hand it to the
    // engine, whose garbage collector could then delete it.
    QJSEngine::setObjectOwnership(&access, QJSEngine::CppOwnership);
    engine.globalObject().setProperty(QStringLiteral("access"), engine.newQObject(&access));
    // Scripts pass plain numbers for levels: with OEM forced, 2 is granted and 3 is not.
    QCOMPARE(engine.evaluate(QStringLiteral("[access.hasAccess(2), access.hasAccess(3), access.oem, access.level]"))
                 .toVariant()
                 .toList(),
             (QVariantList{true, false, true, 2}));
}

QTEST_GUILESS_MAIN(TestAccessPresenter)
#include "tst_accesspresenter.moc"
