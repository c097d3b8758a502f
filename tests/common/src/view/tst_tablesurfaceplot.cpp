// The table surface plot without a GPU: how a table becomes plot space and screen points, what
// the item reads from its model and does with the pointer, the strip its renderer builds, and what
// its overlay draws.
#include "surfaceplotrenderer.h"
#include "surfaceplotshareddata.h"
#include "surfacetablefixture.h"
#include "tablesurfaceplot.h"
#include "tablesurfaceplotoverlay.h"

#include <QAbstractItemModelTester>
#include <QFontMetricsF>
#include <QPainter>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// Stands for "no active point" when given as a coordinate and for a cell without a number when put
// in a table.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

using Values = QList<QList<float>>; // values[column][row]

// The lists are taken as given and are not checked against each other. The range is worked out
// from the cells, and valid only says that neither axis is empty.
SurfaceGrid makeGrid(const QList<float> &columns, const QList<float> &rows, const Values &values)
{
    SurfaceGrid grid;
    grid.columnHeaders = columns;
    grid.rowHeaders = rows;
    grid.values = values;
    updateSurfaceRange(grid);
    grid.valid = !columns.isEmpty() && !rows.isEmpty();
    return grid;
}

// A columns × rows table with breakpoints 10, 20, … whose cells rise by one along each row and on
// down the rows.
SurfaceGrid gradientGrid(int columns, int rows)
{
    QList<float> c, r;
    Values v(columns, QList<float>(rows));
    for (int i = 0; i < columns; ++i)
        c.append(10.0f * float(i + 1));
    for (int j = 0; j < rows; ++j)
        r.append(10.0f * float(j + 1));
    // The cell is j * columns + i, so the values run from 0 to columns * rows - 1: a 3 × 2 grid
    // ends at 1 * 3 + 2 = 5.
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j)
            v[i][j] = float(j * columns + i);
    return makeGrid(c, r, v);
}

std::unique_ptr<QStandardItemModel> gradientModel(int columns, int rows)
{
    return gradientTableModel(columns, rows);
}

// Goes through the same matrix and projection functions as the tests below, so the mouse tests can
// aim at a vertex. The indices are those of the expanded grid: for a table of one row, row 1 is
// the far edge of its band.
QPointF vertexOnScreen(const TableSurfacePlot &plot, int column, int row)
{
    SurfaceGrid grid;
    {
        // The grid is copied under the lock, and the lock is let go before the projection work.
        QMutexLocker lock(&plot.sharedData()->mutex);
        grid = plot.sharedData()->view.grid;
    }
    grid = expandedSurfaceGrid(grid);
    // The matrix takes a tilt, not an elevation: the default elevation 60 becomes -30, and the top
    // view, 90, becomes 0.
    const QMatrix4x4 m =
        buildViewMatrix(plot.zoom(), plot.elevation() - 90.0, plot.rotation(), plot.width() / plot.height());
    const QVector3D p = projectToItem(m, surfaceVertex(grid, surfaceSpans(grid), column, row), plot.width(),
                                      plot.height());
    return {p.x(), p.y()};
}

// Every vertex's height and colour channels lie on 0..1.
bool heightsAndColoursInRange(const QList<float> &vertices)
{
    for (qsizetype i = 0; i < vertices.size(); i += SurfacePlotRenderer::floatsPerVertex) {
        // Starts at 2 to skip x and y, which may lie outside 0..1, as on a decreasing axis.
        for (int k = 2; k < SurfacePlotRenderer::floatsPerVertex; ++k) {
            // Written as a negated "in range" test so that NaN fails too: both comparisons are
            // false for it, where "less than 0 or more than 1" would let it through.
            if (!(vertices.at(i + k) >= 0.0f && vertices.at(i + k) <= 1.0f))
                return false;
        }
    }
    return true;
}

// The size is fixed at 400 × 300, so a test that projects points to compare with the scene must
// use the same size and the aspect 400 / 300.
TableSurfacePlotOverlay::Scene sceneOf(const TableSurfacePlotOverlay::Snapshot &snapshot)
{
    const QFont base;
    return TableSurfacePlotOverlay::buildScene(snapshot, 400, 300,
                                               QFontMetricsF(TableSurfacePlotOverlay::labelFont(base)),
                                               QFontMetricsF(TableSurfacePlotOverlay::captionFont(base)));
}

TableSurfacePlotOverlay::Snapshot snapshotOf(const SurfaceGrid &grid)
{
    TableSurfacePlotOverlay::Snapshot s;
    s.view.grid = grid;
    // Both coordinates start as NaN, so a scene has no active point until a test sets the two of
    // them.
    s.activeX = s.activeY = notANumber;
    return s;
}

} // namespace

// The tests drive timer work by calling rebuildFromModel and beginValueDrag themselves instead of
// waiting, and read the outcome from the plot's shared data, the renderer's vertex list or the
// overlay's scene. Only the mouse and wheel tests need a shown window.
class tst_TableSurfacePlot : public QObject
{
    Q_OBJECT

private slots:
    void plotSpace_data();
    void plotSpace();
    void projection_data();
    void projection();
    void fuzzyEqual_data();
    void fuzzyEqual();

    void readsTheModel_data();
    void readsTheModel();
    void modelGoneOrEmpty();
    void settersClampAndAnnounceOnce();
    void notificationsAreCoalescedAndIgnoredWhileDragging();
    void clicksAndRanges();
    void longPressDragsAValue();
    void orbitAndZoom();

    void stripVertices_data();
    void stripVertices();
    void heightColors_data();
    void heightColors();
    void cameraAloneKeepsTheStrip();
    void bufferGrowth();

    void selection_data();
    void selection();
    void labelsAndCaptions();
    void activePoint();
    void malformedTablesPaint_data();
    void malformedTablesPaint();
};

