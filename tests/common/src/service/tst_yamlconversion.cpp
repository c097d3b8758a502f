/*
 * Turns YAML text into QVariant values and back, in memory and through files, and checks types as
 * strictly as values. Readers and the text writer return an empty optional on failure, saving
 * returns false, and the reason goes into an optional YamlError. Its code is the line for a syntax
 * error and 0 for the other failures whose code is checked here. Much of the writing side follows
 * from the reading side: the reader judges a scalar by its text even inside quotes, so the writer
 * has to mark text that would otherwise change type.
 */
#include "filesizelimit.h"
#include "yamlconversion.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <yaml-cpp/yaml.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <cmath>
#include <limits>
#include <locale>

class TestYamlConversion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readScalar_data();
    void readScalar();
    void readNullsAndEmptyDocument();
    void mapKeysOrderedAndLastRepeatWins();
    void syntaxErrorReportsLine();
    void mapKeyThatIsAMapFailsLoad();
    void hostileDocumentsAreRefused();
    void roundTrip_data();
    void roundTrip();
    void typeChangingTextStaysText_data();
    void typeChangingTextStaysText();
    void writesKeysInOrderAndSpecialDoubles();
    void unsupportedTypeLeavesFileUntouched();
    void fileErrors();
    void saveErrors_data();
    void saveErrors();
    void reportIsResetOnSuccess();
};

void TestYamlConversion::initTestCase()
{
    // Numbers must not follow the user's locale.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    // German numbers use a decimal comma, so code that follows the locale would stop reading "1.5"
    // at the point. The setting is process-wide and stays for the tests that follow. The
    // constructor throws where this locale is not installed, and the tests then run without it.
    try {
        std::locale::global(std::locale("de_DE.UTF-8"));
    } catch (const std::runtime_error &) {
    }
}

void TestYamlConversion::readScalar_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("true") << "true" << QVariant(true);
    QTest::newRow("False") << "False" << QVariant(false);
    QTest::newRow("yes") << "yes" << QVariant(true);
    QTest::newRow("OFF") << "OFF" << QVariant(false);
    QTest::newRow("yes!") << "yes!" << QVariant(QStringLiteral("yes!"));
    // Quotes do not make this text: it still reads as a bool, which is why the writer needs a tag
    // to keep such text.
    QTest::newRow("quoted true") << "\"true\"" << QVariant(true);
    QTest::newRow("42") << "42" << QVariant(qlonglong(42));
    QTest::newRow("-7") << "-7" << QVariant(qlonglong(-7));
    QTest::newRow("0x1F") << "0x1F" << QVariant(qlonglong(31));
    // A leading 0 means octal, so 010 is 8. The digit 8 is not octal, so 08 fails as an integer
    // and is read as the double 8.0.
    QTest::newRow("010") << "010" << QVariant(qlonglong(8));
    QTest::newRow("08") << "08" << QVariant(8.0);
    QTest::newRow("1e3") << "1e3" << QVariant(1000.0);
    QTest::newRow("1.5") << "1.5" << QVariant(1.5);
    // A number has to use up the whole scalar; digits followed by letters stay text.
    QTest::newRow("12abc") << "12abc" << QVariant(QStringLiteral("12abc"));
    QTest::newRow("-.INF") << "-.INF" << QVariant(-std::numeric_limits<double>::infinity());
    QTest::newRow("+.Inf") << "+.Inf" << QVariant(std::numeric_limits<double>::infinity());
    // Too large for a signed 64-bit integer, so it becomes a double, which may round it.
    QTest::newRow("above int64") << "18446744073709551615" << QVariant(18446744073709551615.0);
    QTest::newRow("utf8 text") << "Drehzahl °C" << QVariant(QStringLiteral("Drehzahl °C"));
}

void TestYamlConversion::readScalar()
{
    QFETCH(QString, text);
    QFETCH(QVariant, expected);
    YamlError error;
    const std::optional<QVariant> value = yamlToVariant(QStringLiteral("v: ") + text, &error);
    QVERIFY2(value, qPrintable(error.message));
    const QVariant v = value->toMap().value(QStringLiteral("v"));
    // QVariant compares numbers across types, so an integer 8 would equal 8.0 below; the type
    // needs a check of its own.
    QCOMPARE(v.typeId(), expected.typeId());
    QCOMPARE(v, expected);
}

