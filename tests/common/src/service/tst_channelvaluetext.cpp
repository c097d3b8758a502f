// The number text both channel catalogues give: the GUI thread's channel manager and the
// worker's log channel registry show a value alike.
#include "channelvaluetext.h"

#include <QTest>

#include <limits>

// Lets a QVariant carry the optional, which a test table column needs. It has to stand at global
// scope, ahead of the first use as a column type.
Q_DECLARE_METATYPE(std::optional<ConversionFactors>)

class TestChannelValueText : public QObject
{
    Q_OBJECT

private slots:
    void numberText_data();
    void numberText();
};

void TestChannelValueText::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<std::optional<ConversionFactors>>("conversion");
    QTest::addColumn<int>("decPlaces");
    QTest::addColumn<QString>("expected");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // An empty optional means that the value is shown as it is, without conversion.
    const std::optional<ConversionFactors> none;
    const std::optional<ConversionFactors> fahrenheit = ConversionFactors{0, 32, 1.8, 0};
    QTest::newRow("fixed places") << 3.14159 << none << 3 << "3.142";
    QTest::newRow("no places") << 1234.56 << none << 0 << "1235";
    // A negative count of places acts like zero: 1234.56 gives 1235 and is not rounded to
    // hundreds.
    QTest::newRow("places below zero") << 1234.56 << none << -2 << "1235";
    // The conversion comes before the rounding, 100 * 1.8 + 32, and the trailing zero is kept to
    // fill the one place asked for.
    QTest::newRow("converted") << 100.0 << fahrenheit << 1 << "212.0";
    QTest::newRow("NaN") << nan << none << 2 << "NAN";
    // NaN stays NaN through the conversion, so the text is the same with and without one.
    QTest::newRow("NaN converted") << nan << fahrenheit << 2 << "NAN";
    QTest::newRow("infinity") << inf << none << 2 << "INF";
    QTest::newRow("minus infinity") << -inf << none << 2 << "-INF";
}

void TestChannelValueText::numberText()
{
    QFETCH(double, value);
    QFETCH(std::optional<ConversionFactors>, conversion);
    QFETCH(int, decPlaces);
    QTEST(channelNumberText(value, conversion, decPlaces), "expected");
}

QTEST_GUILESS_MAIN(TestChannelValueText)
#include "tst_channelvaluetext.moc"
