// The table surface plot drawn for real, on OpenGL in a window: the surface coloured by height
// under its painted wireframe, selection and active point, and tables that hold nothing to draw.
// Pictures go to test-output/.
#include "surfacetablefixture.h"
#include "tablesurfaceplot.h"

#include <QDir>
#include <QQuickView>
#include <QStandardItemModel>
#include <QtTest>

#include <memory>

namespace {

QString outputPath(const QString &name)
{
    const QString dir = QStringLiteral(PELLARIS_TEST_OUTPUT_DIR);
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

// Cells rising from 0 along each row and on down the rows; breakpoints 1000, 2000, … across and
// 10, 20, … down.
std::unique_ptr<QStandardItemModel> gradientModel(int columns, int rows)
{
    return gradientTableModel(columns, rows, 1000.0, 10.0);
}

// The screen point of a plot-space point under the plot's camera.
QPoint onScreen(const TableSurfacePlot &plot, const QVector3D &point)
{
    const QMatrix4x4 m =
        buildViewMatrix(plot.zoom(), plot.elevation() - 90.0, plot.rotation(), plot.width() / plot.height());
    const QVector3D p = projectToItem(m, point, plot.width(), plot.height());
    return QPoint(int(p.x()), int(p.y()));
}

int distance(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
}

} // namespace

class tst_TableSurfacePlotView : public QObject
{
    Q_OBJECT

private slots:
    void drawsTheSurface();
    void nothingToDraw_data();
    void nothingToDraw();
};

void tst_TableSurfacePlotView::drawsTheSurface()
{
    QQuickView view;
    view.resize(480, 360);
    auto *plot = new TableSurfacePlot(view.contentItem());
    plot->setSize(QSizeF(480, 360));
    auto model = gradientModel(6, 4); // 0 … 23
    plot->setModel(model.get());
    plot->setCaptionX(QStringLiteral("Engine Speed"));
    plot->setCaptionY(QStringLiteral("Throttle Position"));
    plot->setSelX1(2);
    plot->setSelY1(1);
    plot->setSelX2(5);
    plot->setSelY2(2);
    plot->setActiveX(2500);
    plot->setActiveY(25);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QImage image = view.grabWindow();
    QVERIFY(image.save(outputPath(QStringLiteral("tablesurfaceplot"))));

    // The dark floor around the surface, the low corner aqua to green and the high corner red to
    // orange, probed inside cells clear of the wireframe.
    QVERIFY(distance(image.pixelColor(4, 4), QColor(8, 8, 8)) < 12);
    const auto probe = [&](float x, float y, float z) { return image.pixelColor(onScreen(*plot, {x, y, z})); };
    const QColor low = probe(0.1f, 0.167f, (0 + 1 + 6 + 7) / 4.0f / 23.0f);
    QVERIFY2(low.green() > 200 && low.red() < 100, qPrintable(low.name()));
    const QColor high = probe(0.9f, 0.833f, (16 + 17 + 22 + 23) / 4.0f / 23.0f);
    QVERIFY2(high.red() > 200 && high.blue() < 80 && high.green() < 200, qPrintable(high.name()));

    // Turned to the top view, rising values come toward the camera and the colours stay put.
    plot->setElevation(90);
    plot->setRotation(0);
    QTRY_VERIFY(distance(view.grabWindow().pixelColor(onScreen(*plot, {0.9f, 0.833f, 0.85f})), QColor(255, 60, 0))
                < 120);
    QVERIFY(view.grabWindow().save(outputPath(QStringLiteral("tablesurfaceplot top view"))));
}

void tst_TableSurfacePlotView::nothingToDraw_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("surface");
    QTest::newRow("no rows") << 5 << 0 << false;
    QTest::newRow("no columns") << 0 << 3 << false;
    QTest::newRow("one cell") << 1 << 1 << true;
    QTest::newRow("one row") << 5 << 1 << true;
}

void tst_TableSurfacePlotView::nothingToDraw()
{
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(bool, surface);
    QQuickView view;
    view.resize(240, 180);
    auto *plot = new TableSurfacePlot(view.contentItem());
    plot->setSize(QSizeF(240, 180));
    auto model = gradientModel(columns, rows);
    plot->setModel(model.get());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QImage image = view.grabWindow();
    QVERIFY(image.save(outputPath(QStringLiteral("tablesurfaceplot %1x%2").arg(columns).arg(rows))));
    // The middle of the plot's cube: surface when there is one, else the bare floor colour.
    const QColor middle = image.pixelColor(onScreen(*plot, {0.4f, 0.4f, 0.5f}));
    QCOMPARE(distance(middle, QColor(8, 8, 8)) > 60, surface);
}

QTEST_MAIN(tst_TableSurfacePlotView)
#include "tst_tablesurfaceplotview.moc"