void tst_TableSurfacePlot::plotSpace_data()
{
    QTest::addColumn<SurfaceGrid>("grid");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<QVector3D>("expected");
    QTest::addColumn<QSize>("expandedSize"); // columns × rows after the expansion

    // x is (30 - 10) / 20 = 1 and the height is 5 / 5 = 1, as the last cell holds the largest
    // value.
    QTest::newRow("corner of a gradient") << gradientGrid(3, 2) << 2 << 1 << QVector3D(1, 1, 1) << QSize(3, 2);
    // Column 1 lies at (10 - 0) / (40 - 0) = 0.25, not at the 0.5 that even spacing would give.
    // Its height is 1 of a range of 2.
    QTest::newRow("uneven breakpoints are spaced by value")
        << makeGrid({0, 10, 40}, {0, 1}, {{0, 0}, {1, 1}, {2, 2}}) << 1 << 0 << QVector3D(0.25f, 0, 0.5f) << QSize(3, 2);
    // The last breakpoint less the first is -2, which is not used as a divisor. With span 1 the
    // second column lands at (3 - 5) / 1 = -2.
    QTest::newRow("a decreasing axis keeps span 1")
        << makeGrid({5, 3}, {0, 1}, {{0, 1}, {2, 3}}) << 1 << 1 << QVector3D(-2, 1, 1) << QSize(2, 2);
    QTest::newRow("one row becomes a band at y 0 and 1")
        << makeGrid({0, 1, 2, 3, 4}, {7}, {{0}, {1}, {2}, {3}, {4}}) << 4 << 1 << QVector3D(1, 1, 1) << QSize(5, 2);
    QTest::newRow("one column becomes a band at x 0 and 1")
        << makeGrid({7}, {0, 2}, {{3, 5}}) << 1 << 1 << QVector3D(1, 1, 1) << QSize(2, 2);
    // The maximum is taken as the minimum + 1, so the height is (4 - 4) / 1 = 0 and nothing is
    // divided by zero.
    QTest::newRow("equal cells lie on the floor") << makeGrid({0, 1}, {0, 1}, {{4, 4}, {4, 4}}) << 1 << 1
                                                  << QVector3D(1, 1, 0) << QSize(2, 2);
}

void tst_TableSurfacePlot::plotSpace()
{
    QFETCH(SurfaceGrid, grid);
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(QVector3D, expected);
    QFETCH(QSize, expandedSize);
    const SurfaceGrid expanded = expandedSurfaceGrid(grid);
    // The shape is checked first: a failed comparison leaves the test before surfaceVertex indexes
    // into lists of the wrong length.
    QCOMPARE(QSize(int(expanded.columnHeaders.size()), int(expanded.rowHeaders.size())), expandedSize);
    QCOMPARE(expanded.values.size(), qsizetype(expandedSize.width()));
    for (const QList<float> &c : expanded.values)
        QCOMPARE(c.size(), qsizetype(expandedSize.height()));
    QCOMPARE(surfaceVertex(expanded, surfaceSpans(expanded), column, row), expected);
}

void tst_TableSurfacePlot::projection_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<double>("tilt");
    QTest::addColumn<double>("rotation");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QVector3D>("point");
    QTest::addColumn<QPointF>("expected");

    const QSizeF square(200, 200);
    // The cube turns about its own centre, so this point stays in the middle of the item whatever
    // the tilt and rotation.
    QTest::newRow("the centre of the cube") << 1.0 << -30.0 << 45.0 << square << QVector3D(0.5f, 0.5f, 0.5f)
                                            << QPointF(100, 100);
    // The offset of 60.355 agrees with a 45° field of view seen from 2 units away: 0.5 * 2.4142 /
    // 2 * 100 pixels of half height. The cases below reuse it, for example 100 - 60.355 = 39.645.
    QTest::newRow("top view: the last column on the right")
        << 1.0 << 0.0 << 0.0 << square << QVector3D(1, 0.5f, 0.5f) << QPointF(160.355, 100);
    QTest::newRow("top view: row 0 at the top") << 1.0 << 0.0 << 0.0 << square << QVector3D(0.5f, 0, 0.5f)
                                                << QPointF(100, 39.645);
    QTest::newRow("side view: values rise up the screen")
        << 1.0 << -90.0 << 0.0 << square << QVector3D(0.5f, 0.5f, 1) << QPointF(100, 39.645);
    QTest::newRow("a quarter turn brings the last column to the top")
        << 1.0 << 0.0 << 90.0 << square << QVector3D(1, 0.5f, 0.5f) << QPointF(100, 39.645);
    // The offset comes from the height alone, so a wider item moves only the centre: 200 + 60.355.
    QTest::newRow("a wide area") << 1.0 << 0.0 << 0.0 << QSizeF(400, 200) << QVector3D(1, 0.5f, 0.5f)
                                 << QPointF(260.355, 100);
    // The zoom doubles the offset to 120.711, which puts the point outside the 200 pixels.
    // Projection does not clip it.
    QTest::newRow("zoom 2") << 2.0 << 0.0 << 0.0 << square << QVector3D(1, 0.5f, 0.5f) << QPointF(220.711, 100);
    // The point is 2 units above the cube's centre, level with the camera, where the perspective
    // divisor is 0. It must come out as the centre rather than as infinity.
    QTest::newRow("a point on the camera plane is not divided")
        << 1.0 << 0.0 << 0.0 << square << QVector3D(0.5f, 0.5f, 2.5f) << QPointF(100, 100);
}

void tst_TableSurfacePlot::projection()
{
    QFETCH(double, zoom);
    QFETCH(double, tilt);
    QFETCH(double, rotation);
    QFETCH(QSizeF, size);
    QFETCH(QVector3D, point);
    QFETCH(QPointF, expected);
    const QMatrix4x4 m = buildViewMatrix(zoom, tilt, rotation, size.width() / size.height());
    const QVector3D p = projectToItem(m, point, size.width(), size.height());
    // The expected points are rounded to three decimals, hence a tolerance instead of an exact
    // comparison.
    QVERIFY2(std::abs(p.x() - expected.x()) < 0.01 && std::abs(p.y() - expected.y()) < 0.01,
             qPrintable(QStringLiteral("%1, %2").arg(p.x()).arg(p.y())));
    // Depth is checked as well, since a division by 0 would show here even if x and y looked
    // right.
    QVERIFY(std::isfinite(p.z()));
}

