// The fonts the program draws with, as installApplicationFonts leaves them: the plots' "B612" is
// the proportional face built into the resources, whatever other faces on the machine claim the
// family as a second name. The font configuration is built as the program builds it, while the
// application object is made; the run with DESKTOP_STARTUP_ID set has it built at the install.
#include "applicationfonts.h"

#include <QApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QRawFont>
#include <QtTest>

class tst_ApplicationFonts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void plotFamilyDrawsTheProportionalFace_data();
    void plotFamilyDrawsTheProportionalFace();
};

void tst_ApplicationFonts::initTestCase()
{
    installApplicationFonts();
}

void tst_ApplicationFonts::plotFamilyDrawsTheProportionalFace_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<bool>("bold");
    QTest::newRow("regular") << QStringLiteral(":/fonts/B612-Regular.otf") << false;
    QTest::newRow("bold") << QStringLiteral(":/fonts/B612-Bold.otf") << true;
}

void tst_ApplicationFonts::plotFamilyDrawsTheProportionalFace()
{
    QFETCH(QString, face);
    QFETCH(bool, bold);
    if (!QFile::exists(face))
        QSKIP("the build found no B612 font to put into the resources");
    constexpr int pixels = 12;
    QFile file(face);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QRawFont expected(file.readAll(), pixels);
    QVERIFY(expected.isValid());

    QFont font(QStringLiteral("B612"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    const QRawFont drawn = QRawFont::fromFont(font);
    // A tick label's glyphs advance as the face's own do: a point narrower than a digit.
    const QString label = QStringLiteral("10.0");
    QCOMPARE(drawn.advancesForGlyphIndexes(drawn.glyphIndexesForString(label)),
             expected.advancesForGlyphIndexes(expected.glyphIndexesForString(label)));
    const QFontMetricsF metrics(font);
    QVERIFY2(metrics.horizontalAdvance(QLatin1Char('.')) < metrics.horizontalAdvance(QLatin1Char('0')),
             "the plots' family draws a monospaced face");
}

int main(int argc, char *argv[])
{
    prepareApplicationFonts();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    tst_ApplicationFonts test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_applicationfonts.moc"
