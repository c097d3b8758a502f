// The table, table-axis and field list models over a real presenter: cell colours, what each edit
// announces, tables that appear and disappear under the model, the axis rows, the header lists,
// and the three models bound from QML as the table editor binds them.
#include "configfieldlistmodel.h"
#include "configmodelfixture.h"
#include "configtablemodel.h"

#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QSize>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

using Cmd = ConfigurationCommand::Cmd;
constexpr auto client = ConfigurationPresenter::Client;

// Three tables with headers of their own, so a model showing the wrong one shows it.
constexpr const char *tablesText = R"(
    tableChannels {
      tableChannels { name: "t0" table { columnCount: 3 rowCount: 2 columnHeaders: [1, 2, 3] rowHeaders: [10, 20]
                                         rows { columns: [1, 2, 3] } rows { columns: [4, 5, 6] } } }
      tableChannels { name: "t1" table { columnCount: 2 rowCount: 1 columnHeaders: [100, 200] rowHeaders: [7]
                                         rows { columns: [3, 4] } } }
      tableChannels { name: "t2" table { columnCount: 2 rowCount: 1 columnHeaders: [300, 400] rowHeaders: [8]
                                         rows { columns: [5, 6] } } }
    })";

// Path of the first table, 3 columns by 2 rows. Tests append a field to it, such as
// ".columnHeaders", to address something inside the table.
const QString t0 = QStringLiteral("tableChannels.tableChannels[0].table");

// Compares colours per component with a tolerance. QColor stores rounded integer components, so a
// blend computed by the model and one written in the test can differ slightly without being a
// different colour.
bool near(const QColor &actual, const QColor &expected)
{
    const auto close = [](float a, float b) { return std::abs(a - b) < 1e-3f; };
    return close(actual.redF(), expected.redF()) && close(actual.greenF(), expected.greenF())
        && close(actual.blueF(), expected.blueF()) && close(actual.alphaF(), expected.alphaF());
}

QString colourText(const QColor &colour)
{
    return colour.name(QColor::HexArgb);
}