void tst_TableSurfacePlot::fuzzyEqual_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<bool>("equal");
    // NaN must equal itself here, unlike with ==, or setting an unset active point to NaN again
    // would count as a change.
    QTest::newRow("NaN and NaN") << notANumber << notANumber << true;
    QTest::newRow("NaN and a number") << notANumber << 0.0 << false;
    QTest::newRow("within 1e-12") << 1.0 << 1.0 + 1e-13 << true;
    QTest::newRow("beyond 1e-12") << 1.0 << 1.0 + 1e-9 << false;
    // A purely relative comparison would find 0 and 1e-14 different, because any difference is
    // large next to 0.
    QTest::newRow("tiny numbers near 0 are equal") << 0.0 << 1e-14 << true;
    QTest::newRow("-1 and -1") << -1.0 << -1.0 << true;
}

void tst_TableSurfacePlot::fuzzyEqual()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QTEST(surfaceFuzzyEqual(a, b), "equal");
}

void tst_TableSurfacePlot::readsTheModel_data()
{
    QTest::addColumn<QVariant>("cell"); // the value of cell (row 1, column 0)
    QTest::addColumn<float>("read");
    QTest::addColumn<float>("minValue");
    QTest::addColumn<float>("maxValue");
    // The other cells hold 2, 3 and 4.
    QTest::newRow("a number") << QVariant(1.5) << 1.5f << 1.5f << 4.0f;
    // The 0 counts as a real value and so pulls the minimum down from 2 to 0.
    QTest::newRow("a text that is no number reads 0") << QVariant(QStringLiteral("abc")) << 0.0f << 0.0f << 4.0f;
    // The bounds come from the other three cells, 2 to 4. Heights elsewhere on the surface are
    // therefore not spoilt by one bad cell.
    QTest::newRow("NaN stays but bounds nothing") << QVariant(notANumber) << float(notANumber) << 2.0f << 4.0f;
    QTest::newRow("a large value") << QVariant(100.0) << 100.0f << 2.0f << 100.0f;
}

void tst_TableSurfacePlot::readsTheModel()
{
    QFETCH(QVariant, cell);
    QStandardItemModel model(2, 2);
    // The tester reports a test failure if the model breaks the item model rules while it is
    // filled and read.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setHeaderData(0, Qt::Horizontal, 1000.0);
    // A breakpoint that is no number reads as 0, as a cell does.
    model.setHeaderData(1, Qt::Horizontal, QStringLiteral("x"));
    model.setHeaderData(0, Qt::Vertical, 0.25);
    model.setHeaderData(1, Qt::Vertical, 0.75);
    model.setData(model.index(0, 0), 2.0);
    model.setData(model.index(0, 1), 3.0);
    model.setData(model.index(1, 1), 4.0);
    // The model is addressed by row and column, the grid by column and then row, so this cell is
    // read back below as values[0][1].
    model.setData(model.index(1, 0), cell);
    TableSurfacePlot plot;
    plot.setModel(&model);
    const SurfaceGrid grid = plot.sharedData()->view.grid;
    QVERIFY(grid.valid);
    QCOMPARE(grid.columnHeaders, QList<float>({1000.0f, 0.0f}));
    QCOMPARE(grid.rowHeaders, QList<float>({0.25f, 0.75f}));
    QCOMPARE(grid.values.at(0).at(0), 2.0f);
    QCOMPARE(grid.values.at(1).at(1), 4.0f);
    QFETCH(float, read);
    if (std::isnan(read))
        QVERIFY(std::isnan(grid.values.at(0).at(1)));
    else
        QCOMPARE(grid.values.at(0).at(1), read);
    QTEST(grid.minValue, "minValue");
    QTEST(grid.maxValue, "maxValue");
}

