#include "propertysetter.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The kinds of property the setters keep: a number, a guarded pointer, and a text whose signal
// carries nothing.
class Holder : public QObject
{
    Q_OBJECT

public:
    double number = 0;
    QList<double> numbers;
    QPointer<QObject> source;
    QString name;

    bool set_number(double v) { return assignAndNotify(this, number, v, &Holder::numberChanged); }
    bool set_numbers(const QList<double> &v) { return assignAndNotify(this, numbers, v, &Holder::numbersChanged); }
    bool set_source(QObject *v) { return assignAndNotify(this, source, v, &Holder::sourceChanged); }
    bool set_name(const QString &v) { return assignAndNotify(this, name, v, &Holder::nameChanged); }
    // Names differing only in case are the same name.
    bool set_nameIgnoringCase(const QString &v)
    {
        return assignAndNotify(this, name, v, &Holder::nameChanged, [](const QString &a, const QString &b) {
            return a.compare(b, Qt::CaseInsensitive) == 0;
        });
    }

signals:
    void numberChanged(double number);
    void numbersChanged(const QList<double> &numbers);
    void sourceChanged(QObject *source);
    void nameChanged();
};

} // namespace

class TestPropertySetter : public QObject
{
    Q_OBJECT

private slots:
    void numbersCompareExactly_data();
    void numbersCompareExactly();
    void listsOfNumbersCompareBytes_data();
    void listsOfNumbersCompareBytes();
    void aRuleDecidesWhatIsTheSame();
    void plainPointerIntoGuardedField();
};

void TestPropertySetter::numbersCompareExactly_data()
{
    QTest::addColumn<double>("held");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("changed");

    QTest::newRow("same") << 1.5 << 1.5 << false;
    QTest::newRow("different") << 1.5 << 2.0 << true;
    QTest::newRow("NaN over NaN") << kNaN << kNaN << true;
    QTest::newRow("NaN over a number") << 1.5 << kNaN << true;
    QTest::newRow("negative zero over zero") << 0.0 << -0.0 << false;
}

// A change is stored and announced once with the stored value; no change leaves the held value
// as it was, to the bit (zero keeps its sign), and says nothing.
void TestPropertySetter::numbersCompareExactly()
{
    QFETCH(double, held);
    QFETCH(double, value);
    QFETCH(bool, changed);

    Holder holder;
    holder.number = held;
    QSignalSpy spy(&holder, &Holder::numberChanged);

    QCOMPARE(holder.set_number(value), changed);
    QCOMPARE(spy.size(), changed ? 1 : 0);
    const double expected = changed ? value : held;
    if (std::isnan(expected)) {
        QVERIFY(std::isnan(holder.number));
    } else {
        QCOMPARE(holder.number, expected);
        QCOMPARE(std::signbit(holder.number), std::signbit(expected));
    }
    if (changed && !std::isnan(value))
        QCOMPARE(spy.at(0).at(0).toDouble(), value);
}

void TestPropertySetter::listsOfNumbersCompareBytes_data()
{
    QTest::addColumn<QList<double>>("held");
    QTest::addColumn<QList<double>>("value");
    QTest::addColumn<bool>("changed");

    QTest::newRow("same") << QList<double>{1.5, 2.0} << QList<double>{1.5, 2.0} << false;
    QTest::newRow("different") << QList<double>{1.5, 2.0} << QList<double>{1.5, 3.0} << true;
    QTest::newRow("longer") << QList<double>{1.5} << QList<double>{1.5, 2.0} << true;
    QTest::newRow("NaN over the same NaN") << QList<double>{kNaN} << QList<double>{kNaN} << false;
    QTest::newRow("NaN over a number") << QList<double>{1.5} << QList<double>{kNaN} << true;
    QTest::newRow("negative zero over zero") << QList<double>{0.0} << QList<double>{-0.0} << true;
}

// Unlike a number: the lists held and given are separate copies, and their bytes decide.
void TestPropertySetter::listsOfNumbersCompareBytes()
{
    QFETCH(QList<double>, held);
    QFETCH(QList<double>, value);
    QFETCH(bool, changed);

    Holder holder;
    holder.numbers = held;
    holder.numbers.detach();
    QSignalSpy spy(&holder, &Holder::numbersChanged);

    QCOMPARE(holder.set_numbers(value), changed);
    QCOMPARE(spy.size(), changed ? 1 : 0);
    const QList<double> &expected = changed ? value : held;
    QCOMPARE(holder.numbers.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        QCOMPARE(std::signbit(holder.numbers.at(i)), std::signbit(expected.at(i)));
}

void TestPropertySetter::aRuleDecidesWhatIsTheSame()
{
    Holder holder;
    QSignalSpy spy(&holder, &Holder::nameChanged);
    QVERIFY(holder.set_name(QStringLiteral("lap")));
    QCOMPARE(spy.size(), 1);

    // By the rule the same: nothing is stored or said.
    QVERIFY(!holder.set_nameIgnoringCase(QStringLiteral("LAP")));
    QCOMPARE(holder.name, QStringLiteral("lap"));
    QCOMPARE(spy.size(), 1);
    // Without it, exact.
    QVERIFY(holder.set_name(QStringLiteral("LAP")));
    QCOMPARE(spy.size(), 2);
    QVERIFY(holder.set_nameIgnoringCase(QStringLiteral("lap 2")));
    QCOMPARE(holder.name, QStringLiteral("lap 2"));
    QCOMPARE(spy.size(), 3);
}

// A guarded field takes a plain pointer, and once its object is gone holds null, which a null
// pointer does not change.
void TestPropertySetter::plainPointerIntoGuardedField()
{
    Holder holder;
    QSignalSpy spy(&holder, &Holder::sourceChanged);
    auto *source = new QObject;

    QVERIFY(holder.set_source(source));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).value<QObject *>(), source);
    QVERIFY(!holder.set_source(source));
    QCOMPARE(spy.size(), 1);

    delete source;
    QVERIFY(holder.source.isNull());
    QVERIFY(!holder.set_source(nullptr));
    QCOMPARE(spy.size(), 1);
}

QTEST_GUILESS_MAIN(TestPropertySetter)
#include "tst_propertysetter.moc"
