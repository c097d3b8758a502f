/*
 * Checks what TextFieldDoubleValidator says of a text while it is typed, and what fixup() makes of
 * that text. The table uses the C locale with a range of 0 to 1 and three decimals; a separate
 * test covers a locale with a decimal comma.
 */
#include "textfielddoublevalidator.h"

#include <QTest>

class TestTextFieldDoubleValidator : public QObject
{
    Q_OBJECT

private slots:
    void validateAndFixup_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("fixed");
        QTest::newRow("empty") << "" << int(QValidator::Intermediate) << "";
        QTest::newRow("minus") << "-" << int(QValidator::Intermediate) << "-";
        QTest::newRow("inside") << "0.5" << int(QValidator::Acceptable) << "0.500";
        // Out of range is Intermediate, not Invalid, and fixup() moves the value to the nearer
        // limit: 1.5 gives 1.000 and -2 gives 0.000.
        QTest::newRow("above") << "1.5" << int(QValidator::Intermediate) << "1.000";
        QTest::newRow("below") << "-2" << int(QValidator::Intermediate) << "0.000";
        // Too many decimals are Invalid, yet the text is a number, so fixup() can shorten it; abc
        // is not one and stays as it is.
        QTest::newRow("four decimals") << "0.1234" << int(QValidator::Invalid) << "0.123";
        QTest::newRow("letters") << "abc" << int(QValidator::Invalid) << "abc";
        QTest::newRow("exponent") << "5e-1" << int(QValidator::Acceptable) << "0.500";
    }
    void validateAndFixup()
    {
        QFETCH(QString, input);
        QFETCH(int, state);
        QFETCH(QString, fixed);
        TextFieldDoubleValidator validator;
        validator.setBottom(0);
        validator.setTop(1);
        validator.setDecimals(3);
        validator.setLocale(QLocale::c());
        QString text = input;
        // validate() may move the cursor through this reference; the check after it shows that it
        // does not.
        int pos = 2;
        QCOMPARE(int(validator.validate(text, pos)), state);
        QCOMPARE(pos, 2);
        validator.fixup(text);
        QCOMPARE(text, fixed);
    }

    // A comma-decimal locale counts digits after its comma but still parses the C form.
    void commaLocaleCountsItsOwnPoint()
    {
        TextFieldDoubleValidator validator;
        validator.setRange(0, 1, 3);
        validator.setLocale(QLocale(QLocale::German));
        // Four digits after the German comma exceed the three allowed.
        QString text = QStringLiteral("0,1234");
        int pos = 0;
        QCOMPARE(validator.validate(text, pos), QValidator::Invalid);
        text = QStringLiteral("0.25");
        QCOMPARE(validator.validate(text, pos), QValidator::Acceptable);
    }
};

QTEST_GUILESS_MAIN(TestTextFieldDoubleValidator)
#include "tst_textfielddoublevalidator.moc"