// Runs the table and axis models on one path, each watched by a model tester. The testers are
// declared after the models: they are built before the constructor body runs, so they see setRoot
// and set_path, and they are destroyed before the models they watch. In Fatal mode a broken model
// contract aborts the test program.
struct Models
{
    explicit Models(ConfigRoot *root, const QString &path)
    {
        table.setRoot(root);
        table.set_path(path);
        axis.setRoot(root);
        axis.set_path(path);
    }
    ConfigTableModel table;
    ConfigTableAxisModel axis;
    QAbstractItemModelTester tableTester{&table, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QAbstractItemModelTester axisTester{&axis, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

QList<double> rowValues(const QAbstractItemModel &model, int row)
{
    QList<double> values;
    for (int c = 0; c < model.columnCount(); ++c)
        values.append(model.index(row, c).data().toDouble());
    return values;
}

} // namespace

// Each test builds its own presenter from text, lets the models resolve a path, and then changes
// the configuration through the presenter. The models are not told about an edit directly: what
// the tests check is how they react to the root's announcements.
class TestConfigTableModel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other tests, so the types are registered by the time
    // boundFromQml imports them.
    void initTestCase() { registerConfigurationTypes(); }
    void colours_data();
    void colours();
    void announcements_data();
    void announcements();
    void channelIdsAndColourSetters();
    void resolution_data();
    void resolution();
    void newTableUnderLastElement();
    void removingTheHolderShowsTheNext();
    void axis_data();
    void axis();
    void fieldList();
    void fieldListAfterRemoveThenAppend();
    void fieldListUnmatchedNegativePath();
    void boundFromQml();
};

// Each row gives the cells of a one-row table, the colour scale, the value of the cell to look at,
// and the background and text colour expected for it.
void TestConfigTableModel::colours_data()
{
    QTest::addColumn<QString>("cells");
    QTest::addColumn<QList<QColor>>("colors");
    QTest::addColumn<double>("value");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("foreground");
    const QList<QColor> scale = ConfigTableModel::defaultTableColors();
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    const QColor orange(QStringLiteral("orange"));
    // The smallest cell is 0 and the largest 100, so with five colours the edges lie 25 apart and
    // each value is its own percentage. The cells are out of order on purpose of the search in
    // colours(), which finds them by value.
    const QString edges = QStringLiteral("[0, 100, 25, 50, 75, 12.5, 62.5]");
    // Minimum and maximum are both 5, so the range has no width to divide by. The first colour of
    // the scale is expected.
    QTest::newRow("all cells equal") << "[5, 5, 5]" << scale << 5.0 << QColor(QStringLiteral("aqua")) << black;
    QTest::newRow("bottom") << edges << scale << 0.0 << QColor(QStringLiteral("aqua")) << black;
    QTest::newRow("first edge") << edges << scale << 25.0 << QColor(QStringLiteral("lime")) << black;
    QTest::newRow("second edge") << edges << scale << 50.0 << QColor(QStringLiteral("yellow")) << black;
    QTest::newRow("third edge") << edges << scale << 75.0 << orange << black;
    QTest::newRow("top") << edges << scale << 100.0 << QColor(QStringLiteral("red")) << white;
    // 12.5 is halfway between the edges 0 and 25. Aqua (0, 1, 1) and lime (0, 1, 0) then mix to
    // (0, 1, 0.5).
    QTest::newRow("aqua to lime") << edges << scale << 12.5 << QColor::fromRgbF(0, 1, 0.5f) << black;
    // 62.5 is halfway between yellow at 50 and orange at 75. Red is 1 and blue is 0 in both, so
    // green alone is averaged.
    QTest::newRow("yellow to orange") << edges << scale << 62.5
                                      << QColor::fromRgbF(1, float((1 + orange.greenF()) / 2), 0) << black;
    // A NaN cell has no place on the scale and gets the same black and white as a table without
    // colours.
    QTest::newRow("NaN") << "[1, nan, 2]" << scale << std::nan("") << black << white;
    QTest::newRow("no colours") << "[1, 2]" << QList<QColor>() << 2.0 << black << white;
    // A single colour leaves no pair to blend, so it is used as it is. Blue weighs only 0.0722 in
    // the luminance formula, which calls for light text.
    QTest::newRow("one colour") << "[1, 2]" << QList<QColor>{Qt::blue} << 2.0 << QColor(Qt::blue) << white;
    // 0.2126 x r + 0.7152 x g + 0.0722 x b is 0.5 exactly for these components.
    const QColor half = QColor::fromRgba64(42405, 30167, 30149);
    // A luminance of one half is the tie between the two text colours, and it goes to the dark
    // one.
    QTest::newRow("luminance one half") << "[1, 2]" << QList<QColor>{half} << 1.0 << half << black;
    // 0.2 + 4 x 0.175 rounds to 0.8999999999999999: the largest cell must still be red.
    QTest::newRow("largest cell past a rounded edge") << "[0.2, 0.9]" << scale << 0.9 << QColor(QStringLiteral("red"))
                                                      << white;
}

// Shows one table in a fresh model, finds the cell that holds the value, and checks its colours
// both through the separate roles and through the combined one.
void TestConfigTableModel::colours()
{
    QFETCH(QString, cells);
    QFETCH(QList<QColor>, colors);
    QFETCH(double, value);
    QFETCH(QColor, background);
    QFETCH(QColor, foreground);
    // The declared column count of 10 is larger than the number of cells in any row of the data.
    // Absent cells must not count as zero in the range: with "[5, 5, 5]" that would give 0 to 5,
    // and the 5 would turn red instead of aqua.
    const QString text = QStringLiteral("tableChannels { tableChannels { table { columnCount: 10 rowCount: 1 "
                                        "rows { columns: %1 } } } }")
                             .arg(cells);
    const auto presenter = configfixture::presenter(text.toUtf8().constData());
    ConfigTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Without a root and a path there are no cells to scan, and the range stands at 0 to 100.
    QCOMPARE(model.minimum(), 0.0);
    QCOMPARE(model.maximum(), 100.0);
    model.set_tableColors(colors);
    model.setRoot(presenter->clientRoot());
    model.set_path(t0);
    QVERIFY(model.valid());

    // Checks the premise of this row. If the components did not weigh to one half after QColor has
    // stored them, the row would no longer test the tie.
    if (QTest::currentDataTag() == QLatin1String("luminance one half")) {
        const QColor c = colors.first();
        QCOMPARE(0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF(), 0.5);
    }
    int column = 0;
    while (column < model.columnCount()) {
        const double cell = model.index(0, column).data().toDouble();
        // NaN is not equal to itself, so the NaN row needs the second test. For the value 25 in
        // the edges row the loop stops at column 2.
        if (cell == value || (std::isnan(cell) && std::isnan(value)))
            break;
        ++column;
    }
    // Without this check a value missing from the cells would lead to an invalid index and a
    // confusing colour failure below.
    QVERIFY(column < model.columnCount());
    const QModelIndex cell = model.index(0, column);
    const QColor back = cell.data(Qt::BackgroundRole).value<QColor>();
    const QColor fore = cell.data(Qt::ForegroundRole).value<QColor>();
    // The background may be a blend and is compared with a tolerance. The text colour is one of
    // two fixed colours, so it is compared exactly.
    QVERIFY2(near(back, background), qPrintable(colourText(back)));
    QCOMPARE(fore, foreground);
    // One role returns both colours, background first and text second. Consumers rely on that
    // order, as boundFromQml does.
    const QVariantList pair = cell.data(ConfigTableModel::CellColorsRole).toList();
    QCOMPARE(pair.size(), 2);
    QCOMPARE(pair[0].value<QColor>(), back);
    QCOMPARE(pair[1].value<QColor>(), fore);
}

// Paths are relative to the first table, and an empty path means the table itself. The four flags
// say which signals the change must cause: cell data, column headers, row headers, or a model
// reset.
void TestConfigTableModel::announcements_data()
{
    QTest::addColumn<int>("cmd");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("data");
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<bool>("reset");
    QTest::newRow("cell") << int(Cmd::Edit) << "rows[1].columns[2]" << QVariant(60.0) << true << false << false
                          << false;
    // A changed breakpoint announces the cells as well as the headers of its own orientation, but
    // does not reset the model.
    QTest::newRow("column breakpoint") << int(Cmd::Edit) << "columnHeaders[1]" << QVariant(2.5) << true << true
                                       << false << false;
    QTest::newRow("row breakpoint") << int(Cmd::Edit) << "rowHeaders[0]" << QVariant(-5.0) << true << false << true
                                    << false;
    // The width of the size is the column count and the height the row count, so this grows the
    // table from 3 to 4 columns.
    QTest::newRow("table resize") << int(Cmd::TableResize) << "" << QVariant(QSize(4, 2)) << false << false
                                  << false << true;
    // 3 -> 0 leaves the proto3 field unset: the difference reports it deleted, not modified.
    QTest::newRow("column count to none") << int(Cmd::Edit) << "columnCount" << QVariant(0) << false << false
                                          << false << true;
    // Announced on the root without any edit.
    QTest::newRow("no change") << int(Cmd::None) << "rows[0]" << QVariant() << false << false << false << false;
}

// Applies one change and compares the signals of the model with the flags, including the ones that
// must stay silent.
void TestConfigTableModel::announcements()
{
    QFETCH(int, cmd);
    QFETCH(QString, path);
    QFETCH(QVariant, value);
    QFETCH(bool, data);
    QFETCH(bool, horizontal);
    QFETCH(bool, vertical);
    QFETCH(bool, reset);
    const auto presenter = configfixture::presenter(tablesText);
    Models models(presenter->clientRoot(), t0);
    ConfigTableModel &model = models.table;
    // The spies are attached after the models have resolved their path, so the resets from the
    // setup are not counted.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy headers(&model, &QAbstractItemModel::headerDataChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy axisChanged(&models.axis, &QAbstractItemModel::dataChanged);

    const QString full = path.isEmpty() ? t0 : t0 + QLatin1Char('.') + path;
    // Emitting the root's signal by hand reaches the models without a command. A path that is
    // announced but holds no difference must produce no signal.
    if (cmd == Cmd::None)
        emit presenter->clientRoot()->dataChanged(full);
    else
        presenter->modify(Cmd(cmd), full, value, client);

    QCOMPARE(changed.size(), data ? 1 : 0);
    if (data) {
        // The announced range is the whole table, even for one edited cell. Setting the last cell
        // to 60 raises the maximum from 6 to 60, and that shifts the colours of other cells too,
        // which is why CellColorsRole is among the roles.
        QCOMPARE(changed[0][0].toModelIndex(), model.index(0, 0));
        QCOMPARE(changed[0][1].toModelIndex(), model.index(1, 2));
        QCOMPARE(changed[0][2].value<QList<int>>(), (QList<int>{Qt::DisplayRole, ConfigTableModel::CellColorsRole}));
        QCOMPARE(axisChanged.size(), 1);
    }
    // A breakpoint edit touches one orientation, so the count is 1 for either header row of the
    // data and 0 for the others.
    QCOMPARE(headers.size(), int(horizontal) + int(vertical));
    if (horizontal) {
        QCOMPARE(headers[0][0].value<Qt::Orientation>(), Qt::Horizontal);
        // The arguments of the signal are orientation, first section and last section. The last
        // one is 2, the end of the header, although the edit was to section 1.
        QCOMPARE(headers[0][2].toInt(), 2);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toDouble(), value.toDouble());
    }
    if (vertical) {
        QCOMPARE(headers.last()[0].value<Qt::Orientation>(), Qt::Vertical);
        QCOMPARE(headers.last()[2].toInt(), 1);
        QCOMPARE(model.headerData(0, Qt::Vertical).toDouble(), value.toDouble());
    }
    QCOMPARE(resets.size(), reset ? 1 : 0);
    if (cmd == Cmd::TableResize)
        QCOMPARE(model.columnCount(), 4);
    if (path == QLatin1String("columnCount"))
        QCOMPARE(model.columnCount(), 0);
    // The maximum must follow the edit: a range kept from before would still end at 6.
    if (path.startsWith(QLatin1String("rows[1]"))) {
        QCOMPARE(rowValues(model, 1), (QList<double>{4, 5, 60}));
        QCOMPARE(model.maximum(), 60.0);
    }
}

