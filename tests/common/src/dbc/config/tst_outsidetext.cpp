/*
 * Checks the conversion of bytes in an unknown encoding to UTF-8. In these rows valid UTF-8 keeps
 * its text, while input with any invalid sequence is read as Windows-1252 throughout, one
 * character per byte, with U+FFFD for bytes that have no meaning there. The result must itself be
 * valid UTF-8 either way.
 */
#include "outsidetext.h"

#include <QTest>

class TestOutsideText : public QObject
{
    Q_OBJECT

private slots:
    void decoding_data();
    void decoding();
};

void TestOutsideText::decoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("text");

    QTest::newRow("ASCII") << QByteArray("kPa") << true << QStringLiteral("kPa");
    QTest::newRow("UTF-8 degree and four-byte form") << QByteArray("\xc2\xb0"
                                                                   "C \xf0\x9f\x9a\x97")
                                                     << true << QStringLiteral("\u00b0C \U0001F697");
    // The literal is split after the degree byte because a hex escape takes in every hex digit
    // that follows, and C is one.
    QTest::newRow("Windows-1252 degree and umlaut") << QByteArray("\xb0"
                                                                  "C k\xe4lt")
                                                    << false << QStringLiteral("\u00b0C k\u00e4lt");
    QTest::newRow("upper control range") << QByteArray("\x80\x8a\x9f") << false << QStringLiteral("\u20ac\u0160\u0178");
    QTest::newRow("unassigned bytes") << QByteArray("\x81\x8d\x8f\x90\x9d") << false
                                      << QStringLiteral("\ufffd\ufffd\ufffd\ufffd\ufffd");
    QTest::newRow("overlong form") << QByteArray("\xc0\xaf") << false << QStringLiteral("\u00c0\u00af");
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << false << QStringLiteral("\u00ed\u00a0\u20ac");
    // After F4, UTF-8 allows a second byte of at most 8F. Read one by one, 90 is unassigned and 80
    // is the euro sign.
    QTest::newRow("past the last code point")
        << QByteArray("\xf4\x90\x80\x80") << false << QStringLiteral("\u00f4\ufffd\u20ac\u20ac");
    QTest::newRow("cut short at the end") << QByteArray("ab\xe2\x82") << false << QStringLiteral("ab\u00e2\u201a");
}

void TestOutsideText::decoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QFETCH(QString, text);
    QCOMPARE(isValidUtf8(bytes.toStdString()), valid);
    const std::string out = utf8FromOutsideText(bytes.toStdString());
    QVERIFY(isValidUtf8(out));
    QCOMPARE(QString::fromStdString(out), text);
}

QTEST_GUILESS_MAIN(TestOutsideText)
#include "tst_outsidetext.moc"