void TestYamlConversion::readNullsAndEmptyDocument()
{
    const std::optional<QVariant> value = yamlToVariant(QStringLiteral("a: ~\nb:\nc: [1, ~]\n"));
    QVERIFY(value);
    const QVariantMap map = value->toMap();
    QVERIFY(!map.value(QStringLiteral("a")).isValid());
    // value() is also invalid for a missing key, so contains is needed to show that the null entry
    // was kept.
    QVERIFY(map.contains(QStringLiteral("b")) && !map.value(QStringLiteral("b")).isValid());
    QVERIFY(!map.value(QStringLiteral("c")).toList().at(1).isValid());

    const double nan = yamlToVariant(QStringLiteral(".NaN"))->toDouble();
    // NaN is not equal even to itself, so a comparison could not be used.
    QVERIFY(std::isnan(nan));

    // Filled in beforehand to show that a successful call clears an old report.
    YamlError error{7, QStringLiteral("stale")};
    const std::optional<QVariant> empty = yamlToVariant(QString(), &error);
    QVERIFY(empty);
    // An empty document is a success that holds an invalid QVariant, unlike the empty optional of
    // a failure.
    QVERIFY(!empty->isValid());
    QCOMPARE(error.code, 0);
    QVERIFY(error.message.isEmpty());
}

void TestYamlConversion::mapKeysOrderedAndLastRepeatWins()
{
    const QVariantMap map = yamlToVariant(QStringLiteral("b: 1\na: 2\n~: 3\nb: 4\n"))->toMap();
    // The null key becomes the text "null", and the map sorts its keys whatever their order in the
    // document.
    QCOMPARE(map.keys(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("null")}));
    QCOMPARE(map.value(QStringLiteral("b")), QVariant(qlonglong(4)));
}

void TestYamlConversion::syntaxErrorReportsLine()
{
    YamlError error;
    QVERIFY(!yamlToVariant(QStringLiteral("a: 1\nb: 2\nc: d: e\n"), &error));
    // Lines count from 1: the second colon that breaks the rules is on the third line.
    QCOMPARE(error.code, 3);
    QVERIFY(error.message.contains(QStringLiteral("illegal map value")));
}

void TestYamlConversion::mapKeyThatIsAMapFailsLoad()
{
    YamlError error;
    // The question mark starts an explicit key, here a map. It cannot become a string key, and the
    // whole load fails rather than dropping the entry.
    QVERIFY(!yamlToVariant(QStringLiteral("? {a: 1}\n: x\n"), &error));
    QVERIFY(!error.message.isEmpty());
}

void TestYamlConversion::hostileDocumentsAreRefused()
{
    YamlError error;
    // The list contains itself, so following the alias would never end.
    QVERIFY(!yamlToVariant(QStringLiteral("&a [*a]"), &error));
    QCOMPARE(error.message, QStringLiteral("Failed to convert YAML document"));

    QString bomb = QStringLiteral("a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n");
    // Each level holds ten aliases of the one before, so a0 stands for 10 scalars, a1 for 100 and
    // a9 for 10^10. The text is ten short lines, but a full copy as QVariant values would not fit
    // in memory.
    for (int i = 1; i < 10; ++i)
        bomb += QStringLiteral("a%1: &a%1 [*a%2, *a%2, *a%2, *a%2, *a%2, *a%2, *a%2, *a%2, *a%2, *a%2]\n")
                    .arg(i)
                    .arg(i - 1);
    QVERIFY(!yamlToVariant(bomb, &error));
    QCOMPARE(error.message, QStringLiteral("Failed to convert YAML document"));

    const int depth = 100000;
    // Nesting this deep could exhaust the stack of a recursive reader. Only a failure with some
    // message is asked for, not its wording.
    QVERIFY(!yamlToVariant(QString(depth, QLatin1Char('[')) + QString(depth, QLatin1Char(']')), &error));
    QVERIFY(!error.message.isEmpty());
}