// Covers the signals of the two channel ids, then the return values of the colour setters and how
// the colour list handles odd indexes.
void TestConfigTableModel::channelIdsAndColourSetters()
{
    const auto presenter = configfixture::presenter(tablesText);
    Models models(presenter->clientRoot(), t0);
    ConfigTableModel &model = models.table;
    QSignalSpy rowIds(&model, &ConfigTableModel::rowChannelIdChanged);
    QSignalSpy columnIds(&model, &ConfigTableModel::columnChannelIdChanged);
    // The value is sent unsigned while the model reports a plain int. 0x10000002 fits in both, so
    // the number is unchanged.
    presenter->modify(Cmd::Edit, t0 + QStringLiteral(".rowChannelId"), 0x10000002u, client);
    QCOMPARE(rowIds.size(), 1);
    QCOMPARE(rowIds[0][0].toInt(), 0x10000002);
    QCOMPARE(model.rowChannelId(), 0x10000002);
    // Each id has its own signal, and an edit to one must not announce the other.
    QCOMPARE(columnIds.size(), 0);
    presenter->modify(Cmd::Edit, t0 + QStringLiteral(".columnChannelId"), 0x10000003u, client);
    QCOMPARE(model.columnChannelId(), 0x10000003);
    QCOMPARE(rowIds.size(), 1);

    QSignalSpy colours(&model, &ConfigTableModel::tableColorsChanged);
    QSignalSpy light(&model, &ConfigTableModel::textColorLightChanged);
    QSignalSpy cells(&model, &QAbstractItemModel::dataChanged);
    // The setters return whether anything changed. Setting the value already in place returns
    // false and emits nothing, hence one signal for two calls.
    QVERIFY(!model.set_tableColors(ConfigTableModel::defaultTableColors()));
    QVERIFY(model.set_tableColors({Qt::red, Qt::blue}));
    QVERIFY(!model.set_textColorLight(Qt::white));
    QVERIFY(model.set_textColorLight(Qt::yellow));
    QVERIFY(model.set_textColorDark(Qt::darkGray));
    QCOMPARE(colours.size(), 1);
    QCOMPARE(light.size(), 1);
    QCOMPARE(light[0][0].value<QColor>(), QColor(Qt::yellow));
    // Index 1 exists, so blue becomes green. Index -1 is ignored, and index 7 lies past the end,
    // so cyan is appended at position 2 with no padding between. These calls do not emit
    // tableColorsChanged.
    model.setOrAddTableColor(1, Qt::green);
    model.setOrAddTableColor(-1, Qt::black);
    model.setOrAddTableColor(7, Qt::cyan);
    QCOMPARE(model.tableColors(), (QList<QColor>{Qt::red, Qt::green, Qt::cyan}));
    // The cell at row 1, column 2 holds 6, the largest value, so it takes the last colour of the
    // scale.
    QCOMPARE(model.index(1, 2).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::cyan));
    model.clearTableColors();
    // With no colours left the background falls back to black, and the text uses the light colour
    // set above, now yellow.
    QCOMPARE(model.index(1, 2).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::black));
    QCOMPARE(model.index(1, 2).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::yellow));
    // Colours take effect on the next read: no cell is announced for them.
    QCOMPARE(colours.size(), 1);
    QCOMPARE(cells.size(), 0);
}