void tst_TableSurfacePlot::modelGoneOrEmpty()
{
    TableSurfacePlot plot;
    QSignalSpy modelChanged(&plot, &TableSurfacePlot::modelChanged);
    auto model = gradientModel(3, 3);
    plot.setModel(model.get());
    // Setting the same model again is no change, so the count stays at 1.
    plot.setModel(model.get());
    QCOMPARE(modelChanged.count(), 1);
    QVERIFY(plot.sharedData()->view.grid.valid);

    // Equal cells: the maximum is the minimum + 1.
    QStandardItemModel flat(2, 2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            flat.setData(flat.index(r, c), 7.0);
    plot.setModel(&flat);
    QCOMPARE(plot.sharedData()->view.grid.minValue, 7.0f);
    QCOMPARE(plot.sharedData()->view.grid.maxValue, 8.0f);

    // Four columns without a row make no surface: the grid is marked not valid, and picking
    // returns false even with null result pointers.
    QStandardItemModel noRows(0, 4);
    plot.setModel(&noRows);
    QVERIFY(!plot.sharedData()->view.grid.valid);
    QVERIFY(!plot.pickCell(0, 0, 1000, nullptr, nullptr));

    plot.setModel(model.get());
    // The model is destroyed while the plot still refers to it. The plot must then report none,
    // and a rebuild without a model must leave a grid that is not valid.
    model.reset();
    QCOMPARE(plot.model(), nullptr);
    plot.rebuildFromModel();
    QVERIFY(!plot.sharedData()->view.grid.valid);
}

void tst_TableSurfacePlot::settersClampAndAnnounceOnce()
{
    TableSurfacePlot plot;
    QCOMPARE(plot.elevation(), 60.0);
    QCOMPARE(plot.zoom(), 1.0);
    QVERIFY(std::isnan(plot.activeX()));
    QSignalSpy elevation(&plot, &TableSurfacePlot::elevationChanged);
    plot.setElevation(120);
    QCOMPARE(plot.elevation(), 90.0);
    // The shared view holds the tilt, elevation - 90, so the clamped 90 arrives as 0.
    QCOMPARE(plot.sharedData()->view.tilt, 0.0);
    // 95 clamps to the 90 already set and gives no signal. With the changes to 90 and to 0, the
    // count is 2.
    plot.setElevation(95);
    plot.setElevation(-5);
    QCOMPARE(plot.elevation(), 0.0);
    QCOMPARE(elevation.count(), 2);

    QSignalSpy zoom(&plot, &TableSurfacePlot::zoomChanged);
    plot.setZoom(10);
    QCOMPARE(plot.zoom(), 3.0);
    // The difference is below what surfaceFuzzyEqual tells apart, so no second signal follows.
    plot.setZoom(3.0 + 1e-14);
    QCOMPARE(zoom.count(), 1);

    QSignalSpy active(&plot, &TableSurfacePlot::activeXChanged);
    // The active x is NaN from the start, so this is no change either. Only the first 2.5 is
    // announced.
    plot.setActiveX(notANumber);
    plot.setActiveX(2.5);
    plot.setActiveX(2.5);
    QCOMPARE(active.count(), 1);
    QSignalSpy caption(&plot, &TableSurfacePlot::captionXChanged);
    plot.setCaptionX(QStringLiteral("RPM"));
    plot.setCaptionX(QStringLiteral("RPM"));
    QCOMPARE(caption.count(), 1);
    QSignalSpy sel(&plot, &TableSurfacePlot::selY2Changed);
    plot.setSelY2(3);
    plot.setSelY2(3);
    QCOMPARE(sel.count(), 1);
    QCOMPARE(plot.selY2(), 3);
}

void tst_TableSurfacePlot::notificationsAreCoalescedAndIgnoredWhileDragging()
{
    TableSurfacePlot plot;
    auto model = gradientModel(3, 3);
    plot.setModel(model.get());
    // setModel reads the table at once and leaves no rebuild waiting.
    QVERIFY(!plot.rebuildPending());
    model->setData(model->index(0, 0), 50.0);
    model->setData(model->index(0, 1), 60.0);
    QVERIFY(plot.rebuildPending());
    // Nothing is read until the timer fires.
    QCOMPARE(plot.sharedData()->view.grid.maxValue, 8.0f);
    // Does by hand what the timer would do. One reading picks up both changes, and the maximum
    // goes from 8 to 60.
    plot.rebuildFromModel();
    QCOMPARE(plot.sharedData()->view.grid.maxValue, 60.0f);
}

void tst_TableSurfacePlot::clicksAndRanges()
{
    QQuickWindow window;
    window.resize(400, 300);
    // The plot is declared after the window, so it is destroyed first and leaves the content item
    // while that still exists.
    TableSurfacePlot plot(window.contentItem());
    plot.setSize(QSizeF(400, 300));
    auto model = gradientModel(4, 3);
    plot.setModel(model.get());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QSignalSpy clicked(&plot, &TableSurfacePlot::cellClicked);
    QSignalSpy range(&plot, &TableSurfacePlot::cellRangeClicked);
    // Empty space, far from every vertex.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(2, 2));
    QCOMPARE(clicked.count(), 0);

    // The projected point is rounded to whole pixels, so a click must find a vertex that is a
    // fraction of a pixel away.
    QTest::mouseClick(&window, Qt::LeftButton, {}, vertexOnScreen(plot, 3, 2).toPoint());
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0), QVariantList({3, 2}));

    // The plain click made cell (3, 2) the anchor. Shift reports the range between it and the cell
    // clicked, here (1, 0).
    QTest::mouseClick(&window, Qt::LeftButton, Qt::ShiftModifier, vertexOnScreen(plot, 1, 0).toPoint());
    QCOMPARE(range.count(), 1);
    QCOMPARE(range.at(0), QVariantList({1, 0, 3, 2}));
    // The anchor stays where it was.
    QTest::mouseClick(&window, Qt::LeftButton, Qt::ShiftModifier, vertexOnScreen(plot, 0, 1).toPoint());
    QCOMPARE(range.at(1), QVariantList({0, 1, 3, 2}));
    // The clicks with Shift gave ranges only and were not reported as plain clicks too.
    QCOMPARE(clicked.count(), 1);

    // A table of one row: either edge of its band reports row 0.
    auto band = gradientModel(4, 1);
    plot.setModel(band.get());
    // Row 1 exists only in the expanded grid. The reported index must be mapped back to the table,
    // where row 0 is the only one.
    QTest::mouseClick(&window, Qt::LeftButton, {}, vertexOnScreen(plot, 2, 1).toPoint());
    QCOMPARE(clicked.last(), QVariantList({2, 0}));
}