void TestYamlConversion::roundTrip_data()
{
    QTest::addColumn<QVariant>("value");
    // Separate from the value because types widen on the way: an int comes back as qlonglong, a
    // float as double.
    QTest::addColumn<QVariant>("expected");

    const double tenth = 0.1;
    QTest::newRow("double") << QVariant(tenth) << QVariant(tenth);
    QTest::newRow("double 1/3") << QVariant(1.0 / 3.0) << QVariant(1.0 / 3.0);
    // The smallest and largest doubles, with 1/3 above, come back equal only if enough digits are
    // written.
    QTest::newRow("tiny double") << QVariant(4.9e-324) << QVariant(4.9e-324);
    QTest::newRow("large double") << QVariant(1.7976931348623157e308) << QVariant(1.7976931348623157e308);
    // The nearest float to 0.1 is about 0.100000001490116 as a double, and that is what has to
    // come back, not 0.1.
    QTest::newRow("float") << QVariant(0.1f) << QVariant(double(0.1f));
    QTest::newRow("int") << QVariant(-5) << QVariant(qlonglong(-5));
    QTest::newRow("uchar") << QVariant::fromValue(uchar(200)) << QVariant(qlonglong(200));
    QTest::newRow("uint64 above signed") << QVariant(quint64(18446744073709551615ULL))
                                         << QVariant(18446744073709551615.0);
    QTest::newRow("bool") << QVariant(false) << QVariant(false);
    // YAML text carries no mark for bytes here, so they return as a string.
    QTest::newRow("bytes") << QVariant(QByteArray("raw")) << QVariant(QStringLiteral("raw"));
    QTest::newRow("string list") << QVariant(QStringList{QStringLiteral("a"), QStringLiteral("On")})
                                 << QVariant(QVariantList{QStringLiteral("a"), QStringLiteral("On")});
    QTest::newRow("nested")
        << QVariant(QVariantMap{{QStringLiteral("list"), QVariantList{qlonglong(1), QVariant(), 2.5}},
                                {QStringLiteral("map"), QVariantMap{{QStringLiteral("k"), true}}}})
        << QVariant(QVariantMap{{QStringLiteral("list"), QVariantList{qlonglong(1), QVariant(), 2.5}},
                                {QStringLiteral("map"), QVariantMap{{QStringLiteral("k"), true}}}});
    QTest::newRow("null") << QVariant() << QVariant();
}

void TestYamlConversion::roundTrip()
{
    QFETCH(QVariant, value);
    QFETCH(QVariant, expected);
    YamlError error;
    const std::optional<QString> text = variantToYamlText(value, &error);
    QVERIFY2(text, qPrintable(error.message));
    const std::optional<QVariant> back = yamlToVariant(*text, &error);
    QVERIFY2(back, qPrintable(error.message));
    // Checked before the values, since an integer and a double of the same size would compare
    // equal.
    QCOMPARE(back->typeId(), expected.typeId());
    QCOMPARE(*back, expected);
}

void TestYamlConversion::typeChangingTextStaysText_data()
{
    QTest::addColumn<QString>("text");
    // The texts are ones that read as a bool, number or null when left plain, that contain YAML
    // syntax, or whose spaces, line ends or control characters could be lost.
    for (const char *text :
         {"No",     "On",    "y",     "true",       "1.50",         "007",          "0x10",      "-.inf",
          ".nan",   "~",     "null",  "",           " padded ",     "two\nlines",   "°C \t tab", "a: b",
          "- item", "#hash", "plain", "cr\rinside", "ends in cr\r", "crlf\r\nline", "bell\a",    "escape\x1b[0m"})
        QTest::newRow(QByteArray(text)
                          .replace('\n', "\\n")
                          .replace('\t', "\\t")
                          .replace('\r', "\\r")
                          .replace('\a', "\\a")
                          .replace('\x1b', "\\e")
                          .constData())
            << QString::fromUtf8(text);
}

void TestYamlConversion::typeChangingTextStaysText()
{
    QFETCH(QString, text);
    // The text goes in as a map value and as a list item, so both ways of writing it are tried.
    const QVariantMap original{{QStringLiteral("k"), text}, {QStringLiteral("l"), QVariantList{text}}};
    const std::optional<QString> yaml = variantToYamlText(original, nullptr);
    QVERIFY(yaml);
    const std::optional<QVariant> back = yamlToVariant(*yaml);
    QVERIFY2(back, qPrintable(*yaml));
    QCOMPARE(back->toMap().value(QStringLiteral("k")).typeId(), int(QMetaType::QString));
    QCOMPARE(back->toMap(), original);
}

void TestYamlConversion::writesKeysInOrderAndSpecialDoubles()
{
    QVariantMap map;
    // A float NaN is written like a double one. The insert order is b, a, c, yet the output
    // follows the sorted keys of the map.
    map.insert(QStringLiteral("b"), std::numeric_limits<float>::quiet_NaN());
    map.insert(QStringLiteral("a"), -std::numeric_limits<double>::infinity());
    map.insert(QStringLiteral("c"), 2.5);
    QCOMPARE(variantToYamlText(map), QStringLiteral("a: -.inf\nb: .nan\nc: 2.5"));
    // Quotes alone would be read back as false, so the text also gets the !!str tag.
    QCOMPARE(variantToYamlText(QVariantMap{{QStringLiteral("k"), QStringLiteral("No")}}),
             QStringLiteral("k: !!str \"No\""));
}