// Valid does not mean that there are cells: an unset table and an unknown field both count as
// valid, while a path to something other than a single table message does not.
void TestConfigTableModel::resolution_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("valid");
    QTest::newRow("absent table") << "tableChannels.tableChannels[0].table" << true;
    QTest::newRow("a repeated field") << "tableChannels.tableChannels[0].table.rows" << false;
    QTest::newRow("no such element") << "tableChannels.tableChannels[1].table" << false;
    QTest::newRow("not a table") << "tableChannels.tableChannels[0].name" << false;
    QTest::newRow("another message type") << "tableChannels" << false;
    QTest::newRow("no such field") << "tableChannels.tableChannels[0].nothing" << true;
    QTest::newRow("empty path") << "" << false;
}

void TestConfigTableModel::resolution()
{
    QFETCH(QString, path);
    QFETCH(bool, valid);
    // The only table channel has a name and no table, so in each row the models find nothing to
    // show.
    const auto presenter = configfixture::presenter(R"(tableChannels { tableChannels { name: "empty" } })");
    // Resolving must only read. Creating the missing table on the way would add an empty
    // submessage, which shows up in the serialized bytes compared below.
    const std::string before = presenter->clientRoot()->message()->SerializeAsString();
    Models models(presenter->clientRoot(), path);
    QCOMPARE(models.table.valid(), valid);
    QCOMPARE(models.table.rowCount(), 0);
    QCOMPARE(models.table.columnCount(), 0);
    QCOMPARE(models.axis.columnCount(), 0);
    // The index is out of range and therefore invalid, and asking it for data must give an empty
    // variant.
    QVERIFY(!models.table.index(0, 0).data().isValid());
    QCOMPARE(presenter->clientRoot()->message()->SerializeAsString(), before);
    // The suffix leaves out the "no such field" row, which is valid too but does not name a table.
    // In this empty range the minimum is greater than the maximum, so code that divides by the
    // width must check for cells first.
    if (valid && path.endsWith(QLatin1String(".table"))) {
        // No cells: the range stays at its empty-scan bounds.
        QCOMPARE(models.table.minimum(), std::numeric_limits<double>::max());
        QCOMPARE(models.table.maximum(), std::numeric_limits<double>::lowest());
    }
}