void tst_TableSurfacePlot::longPressDragsAValue()
{
    QQuickWindow window;
    window.resize(400, 300);
    TableSurfacePlot plot(window.contentItem());
    plot.setSize(QSizeF(400, 300));
    auto model = gradientModel(3, 3); // 0 … 8: a range of 8
    plot.setModel(model.get());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QSignalSpy started(&plot, &TableSurfacePlot::cellValueDragStarted);
    QSignalSpy dragged(&plot, &TableSurfacePlot::cellValueDragged);
    QSignalSpy finished(&plot, &TableSurfacePlot::cellValueDragFinished);
    QSignalSpy clicked(&plot, &TableSurfacePlot::cellClicked);
    // Taken once, while cell (1, 1) holds 4, and used for all presses below. The drag offsets
    // count from this point.
    const QPoint at = vertexOnScreen(plot, 1, 1).toPoint();

    // A move of more than 6 pixels before the long press ends cancels it.
    QTest::mousePress(&window, Qt::LeftButton, {}, at);
    QVERIFY(plot.longPressPending());
    // 7 pixels is just past the limit, so from here on the press can no longer become a value
    // drag.
    QTest::mouseMove(&window, at + QPoint(7, 0));
    QVERIFY(!plot.longPressPending());
    QTest::mouseRelease(&window, Qt::LeftButton, {}, at + QPoint(7, 0));

    QTest::mousePress(&window, Qt::LeftButton, {}, at);
    QVERIFY(plot.longPressPending());
    plot.beginValueDrag(); // what the timer does after 250 ms
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.at(0), QVariantList({1, 1}));
    // The host writes each step; the plot does not reread the model meanwhile.
    QTest::mouseMove(&window, at - QPoint(0, 60));
    QCOMPARE(dragged.count(), 1);
    // 60 pixels upwards on a range of 8 is a step of 0.8. The third argument carries the step, not
    // the new value.
    QCOMPARE(dragged.at(0).at(2).toDouble(), 0.8);
    // The plot has already put 4 + 0.8 into its own grid, so the surface follows the pointer
    // before the host writes to the model.
    QCOMPARE(plot.sharedData()->view.grid.values.at(1).at(1), 4.8f);
    model->setData(model->index(1, 1), 4.8);
    QVERIFY(!plot.rebuildPending());
    QTest::mouseRelease(&window, Qt::LeftButton, {}, at - QPoint(0, 60));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0), QVariantList({1, 1}));
    QCOMPARE(plot.sharedData()->view.grid.values.at(1).at(1), 4.8f);
    // Neither the press that moved away nor the finished drag counts as a click.
    QCOMPARE(clicked.count(), 0);
    QVERIFY(!plot.valueDragging());

    // The model shrank under a drag: the step is still reported and the grid is left alone.
    QTest::mousePress(&window, Qt::LeftButton, {}, at);
    plot.beginValueDrag();
    model->setColumnCount(1);
    model->setRowCount(1);
    // Changes to the model ask for no rebuild during a drag, so it is forced here. The grid now
    // has one cell, while the drag still refers to (1, 1), outside it.
    plot.rebuildFromModel();
    QTest::mouseMove(&window, at - QPoint(0, 10));
    QCOMPARE(dragged.count(), 2);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, at - QPoint(0, 10));
    // The grid has the single cell of the shrunken model, untouched by the step reported for (1,
    // 1).
    QCOMPARE(plot.sharedData()->view.grid.values, Values({{0.0f}}));
}

void tst_TableSurfacePlot::orbitAndZoom()
{
    QQuickWindow window;
    window.resize(400, 300);
    TableSurfacePlot plot(window.contentItem());
    plot.setSize(QSizeF(400, 300));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QSignalSpy clicked(&plot, &TableSurfacePlot::cellClicked);
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(&window, QPoint(150, 100));
    QTest::mouseMove(&window, QPoint(200, 100));
    // The two moves add up to 100 pixels sideways, which leaves the rotation at 35.
    QCOMPARE(plot.rotation(), 35.0);
    // Downwards raises the elevation until the top view.
    QTest::mouseMove(&window, QPoint(200, 250));
    // The elevation starts at 60, and 150 pixels would carry it beyond the 30 degrees that are
    // left, so it stops at 90.
    QCOMPARE(plot.elevation(), 90.0);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(200, 250));
    QCOMPARE(clicked.count(), 0);

    // An angle delta of 120 is one notch of a usual wheel, 15 degrees in eighths of a degree. It
    // raises the zoom from 1.0 to 1.1.
    QWheelEvent wheel(QPointF(100, 100), window.mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // The event is handled before sendEvent returns, so the zoom can be read straight away.
    QCoreApplication::sendEvent(&window, &wheel);
    QCOMPARE(plot.zoom(), 1.1);
}

void tst_TableSurfacePlot::stripVertices_data()
{
    // With c columns and r rows after expansion there are c - 1 strips of 2r vertices, and 2 more
    // join each strip to the next. For 20 × 20 that is 19 * 40 + 18 * 2 = 796, and for 5 × 1,
    // expanded to 5 × 2, 4 * 4 + 3 * 2 = 22.
    QTest::addColumn<SurfaceGrid>("grid");
    QTest::addColumn<int>("vertices");
    QTest::newRow("2 × 2") << gradientGrid(2, 2) << 4;
    QTest::newRow("3 × 2: two strips and their join") << gradientGrid(3, 2) << 10;
    QTest::newRow("20 × 20") << gradientGrid(20, 20) << 796;
    QTest::newRow("one row of five: a band two deep") << gradientGrid(5, 1) << 22;
    QTest::newRow("one column of three") << gradientGrid(1, 3) << 6;
    QTest::newRow("64 × 64") << gradientGrid(64, 64) << 8188;
    QTest::newRow("not valid") << SurfaceGrid() << 0;
}

void tst_TableSurfacePlot::stripVertices()
{
    QFETCH(SurfaceGrid, grid);
    TableSurfacePlot plot;
    {
        QMutexLocker lock(&plot.sharedData()->mutex);
        // Writing the grid straight into the shared data skips the model. The renderer gets the
        // table unexpanded, so a single row or column must be made into a band on its side.
        plot.sharedData()->view.grid = grid;
    }
    SurfacePlotRenderer renderer;
    // synchronize takes over the plot's state and rebuildVertices builds from it, so the order
    // matters.
    renderer.synchronize(&plot);
    renderer.rebuildVertices();
    QTEST(int(renderer.vertexCount()), "vertices");
    const QList<float> &v = renderer.vertices();
    if (v.isEmpty())
        return;
    QVERIFY(!renderer.dirty());
    QVERIFY(heightsAndColoursInRange(v));
}

void tst_TableSurfacePlot::heightColors_data()
{
    QTest::addColumn<double>("t");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("0") << 0.0 << QColor(0, 255, 255);
    QTest::newRow("0.25") << 0.25 << QColor(0, 255, 0);
    QTest::newRow("0.5") << 0.5 << QColor(255, 255, 0);
    QTest::newRow("0.75") << 0.75 << QColor(255, 165, 0);
    QTest::newRow("1") << 1.0 << QColor(255, 0, 0);
    // Between two stops the channels are blended and the fraction is cut off: blue is 255 / 2 =
    // 127.5, so 127. At 0.875 green is 165 / 2 = 82.5, so 82.
    QTest::newRow("0.125") << 0.125 << QColor(0, 255, 127);
    QTest::newRow("0.875") << 0.875 << QColor(255, 82, 0);
    // A height outside 0..1 takes the colour of the nearer end instead of running past the table
    // of stops.
    QTest::newRow("below 0") << -3.0 << QColor(0, 255, 255);
    QTest::newRow("above 1") << 7.0 << QColor(255, 0, 0);
}

