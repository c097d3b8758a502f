/*
 * Checks a list model that offers the values of one protobuf enum as numbers and readable texts,
 * and converts between the two. The model finds the enum through a root and a name, which may be
 * set in either order, and it stays empty while either is missing or does not resolve. The tests
 * share one root that has no message set, and drive fresh models through it to check rows,
 * conversions, word spacing and resets.
 */
#include "configenumlistmodel.h"
#include "configroot.h"
#include "messages_pellaris.pb.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

class TestConfigEnumListModel : public QObject
{
    Q_OBJECT

private slots:
    void values();
    void conversions_data();
    void conversions();
    void humanize_data();
    void humanize();
    void emptiedAndReset();

private:
    // The enum lookup needs both the package and the descriptor; emptiedAndReset shows that
    // leaving out either gives an empty list.
    ConfigRoot m_root{0, "api", api::EnumReflectionAnchor_descriptor()};
};

void TestConfigEnumListModel::values()
{
    ConfigEnumListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.set_name("TxCanTriggerType");
    QCOMPARE(model.rowCount(), 0);
    model.set_root(&m_root);
    QCOMPARE(model.rowCount(), 7);
    // Row and number differ: the seventh row holds 10, so a row must not be used as a number.
    QCOMPARE(model.data(model.index(6), 256), QVariant(10));
    QCOMPARE(model.data(model.index(6), 257), QVariant("On Change"));
    QCOMPARE(model.data(model.index(1), 257), QVariant("Periodic 10 Hz"));
    QCOMPARE(model.data(model.index(6), 258), QVariant());
    QCOMPARE(model.data(model.index(7), 256), QVariant());
    QCOMPARE(model.roleNames(), (QHash<int, QByteArray>{{256, "number"}, {257, "text"}}));
}

void TestConfigEnumListModel::conversions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::newRow("shown text") << "Periodic 50 Hz" << 2;
    QTest::newRow("schema name") << "Periodic50Hz" << 2;
    // Spaces are ignored wherever they stand, so this reads as Periodic50Hz; case still counts.
    QTest::newRow("spaces anywhere") << " Periodic 5 0Hz " << 2;
    QTest::newRow("wrong case") << "periodic 50 hz" << -1;
    QTest::newRow("unknown name") << "Sometimes" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestConfigEnumListModel::conversions()
{
    QFETCH(QString, text);
    QFETCH(int, number);
    ConfigEnumListModel model;
    QCOMPARE(model.textToNumber("Periodic50Hz"), -1);
    QCOMPARE(model.numberToText(2), QString(""));
    model.set_root(&m_root);
    model.set_name("TxCanTriggerType");
    QCOMPARE(model.textToNumber(text), number);
    QCOMPARE(model.numberToText(2), QString("Periodic 50 Hz"));
    // The enum has seven rows, but no value numbered 7.
    QCOMPARE(model.numberToText(7), QString(""));
}

void TestConfigEnumListModel::humanize_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("digits") << "Periodic10Hz"
                            << "Periodic 10 Hz";
    QTest::newRow("words") << "SingleBrightnessMode"
                           << "Single Brightness Mode";
    QTest::newRow("long number") << "Log1000Hz"
                                 << "Log 1000 Hz";
    QTest::newRow("two words") << "LittleEndian"
                               << "Little Endian";
    QTest::newRow("one word") << "Off"
                              << "Off";
    QTest::newRow("capitals together") << "SetLED9"
                                       << "Set LED 9";
    // Breaks fall between a lower-case letter and a capital, and between letters and digits.
    // XYPlot has neither and stays whole, while SetLED9 splits twice.
    QTest::newRow("word after capitals") << "XYPlot"
                                         << "XYPlot";
    QTest::newRow("one character") << "A"
                                   << "A";
    QTest::newRow("one digit") << "7"
                               << "7";
    QTest::newRow("empty") << ""
                           << "";
}

void TestConfigEnumListModel::humanize()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QCOMPARE(ConfigEnumListModel::humanizeEnumName(name), shown);
}

void TestConfigEnumListModel::emptiedAndReset()
{
    ConfigEnumListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.set_root(&m_root);
    model.set_name("SignalEndianness");
    QVERIFY(model.rowCount() > 0);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QVERIFY(!model.set_name("SignalEndianness"));
    QVERIFY(!model.set_root(&m_root));
    QCOMPARE(resets.size(), 0);
    QVERIFY(model.set_name("NoSuchEnum"));
    QCOMPARE(model.rowCount(), 0);
    model.set_name("SignalEndianness");
    QVERIFY(model.set_root(nullptr));
    QCOMPARE(model.rowCount(), 0);
    // Three changes reset the model: the unknown name, the return to SignalEndianness and the null
    // root. The two repeated settings before them count for nothing.
    QCOMPARE(resets.size(), 3);
    ConfigRoot withoutPackage(0, "", api::EnumReflectionAnchor_descriptor());
    model.set_root(&withoutPackage);
    QCOMPARE(model.rowCount(), 0);
    ConfigRoot withoutAnchor(0, "api", nullptr);
    model.set_root(&withoutAnchor);
    QCOMPARE(model.rowCount(), 0);
    // The model is declared before the two local roots and outlives them, so it goes back to the
    // member root before they are destroyed.
    model.set_root(&m_root);
    model.set_name("");
    QCOMPARE(model.rowCount(), 0);
}

QTEST_GUILESS_MAIN(TestConfigEnumListModel)
#include "tst_configenumlistmodel.moc"