// A path with [-1] stands for the last element at the moment of reading, so the model has to
// follow the list as it grows.
void TestConfigTableModel::newTableUnderLastElement()
{
    const auto presenter = configfixture::presenter(tablesText);
    Models models(presenter->clientRoot(), QStringLiteral("tableChannels.tableChannels[-1].table"));
    ConfigTableModel &model = models.table;
    // The last of the three channels is t2, with the cells 5 and 6.
    QCOMPARE(rowValues(model, 0), (QList<double>{5, 6}));

    // An edit through the resolved index reaches the model on [-1].
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    presenter->modify(Cmd::Edit, QStringLiteral("tableChannels.tableChannels[2].table.rows[0].columns[0]"), 9.0,
                      client);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(rowValues(model, 0), (QList<double>{9, 6}));

    // A new table channel has no table until its first resize creates one.
    presenter->modify(Cmd::Append, QStringLiteral("tableChannels.tableChannels"),
                      QVariantMap{{QStringLiteral("name"), QStringLiteral("t3")}}, client);
    // The last element is now t3, so the models have left t2 and show an unset table: still valid,
    // with no columns.
    QVERIFY(model.valid());
    QCOMPARE(model.columnCount(), 0);
    // Resizing the unset table creates it with one cell, which reads as 0. The table and the axis
    // model pick it up without a new path.
    presenter->modify(Cmd::TableResize, QStringLiteral("tableChannels.tableChannels[-1].table"), QSize(1, 1), client);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.columnCount(), 1);
    QCOMPARE(models.axis.columnCount(), 1);
    QCOMPARE(rowValues(model, 0), (QList<double>{0}));
}