void tst_TableSurfacePlot::heightColors()
{
    QFETCH(double, t);
    QTEST(SurfacePlotRenderer::heightColor(t), "colour");
}

void tst_TableSurfacePlot::cameraAloneKeepsTheStrip()
{
    TableSurfacePlot plot;
    auto model = gradientModel(3, 3);
    plot.setModel(model.get());
    SurfacePlotRenderer renderer;
    // A new renderer counts as dirty, so the first frame builds its vertices.
    QVERIFY(renderer.dirty());
    renderer.synchronize(&plot);
    renderer.rebuildVertices();
    QVERIFY(!renderer.dirty());

    plot.setRotation(40);
    plot.setZoom(2);
    renderer.synchronize(&plot);
    // Rotation and zoom act through the matrix and leave the vertices as they are, so turning the
    // plot costs no rebuild.
    QVERIFY(!renderer.dirty());
    QCOMPARE(renderer.state().rotation, 40.0);

    plot.rebuildFromModel(); // the same values in new lists
    renderer.synchronize(&plot);
    // The grids are compared by value. A rebuild that finds the same numbers must not make the
    // renderer build its strip again.
    QVERIFY(!renderer.dirty());

    model->setData(model->index(2, 2), notANumber);
    plot.rebuildFromModel();
    renderer.synchronize(&plot);
    QVERIFY(renderer.dirty());
    renderer.rebuildVertices();
    // The NaN cell, last of the strip, lies on the floor in the colour of the lowest value.
    const QList<float> &v = renderer.vertices();
    const qsizetype last = v.size() - SurfacePlotRenderer::floatsPerVertex;
    // After x and y come the height, 0, and then red 0, green 1 and blue 1, the cyan that
    // heightColor gives for 0.
    QCOMPARE(v.mid(last + 2, 4), QList<float>({0.0f, 0.0f, 1.0f, 1.0f}));

    // Equal cells: flat on the floor in the colour of stop 0.
    QStandardItemModel flat(2, 2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            flat.setData(flat.index(r, c), 3.0);
    plot.setModel(&flat);
    renderer.synchronize(&plot);
    renderer.rebuildVertices();
    for (qsizetype i = 0; i < renderer.vertices().size(); i += SurfacePlotRenderer::floatsPerVertex)
        QCOMPARE(renderer.vertices().mid(i + 2, 4), QList<float>({0.0f, 0.0f, 1.0f, 1.0f}));
}

void tst_TableSurfacePlot::bufferGrowth()
{
    // A vertex is floatsPerVertex floats of 4 bytes.
    const qsizetype bytesPerVertex = SurfacePlotRenderer::floatsPerVertex * 4;
    const qsizetype initial = SurfacePlotRenderer::initialVertexBytes;
    // 8188 vertices are a 64 × 64 table, which still fits the initial buffer.
    QCOMPARE(SurfacePlotRenderer::vertexBufferBytes(initial, 8188 * bytesPerVertex), initial);
    // 8446 vertices are a 65 × 65 table: 64 * 130 + 63 * 2. The new size is twice what is needed,
    // so slightly larger tables do not reallocate each time.
    QCOMPARE(SurfacePlotRenderer::vertexBufferBytes(initial, 8446 * bytesPerVertex), 2 * 8446 * bytesPerVertex);
}

void tst_TableSurfacePlot::selection_data()
{
    QTest::addColumn<SurfaceGrid>("grid");
    QTest::addColumn<QList<int>>("bounds"); // selX1, selY1, selX2, selY2
    QTest::addColumn<int>("lines");
    QTest::addColumn<QList<QPoint>>("vertices"); // column, row
    const SurfaceGrid six = gradientGrid(6, 4);
    // The second bounds are exclusive: 2 to 5 selects columns 2, 3 and 4, and 1 to 2 selects row 1
    // alone. Three vertices in a row have two lines between them.
    QTest::newRow("columns 2 to 4 of row 1") << six << QList<int>{2, 1, 5, 2} << 2
                                             << QList<QPoint>{{2, 1}, {3, 1}, {4, 1}};
    QTest::newRow("bounds given the other way round")
        << six << QList<int>{5, 2, 2, 1} << 2 << QList<QPoint>{{2, 1}, {3, 1}, {4, 1}};
    // 99 is cut back to the six columns there are, which leaves columns 4 and 5 and one line.
    QTest::newRow("beyond the last column ends at it")
        << six << QList<int>{4, 0, 99, 1} << 1 << QList<QPoint>{{4, 0}, {5, 0}};
    // The vertices are listed column by column, and the test compares them in that order.
    QTest::newRow("a 2 × 2 block") << six << QList<int>{0, 0, 2, 2} << 4
                                   << QList<QPoint>{{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    QTest::newRow("no selection") << six << QList<int>{-1, -1, -1, -1} << 0 << QList<QPoint>{};
    // One bound of -1 is enough to mean no selection, even if the others are usable.
    QTest::newRow("selX1 -1 alone") << six << QList<int>{-1, 1, 3, 2} << 0 << QList<QPoint>{};
    // Columns 3 to 5 do not exist here, so the selection falls back to column 0. A single vertex
    // has no line.
    QTest::newRow("a table of one column selects column 0")
        << gradientGrid(1, 4) << QList<int>{3, 1, 5, 2} << 0 << QList<QPoint>{{0, 1}};
}

void tst_TableSurfacePlot::selection()
{
    QFETCH(SurfaceGrid, grid);
    QFETCH(QList<int>, bounds);
    QFETCH(QList<QPoint>, vertices);
    TableSurfacePlotOverlay::Snapshot s = snapshotOf(grid);
    s.selX1 = bounds[0];
    s.selY1 = bounds[1];
    s.selX2 = bounds[2];
    s.selY2 = bounds[3];
    const TableSurfacePlotOverlay::Scene scene = sceneOf(s);
    QTEST(int(scene.selectionLines.size()), "lines");
    // The counts must match before the loop below uses the same index in both lists.
    QCOMPARE(scene.selectionVertices.size(), vertices.size());
    // The rings sit on the projected vertices, so the selection lies on the surface.
    const SurfaceGrid expanded = expandedSurfaceGrid(grid);
    // Zoom 1, tilt -30 and rotation 0 are the view a snapshot starts with. If those defaults
    // change, this matrix must change too.
    const QMatrix4x4 m = buildViewMatrix(1.0, -30.0, 0.0, 400.0 / 300.0);
    for (int i = 0; i < vertices.size(); ++i) {
        const QVector3D p = projectToItem(
            m, surfaceVertex(expanded, surfaceSpans(expanded), vertices[i].x(), vertices[i].y()), 400, 300);
        QCOMPARE(scene.selectionVertices[i], QPointF(p.x(), p.y()));
    }
    // Each row has one line fewer than there are columns, and each column one fewer than there are
    // rows. A 6 × 4 grid gives 4 * 5 + 6 * 3 = 38.
    QCOMPARE(scene.wireframe.size(),
             qsizetype(expanded.rowHeaders.size() * (expanded.columnHeaders.size() - 1)
                       + expanded.columnHeaders.size() * (expanded.rowHeaders.size() - 1)));
}

void tst_TableSurfacePlot::labelsAndCaptions()
{
    TableSurfacePlotOverlay::Snapshot s = snapshotOf(gradientGrid(13, 12));
    s.captionX = QStringLiteral("Engine Speed");
    s.captionY = QStringLiteral("Throttle");
    TableSurfacePlotOverlay::Scene scene = sceneOf(s);
    QCOMPARE(scene.columnLabels.size(), 7); // columns 0, 2, …, 12
    QCOMPARE(scene.columnLabels.last().text, QStringLiteral("130"));
    // Twelve labels are shown in full, whereas the thirteen columns above are thinned to every
    // second one.
    QCOMPARE(scene.rowLabels.size(), 12);
    QCOMPARE(scene.captions.size(), 2);

    s.view.grid.columnHeaders[0] = 0.5f;
    // Column 2 is changed, not column 1, because with every second column labelled it is the one
    // that gives the second label.
    s.view.grid.columnHeaders[2] = 12346.0f;
    scene = sceneOf(s);
    QCOMPARE(scene.columnLabels.at(0).text, QStringLiteral("0.5"));
    // Labels keep four significant digits, so 12346 no longer fits as a plain number and turns to
    // exponent form.
    QCOMPARE(scene.columnLabels.at(1).text, QStringLiteral("1.235e+04"));

    // Turning past 180 moves the row labels and the row caption to the far edge, past 270 the
    // column labels and caption; a negative turn counts from 360.
    s = snapshotOf(gradientGrid(4, 4));
    s.captionX = QStringLiteral("X");
    s.captionY = QStringLiteral("Y");
    const QFont base;
    const QFontMetricsF metrics(TableSurfacePlotOverlay::labelFont(base));
    const auto rowLabelAnchor = [&](double rotation) {
        // Works on a copy, so one rotation does not carry over to the next.
        TableSurfacePlotOverlay::Snapshot t = s;
        t.view.rotation = rotation;
        const QMatrix4x4 m = buildViewMatrix(1.0, -30.0, rotation, 400.0 / 300.0);
        const TableSurfacePlotOverlay::Scene at = sceneOf(t);
        return std::pair{at, m};
    };
    // rowEdge is the x at which the row labels stand and columnEdge the y of the column labels,
    // both in plot space. -100 counts as 260 and gives the same edges.
    for (const auto &[rotation, rowEdge, columnEdge] :
         {std::tuple{170.0, 0.0f, 0.0f}, {190.0, 1.0f, 0.0f}, {260.0, 1.0f, 0.0f}, {280.0, 1.0f, 1.0f},
          {-100.0, 1.0f, 0.0f}}) {
        const auto [at, m] = rowLabelAnchor(rotation);
        const QString text = at.rowLabels.at(0).text;
        // The labels are anchored 0.07 below the floor, at a negative height.
        const QVector3D p = projectToItem(m, QVector3D(rowEdge, 0, -0.07f), 400, 300);
        // The text ends 3 pixels left of its anchor: the baseline is moved back by the text's
        // width and down by 0.4 of the line height.
        QCOMPARE(at.rowLabels.at(0).baseline,
                 QPointF(p.x() - metrics.horizontalAdvance(text) - 3, p.y() + 0.4 * metrics.height()));
        const QVector3D q = projectToItem(m, QVector3D(0, columnEdge, -0.07f), 400, 300);
        QCOMPARE(at.columnLabels.at(0).baseline.y(), q.y() + metrics.height());
    }

    // One column: no column labels and no column caption; one row likewise.
    s = snapshotOf(gradientGrid(1, 4));
    s.captionX = QStringLiteral("X");
    s.captionY = QStringLiteral("Y");
    scene = sceneOf(s);
    QVERIFY(scene.columnLabels.isEmpty());
    QCOMPARE(scene.rowLabels.size(), 4);
    QCOMPARE(scene.captions.size(), 1);
    QCOMPARE(scene.captions.at(0).text, QStringLiteral("Y"));
}

void tst_TableSurfacePlot::activePoint()
{
    TableSurfacePlotOverlay::Snapshot s = snapshotOf(gradientGrid(4, 3));
    QVERIFY(!sceneOf(s).active);
    // One coordinate is not enough: the marker appears only when neither is NaN.
    s.activeX = 25; // halfway between columns 1 and 2
    QVERIFY(!sceneOf(s).active);
    s.activeY = 999; // beyond the last row
    const TableSurfacePlotOverlay::Scene scene = sceneOf(s);
    QVERIFY(scene.active);
    // The arrow is a polygon of seven points that begins at its tip, the active point, where the
    // drop line ends as well.
    QCOMPARE(scene.arrow.size(), 7);
    QCOMPARE(scene.arrow.at(0), scene.activePoint);
    QCOMPARE(scene.dropLine.p2(), scene.activePoint);
    // The row profile has one point for each column, and the column profile one for each row.
    QCOMPARE(scene.rowProfile.size(), 4);
    QCOMPARE(scene.columnProfile.size(), 3);
    // The row profile runs along the last row (values 8 … 11 of 0 … 11).
    const QMatrix4x4 m = buildViewMatrix(1.0, -30.0, 0.0, 400.0 / 300.0);
    for (int c = 0; c < 4; ++c) {
        const QVector3D p = projectToItem(m, QVector3D(c / 3.0f, 1, (8.0f + c) / 11.0f), 400, 300);
        QVERIFY(std::abs(scene.rowProfile.at(c).x() - p.x()) < 1e-3 && std::abs(scene.rowProfile.at(c).y() - p.y()) < 1e-3);
    }
    // The marker's tip is where the two profiles cross: x halfway (fx 0.5), on the last row, height 9.5.
    const QVector3D tip = projectToItem(m, QVector3D(0.5f, 1, 9.5f / 11.0f), 400, 300);
    // On the last row columns 1 and 2 hold 9 and 10, so halfway between them the height is 9.5 of
    // 11. The x is (25 - 10) / 30 = 0.5.
    QVERIFY(std::abs(scene.activePoint.x() - tip.x()) < 1e-3 && std::abs(scene.activePoint.y() - tip.y()) < 1e-3);

    // Equal breakpoints at both ends: the fraction clamps and nothing fails.
    s.view.grid = makeGrid({5, 5}, {1, 2}, {{0, 1}, {2, 3}});
    s.activeX = 5;
    QVERIFY(sceneOf(s).active);
}

void tst_TableSurfacePlot::malformedTablesPaint_data()
{
    QTest::addColumn<SurfaceGrid>("grid");
    QTest::addColumn<int>("wireframe");
    const float inf = std::numeric_limits<float>::infinity();
    const float big = std::numeric_limits<float>::max();
    QTest::newRow("not valid") << SurfaceGrid() << 0;
    // One cell is widened in both directions to a 2 × 2 square, which has four edges.
    QTest::newRow("one cell") << makeGrid({3}, {4}, {{5}}) << 4;
    // The three lines to the NaN cell go, the four others stay.
    QTest::newRow("a NaN cell leaves a gap") << makeGrid({0, 1, 2}, {0, 1}, {{0, 1}, {2, float(notANumber)}, {4, 5}})
                                             << 7 - 3;
    QTest::newRow("an infinite cell") << makeGrid({0, 1}, {0, 1}, {{0, inf}, {2, 3}}) << 4 - 2;
    // The distance from -big to big overflows a float to infinity, so no line has two finite ends
    // and none is drawn.
    QTest::newRow("the widest floats") << makeGrid({-big, big}, {-big, big}, {{-big, big}, {big, -big}}) << 0;
    // The breakpoints have no distance between first and last, so the span is taken as 1. The
    // lines fall together but remain finite, and all seven are kept: 2 * 2 + 3 * 1.
    QTest::newRow("equal breakpoints") << makeGrid({2, 2, 2}, {1, 1}, {{0, 1}, {2, 3}, {4, 5}}) << 7;
}

void tst_TableSurfacePlot::malformedTablesPaint()
{
    QFETCH(SurfaceGrid, grid);
    TableSurfacePlotOverlay::Snapshot s = snapshotOf(grid);
    // The selection and the active point are set for every table, including those with fewer than
    // three columns or none, so each part of the scene has to cope with them.
    s.selX1 = s.selY1 = 0;
    s.selX2 = s.selY2 = 3;
    s.activeX = 1;
    s.activeY = 1;
    s.captionX = s.captionY = QStringLiteral("Axis");
    const TableSurfacePlotOverlay::Scene scene = sceneOf(s);
    QFETCH(int, wireframe);
    QCOMPARE(int(scene.wireframe.size()), wireframe);
    for (const QLineF &line : scene.wireframe)
        QVERIFY(std::isfinite(line.x1()) && std::isfinite(line.y2()));

    // The whole paint, through the shared data as the render thread runs it.
    auto shared = std::make_shared<SurfacePlotSharedData>();
    shared->view.grid = grid;
    shared->selX1 = shared->selY1 = 0;
    shared->selX2 = shared->selY2 = 3;
    shared->activeX = shared->activeY = 1;
    TableSurfacePlotOverlay overlay(shared);
    // The overlay is painted into an image with no window or scene graph, and apart from its own
    // size it has only the shared data to go by.
    overlay.setSize(QSizeF(200, 150));
    QImage image(200, 150, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    overlay.paint(&painter);

    SurfacePlotRenderer renderer;
    TableSurfacePlot plot;
    {
        QMutexLocker lock(&plot.sharedData()->mutex);
        plot.sharedData()->view.grid = grid;
    }
    renderer.synchronize(&plot);
    renderer.rebuildVertices();
    // Heights and colours stay on 0..1 whatever the cells hold.
    QVERIFY(heightsAndColoursInRange(renderer.vertices()));
    // -1 remains if nothing is picked, which satisfies the check below even for a table with no
    // cells.
    int column = -1, row = -1;
    plot.setSize(QSizeF(200, 150));
    plot.pickCell(100, 75, 1000, &column, &row);
    // The picked cell must lie in the table as given, not in its expanded form: for the single
    // cell, index 1 would be wrong.
    QVERIFY(column < int(grid.columnHeaders.size()) && row < int(grid.rowHeaders.size()));
}

QTEST_MAIN(tst_TableSurfacePlot)
#include "tst_tablesurfaceplot.moc"