void TestYamlConversion::unsupportedTypeLeavesFileUntouched()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.yaml"));
    QVERIFY(saveYamlFile(path, QVariantMap{{QStringLiteral("keep"), 1}}));
    // Read in a lambda so that the file is closed again before the next save.
    const QByteArray before = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    // The type that cannot be written sits inside a list inside a map, so it is met only after the
    // outer levels were accepted. The message names that inner type, not the map.
    const QVariant bad = QVariantMap{{QStringLiteral("x"), QVariantList{QVariantHash{{QStringLiteral("h"), 1}}}}};
    YamlError error;
    QVERIFY(!saveYamlFile(path, bad, &error));
    QCOMPARE(error.code, 0);
    QCOMPARE(error.message, QStringLiteral("Unsupported QVariant type for YAML emit: QVariantHash"));
    QVERIFY(!variantToYamlText(bad, &error));
    // The report may be left out; the failure still shows in the empty result.
    QVERIFY(variantToYamlText(bad).isEmpty());

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    QCOMPARE(loadYamlFile(path)->toMap().value(QStringLiteral("keep")), QVariant(qlonglong(1)));
}

void TestYamlConversion::fileErrors()
{
    QTemporaryDir dir;
    YamlError error;
    const QString missing = dir.filePath(QStringLiteral("missing.yaml"));
    QVERIFY(!loadYamlFile(missing, &error));
    QCOMPARE(error.message, QStringLiteral("Failed to open file: %1").arg(missing));
}

void TestYamlConversion::saveErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<rlim_t>("limit");
    QTest::addColumn<QString>("message"); // %1: the file asked for
    QTest::addColumn<int>("code");

    // No size limit applies in this row; the missing folder alone makes the write fail.
    QTest::newRow("no such folder") << "no/such/folder/doc.yaml" << rlim_t(RLIM_INFINITY)
                                    << "Failed to write file: %1 (%2)" << ENOENT;
    // The copy's write runs out of room part way: a short write, named by the file, not its copy.
    QTest::newRow("cut short") << "doc.yaml" << rlim_t(16) << "Short write to file: %1 (%2)" << EFBIG;
    // The test makes a folder of this name, with another inside it, before saving.
    QTest::newRow("a folder in the way") << "folder.yaml" << rlim_t(RLIM_INFINITY) << "Failed to write file: %1 (%2)"
                                         << EISDIR;
}

void TestYamlConversion::saveErrors()
{
    QFETCH(QString, name);
    QFETCH(rlim_t, limit);
    QFETCH(QString, message);
    QFETCH(int, code);
    // Taken from the system, not spelled out, because the wording can follow the locale set in
    // initTestCase.
    const QString reason = QString::fromLocal8Bit(std::strerror(code));
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("folder.yaml/inside"))));
    // 200 letters make the document far longer than the 16 bytes allowed in the cut-short row, so
    // that write has to stop part way.
    const QVariantMap document{{QStringLiteral("notes"), QString(200, QLatin1Char('n'))}};
    YamlError error{5, QStringLiteral("old")};
    QString writeReason;
    bool saved = true;
    {
        // Lives only in this block, so the checks below and their log output come after it is
        // gone. saved is declared outside to carry the result out.
        FileSizeLimit sizeLimit(limit);
        QVERIFY(sizeLimit.ok);
        saved = saveYamlFile(path, document, &error, &writeReason);
    }
    QVERIFY(!saved);
    QCOMPARE(error.message, message.arg(path, reason));
    // The old code 5 must be gone: a failed save has no line to report.
    QCOMPARE(error.code, 0);
    QCOMPARE(writeReason, reason);
    // Nothing of the refused save is left beside the file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestYamlConversion::reportIsResetOnSuccess()
{
    YamlError error{5, QStringLiteral("old")};
    YAML::Node node;
    // The node form without text in between: it clears the report on success, and the node reads
    // back with both items.
    QVERIFY(variantToYaml(QVariantList{1, QStringLiteral("x")}, node, &error));
    QCOMPARE(error.code, 0);
    QVERIFY(error.message.isEmpty());
    QVERIFY(node.IsSequence());
    QCOMPARE(yamlNodeToVariant(node)->toList().size(), 2);

    QVERIFY(yamlIsMap(QVariantMap{}));
    QVERIFY(!yamlIsList(QVariantMap{}));
    QVERIFY(yamlIsList(QStringList{}));
    QVERIFY(yamlIsScalar(QStringLiteral("s")));
    QVERIFY(yamlIsScalar(2.5));
    // Null is a value of its own kind: it converts to an empty map, and the string and bool
    // readers below return the given fallback for it.
    QVERIFY(yamlIsNull(QVariant()) && yamlToMap(QVariant()).isEmpty());
    QCOMPARE(yamlToString(QVariant(), QStringLiteral("fb")), QStringLiteral("fb"));
    QCOMPARE(yamlToBool(QVariant(), true), true);
}

QTEST_GUILESS_MAIN(TestYamlConversion)
#include "tst_yamlconversion.moc"