// An index in a path is a position and not an identity, so a removal puts another table under the
// same path.
void TestConfigTableModel::removingTheHolderShowsTheNext()
{
    const auto presenter = configfixture::presenter(tablesText);
    Models models(presenter->clientRoot(), QStringLiteral("tableChannels.tableChannels[1].table"));
    models.axis.set_axis(ConfigTableAxisModel::AxisX);
    QCOMPARE(rowValues(models.table, 0), (QList<double>{3, 4}));
    // Removing t1 moves t2 from position 2 to 1, and both models must show its cells and headers.
    presenter->modify(Cmd::Remove, QStringLiteral("tableChannels.tableChannels[1]"), {}, client);
    QCOMPARE(rowValues(models.table, 0), (QList<double>{5, 6}));
    QCOMPARE(rowValues(models.axis, 0), (QList<double>{300, 400}));
    // The same command now removes t2. Only t0 at position 0 is left, so the path leads nowhere
    // and the model becomes invalid and empty.
    presenter->modify(Cmd::Remove, QStringLiteral("tableChannels.tableChannels[1]"), {}, client);
    QVERIFY(!models.table.valid());
    QCOMPARE(models.table.rowCount(), 0);
}

// The third row uses a number that selects neither headers list, for which the model is expected
// to have no columns.
void TestConfigTableModel::axis_data()
{
    QTest::addColumn<int>("axis");
    QTest::addColumn<QList<double>>("values");
    QTest::newRow("columns") << int(ConfigTableAxisModel::AxisX) << QList<double>{1, 2, 3};
    QTest::newRow("rows") << int(ConfigTableAxisModel::AxisY) << QList<double>{10, 20};
    QTest::newRow("another axis") << 2 << QList<double>();
}

void TestConfigTableModel::axis()
{
    QFETCH(int, axis);
    QFETCH(QList<double>, values);
    const auto presenter = configfixture::presenter(tablesText);
    ConfigTableAxisModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy axisChanged(&model, &ConfigTableAxisModel::axisChanged);
    // The axis starts at 0, so setting 0 changes nothing, returns false and emits no signal. The
    // other values do both.
    QCOMPARE(model.set_axis(axis), axis != 0);
    QCOMPARE(axisChanged.size(), axis != 0 ? 1 : 0);
    model.setRoot(presenter->clientRoot());
    model.set_path(t0);
    // The model has one row even when the chosen axis yields no columns.
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.columnCount(), values.size());
    QCOMPARE(rowValues(model, 0), values);
    QVERIFY(!model.index(0, 0).data(Qt::CheckStateRole).isValid());
    for (int i = 0; i < values.size(); ++i) {
        QCOMPARE(model.headerValue(i), QVariant(values[i]));
        // Header data is the section number counted from 1, in both orientations and for the
        // tooltip role too. The breakpoints themselves come from data and headerValue.
        QCOMPARE(model.headerData(i, Qt::Horizontal), QVariant(i + 1));
        QCOMPARE(model.headerData(i, Qt::Vertical, Qt::ToolTipRole), QVariant(i + 1));
    }
    // Outside the list, headerValue returns the number 0 and not an empty variant, both just past
    // the end and below zero.
    QCOMPARE(model.headerValue(int(values.size())), QVariant(0));
    QCOMPARE(model.headerValue(-1), QVariant(0));
    QCOMPARE(model.axisChannelId(), 0);
}

// Takes one list through an edit, an append, a table resize and three path changes. The spies are
// shared, so the expected counts add up from step to step.
void TestConfigTableModel::fieldList()
{
    const QString columns = t0 + QStringLiteral(".columnHeaders");
    const auto presenter = configfixture::presenter(R"(
        tableChannels { tableChannels { table { columnCount: 5 rowCount: 1 columnHeaders: [1, 2, 3.5, 4, 5]
                                                rowHeaders: [0] rows { columns: [0, 0, 0, 0, 0] } } } })");
    ConfigFieldListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRoot(presenter->clientRoot());
    model.set_path(columns);
    QVERIFY(model.valid());
    QCOMPARE(model.rowCount(), 5);
    QCOMPARE(model.index(2).data(), QVariant(3.5));
    // The model answers for the display role and gives no value for editing.
    QVERIFY(!model.index(2).data(Qt::EditRole).isValid());

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy validity(&model, &ConfigFieldListModel::validChanged);

    // The expected message has to be registered before the edit that logs it, and its text must
    // match exactly. The test also fails if the message does not come.
    QTest::ignoreMessage(QtInfoMsg,
                         "ConfigFieldListModel::rootDataChanged \"tableChannels.tableChannels[0].table.columnHeaders[3]\"");
    presenter->modify(Cmd::Edit, columns + QStringLiteral("[3]"), 40.0, client);
    // One changed element is announced as the full range of rows, 0 to 4, and only for the display
    // role.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0][0].toModelIndex().row(), 0);
    QCOMPARE(changed[0][1].toModelIndex().row(), 4);
    QCOMPARE(changed[0][2].value<QList<int>>(), QList<int>{Qt::DisplayRole});
    QCOMPARE(model.index(3).data(), QVariant(40.0));

    // The list has five elements, so the appended one becomes row 5, and first and last are both
    // 5.
    QTest::ignoreMessage(QtInfoMsg, "ConfigFieldListModel::rootBeginInsertRows 5 5");
    presenter->modify(Cmd::Append, columns, 6.0, client);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted[0][1].toInt(), 5);
    QCOMPARE(model.rowCount(), 6);

    // A resize of the table changes the header count above the list: it resolves afresh.
    presenter->modify(Cmd::TableResize, t0, QSize(3, -1), client);
    QCOMPARE(resets.size(), 1);
    // The width of 3 cuts the headers from six to three.
    QCOMPARE(model.rowCount(), 3);
    // The reset already tells the views to read again, so the only dataChanged is still the one
    // from the edit.
    QCOMPARE(changed.size(), 1);

    // The column count is a single number and not a list, so the model turns invalid and has no
    // rows.
    model.set_path(t0 + QStringLiteral(".columnCount"));
    QVERIFY(!model.valid());
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(validity.size(), 1);
    model.set_path(columns);
    QVERIFY(model.valid());
    // The resize caused the first reset, and the two paths set since then one each.
    QCOMPARE(resets.size(), 3);
    model.set_path(QString());
    QCOMPARE(resets.size(), 4);
    // Validity went to false, to true and now to false again, which makes three signals for four
    // resets. The reset after the resize did not change it.
    QCOMPARE(validity.size(), 3);
    QCOMPARE(validity.last()[0].toBool(), false);
    QCOMPARE(model.rowCount(), 0);
}

// The model must drop what it held on removal and look the path up again later, even if the new
// element sits at the old address.
void TestConfigTableModel::fieldListAfterRemoveThenAppend()
{
    const auto presenter = configfixture::presenter(tablesText);
    ConfigFieldListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRoot(presenter->clientRoot());
    model.set_path(QStringLiteral("tableChannels.tableChannels[2].table.columnHeaders"));
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.index(1).data(), QVariant(400.0));

    presenter->modify(Cmd::Remove, QStringLiteral("tableChannels.tableChannels[2]"), {}, client);
    // Two channels are left, at positions 0 and 1, so the path to position 2 finds nothing.
    QVERIFY(!model.valid());
    QCOMPARE(model.rowCount(), 0);
    // The append may reuse the removed element's message: the list must show the copy of t0.
    presenter->modify(Cmd::Duplicate, QStringLiteral("tableChannels.tableChannels[0]"), {}, client);
    // The duplicate brings the count back to three, and the path resolves again without being set
    // anew. Three rows starting with 1 show the headers of t0, where t2 had two rows, 300 and 400.
    QVERIFY(model.valid());
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.index(0).data(), QVariant(1.0));
    QCOMPARE(model.index(2).data(), QVariant(3.0));
}

// Two paths can name the same list with different text: among three channels [-1] is the same
// element as [2].
void TestConfigTableModel::fieldListUnmatchedNegativePath()
{
    const auto presenter = configfixture::presenter(tablesText);
    ConfigFieldListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRoot(presenter->clientRoot());
    model.set_path(QStringLiteral("tableChannels.tableChannels[2].table.columnHeaders"));
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // Not this model's text, so no rows are passed on; the list still learns its new length.
    presenter->modify(Cmd::Append, QStringLiteral("tableChannels.tableChannels[-1].table.columnHeaders"), 500.0,
                      client);
    QCOMPARE(inserted.size(), 0);
    // One reset replaces the row insertion, since the model only learns that something in its list
    // has changed.
    QCOMPARE(resets.size(), 1);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.index(2).data(), QVariant(500.0));
}

void TestConfigTableModel::boundFromQml()
{
    // Declared before the engine and the created object, the presenter is destroyed after them, so
    // the bound models do not outlive their configuration root.
    const auto presenter = configfixture::presenter(tablesText);
    QQmlEngine engine;
    // The bindings look up config while the object is created, so the property has to be in place
    // before create() is called.
    engine.rootContext()->setContextProperty(QStringLiteral("config"), presenter.get());
    QQmlComponent component(&engine);
    // Role 257 is the first one after Qt::UserRole, and here it stands for CellColorsRole. The
    // script spells out the number, so a changed role value must be changed here too.
    component.setData(R"(
        import QtQuick
        import Kavori 1.0
        QtObject {
            property ConfigTableModel table: ConfigTableModel {
                root: config.clientRoot
                path: "tableChannels.tableChannels[0].table"
                tableColors: ["black", "white"]
                textColorLight: "gold"
            }
            property ConfigTableAxisModel axis: ConfigTableAxisModel {
                axis: ConfigTableAxisModel.AxisY
                root: config.clientRoot
                path: "tableChannels.tableChannels[0].table"
            }
            property ConfigFieldListModel columns: ConfigFieldListModel {
                root: config.clientRoot
                path: "tableChannels.tableChannels[0].table.columnHeaders"
            }
            // What the editor's delegates and headers read once the models are set up.
            function read() {
                return {
                    firstCell: table.data(table.index(0, 0), 257),
                    lastCell: table.data(table.index(1, 2), 257),
                    secondColumn: table.headerData(1, Qt.Horizontal),
                    secondRow: axis.headerValue(1),
                    secondAxisHeader: axis.headerData(1, Qt.Horizontal),
                    cell: table.data(table.index(1, 1)),
                    header: columns.data(columns.index(2, 0))
                }
            }
        })",
                      QUrl(QStringLiteral("qrc:/tables.qml")));
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    // The caller owns what create() returns. The table pointer taken from it below is borrowed and
    // valid only as long as this object.
    std::unique_ptr<QObject> object(component.create());
    QVERIFY(object);
    auto *table = qvariant_cast<ConfigTableModel *>(object->property("table"));
    QVERIFY(table);
    QCOMPARE(table->tableColors(), (QList<QColor>{Qt::black, Qt::white}));
    QCOMPARE(table->textColorLight(), QColor(QStringLiteral("gold")));
    QVariant result;
    // The script function returns an object, which arrives as a map with one entry for each name
    // read below.
    QVERIFY(QMetaObject::invokeMethod(object.get(), "read", Q_RETURN_ARG(QVariant, result)));
    const QVariantMap read = result.toMap();
    const QVariantList first = read.value(QStringLiteral("firstCell")).toList();
    QCOMPARE(first.size(), 2);
    // The first cell holds 1, the smallest value, so it gets the black end of the scale, and a
    // dark background calls for the light text colour, gold.
    QCOMPARE(first[0].value<QColor>(), QColor(Qt::black));
    QCOMPARE(first[1].value<QColor>(), QColor(QStringLiteral("gold")));
    const QVariantList last = read.value(QStringLiteral("lastCell")).toList();
    // The last cell holds 6, the largest value, so it gets white with the dark text colour, which
    // is still the default black.
    QCOMPARE(last[0].value<QColor>(), QColor(Qt::white));
    QCOMPARE(last[1].value<QColor>(), QColor(Qt::black));
    QCOMPARE(read.value(QStringLiteral("secondColumn")).toDouble(), 2.0);
    // The axis model is set to AxisY, so its second value is the second row header, 20. Its header
    // data gives the section number 2 instead.
    QCOMPARE(read.value(QStringLiteral("secondRow")).toDouble(), 20.0);
    QCOMPARE(read.value(QStringLiteral("secondAxisHeader")).toInt(), 2);
    QCOMPARE(read.value(QStringLiteral("cell")).toDouble(), 5.0);
    QCOMPARE(read.value(QStringLiteral("header")).toDouble(), 3.0);
}

// Unlike the guiless variant this main provides a GUI application when the GUI module is in use,
// which suits tests that work with colours and QML.
QTEST_MAIN(TestConfigTableModel)
#include "tst_configtablemodel.moc"
