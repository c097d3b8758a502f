// The preview strip: what it paints from a presenter filled by hand (background, traces per
// section, channel label, cursor line), read off a recording paint device or an image; the
// selection bar it keeps in step with the visible window; and the milestone click.
#include "plotfonts.h"
#include "presenterfixture.h"
#include "previewplot.h"
#include "recordingpaintdevice.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

namespace {

// The preview and the recording device share this size, so recorded coordinates are the preview's
// own pixels.
constexpr int W = 600, H = 80;
constexpr KavoriId::Raw speed = 0x300;
const LapIdentifier lapA{QStringLiteral("/logs/a.klo"), 1};
const LapIdentifier lapB{QStringLiteral("/logs/b.klo"), 1};
const LapIdentifier lapC{QStringLiteral("/logs/c.klo"), 1};
const QColor background(20, 20, 30), reference(230, 60, 60), comparison(60, 140, 255);

// The layout pass Qt Quick runs before painting, called by hand.
class Preview : public PreviewPlot
{
public:
    using PreviewPlot::updatePolish;
};

} // namespace

// The helpers play the part of the log side: report() and openLog() call the presenter's slots by
// name, fill() adds laps, preview data and channel properties, makePreview() attaches a preview
// and record() lays it out and paints it. The presenter lives in a fixture made anew for each test
// and data row. Previews are locals of the tests and hold a plain pointer to it, so they are gone
// before cleanup() drops the fixture.
class TestPreviewPlot : public QObject
{
    Q_OBJECT

    std::unique_ptr<PresenterFixture> m_fixture;

    // Valid only between init() and cleanup(); not owned by the caller.
    LogsDataPresenter *presenter() { return m_fixture->presenter.get(); }

    // The whole extent, the visible window and the cursor.
    void report(double left, double right, double visibleLeft, double visibleRight, double cursor)
    {
        // The slot is looked up at run time by its name and argument types, so a changed signature
        // shows up as a runtime warning and a call that does nothing, not as a compile error. The
        // direct connection runs it before invokeMethod() returns.
        QMetaObject::invokeMethod(presenter(), "onCoordinateSystemChanged", Qt::DirectConnection,
                                  Q_ARG(LogXValue, left), Q_ARG(LogXValue, right), Q_ARG(LogXValue, visibleLeft),
                                  Q_ARG(LogXValue, visibleRight), Q_ARG(QList<LogXValue>, QList<LogXValue>{cursor}),
                                  Q_ARG(double, 1.0), Q_ARG(QString, QStringLiteral("Time (s)")),
                                  Q_ARG(XAxis::XAxisMode, XAxis::Time), Q_ARG(LogXValue, 0.0));
        m_fixture->settle();
    }

    void openLog()
    {
        QMetaObject::invokeMethod(presenter(), "onLogOpenChanged", Qt::DirectConnection, Q_ARG(bool, true));
    }

    void fill()
    {
        openLog();
        // The starting point the tests count on: extent 0 to 100, visible window 20 to 40, cursor
        // at 50.
        report(0, 100, 20, 40, 50);
        m_fixture->showLaps({lapA, lapB, lapC});
        // lapA rises to 200 and falls back to 0, lapB stays at 100 and lapC climbs from 50 to 150.
        // Together they span 0 to 200, the value range drawsTheSections() expects.
        m_fixture->previews({{KavoriId(speed),
                              {{lapA, sharedBars({{{0, 0}, {50, 200}, {100, 0}}})},
                               {lapB, sharedBars({{{0, 100}, {100, 100}}})},
                               {lapC, sharedBars({{{0, 50}, {100, 150}}})}}}});
        m_fixture->properties({{KavoriId(speed), channelRecord(QStringLiteral("Speed"), QStringLiteral("km/h"))}});
    }

    // Returns a preview on the fixture's presenter that has not been through a layout pass;
    // record() or the test itself calls updatePolish() where one is needed.
    std::unique_ptr<Preview> makePreview(KavoriId::Raw channel = speed)
    {
        auto preview = std::make_unique<Preview>();
        preview->setSize(QSizeF(W, H));
        preview->set_backgroundColor(background);
        preview->set_foregroundColor(Qt::white);
        preview->set_cursorColor(Qt::yellow);
        // Two colours for the three laps of fill(), so that section 2 has to fall back on a colour
        // of the preview's own.
        preview->set_overlayPreviewColors({reference, comparison});
        preview->set_channelId(channel);
        preview->set_dataSource(presenter());
        return preview;
    }

    // Lays out first because paint() relies on the layout it finds. The painter ends when this
    // function returns, while the device it painted on lives on in the returned pointer.
    static std::unique_ptr<RecordingPaintDevice> record(Preview &preview)
    {
        preview.updatePolish();
        auto device = std::make_unique<RecordingPaintDevice>(W, H);
        QPainter painter(device.get());
        preview.paint(&painter);
        return device;
    }

private slots:
    void initTestCase() { loadApplicationFonts(); }
    void init() { m_fixture = std::make_unique<PresenterFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void drawsNothingUntilReady_data()
    {
        QTest::addColumn<bool>("withPresenter");
        QTest::addColumn<bool>("logOpen");
        QTest::addColumn<bool>("previews");
        // Each row takes away one of the three things a preview needs and leaves the other two in
        // place.
        QTest::newRow("no presenter") << false << true << true;
        QTest::newRow("no log") << true << false << true;
        QTest::newRow("no previews") << true << true << false;
    }

    void drawsNothingUntilReady()
    {
        QFETCH(bool, withPresenter);
        QFETCH(bool, logOpen);
        QFETCH(bool, previews);
        if (logOpen)
            openLog();
        report(0, 100, 20, 40, 50);
        m_fixture->showLaps({lapA});
        if (previews)
            m_fixture->previews({{KavoriId(speed), {{lapA, sharedBars({{{0, 0}, {100, 10}}})}}}});
        auto preview = makePreview();
        // makePreview() has already attached the presenter, so this row also covers taking it away
        // again.
        if (!withPresenter)
            preview->set_dataSource(nullptr);
        // Not even the background may be painted.
        QVERIFY(record(*preview)->ops().isEmpty());
    }

    void drawsTheSections()
    {
        fill();
        auto preview = makePreview();
        // Keeps the device alive for the references taken from it below.
        const auto recorded = record(*preview);
        const RecordingPaintDevice &device = *recorded;
        const QList<PaintOp> &ops = device.ops();
        QVERIFY(!ops.isEmpty());
        // The background first, leaving the top row and left column.
        QCOMPARE(ops.first().kind, PaintOp::Rect);
        QCOMPARE(ops.first().rect, QRectF(1, 1, W - 1, H - 1));
        QCOMPARE(ops.first().brush.color(), background);
        // Sections 2, 1, 0: the reference ends on top; section 2 has no colour of its own.
        QList<QColor> traces;
        // The recorder keeps the painting order, and what is painted later covers what came
        // before, so the order of pen colours shows which lap ends on top.
        for (const PaintOp &op : device.ops(PaintOp::Path))
            traces.append(op.pen.color());
        QCOMPARE(traces, (QList<QColor>{QColor(QStringLiteral("#999999")), comparison, reference}));
        const QList<PaintOp> texts = device.ops(PaintOp::Text);
        QVERIFY(std::any_of(texts.cbegin(), texts.cend(),
                            [](const PaintOp &op) { return op.text == QStringLiteral("Speed (km/h)"); }));
        // lapA alone sets both ends, 0 and 200; the other laps stay between 50 and 150.
        QCOMPARE(preview->valueRange(), (QPair<double, double>(0, 200)));
        QCOMPARE(texts.first().font.pixelSize(), 12);
    }

    // Channel 0 has no preview data, yet the strip must still paint its background and its cursor
    // line.
    void channelNoneDrawsNoTrace()
    {
        fill();
        auto preview = makePreview(0);
        const auto recorded = record(*preview);
        const RecordingPaintDevice &device = *recorded;
        QVERIFY(!device.ops().isEmpty());
        QVERIFY(device.ops(PaintOp::Path).isEmpty());
        // A bracket appears in a channel label such as "Speed (km/h)" and in the reported axis
        // caption "Time (s)"; neither may be drawn here.
        for (const PaintOp &op : device.ops(PaintOp::Text))
            QVERIFY(!op.text.contains(QLatin1Char('(')));
        // The cursor line: yellow, at x 50 of 0..100 across the data area.
        const QRect area = preview->drawingInformation().dataArea;
        const QList<PaintOp> lines = device.ops(PaintOp::Line);
        // The halving is integer division on the area's width, so for an odd width the expected
        // column is the lower of the two candidates.
        QVERIFY(std::any_of(lines.cbegin(), lines.cend(), [&](const PaintOp &op) {
            return op.pen.color() == QColor(Qt::yellow) && op.line.x1() == area.left() + area.width() / 2
                && op.line.y1() == area.top();
        }));
    }

    void cursorLineColumn_data()
    {
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("right");
        QTest::addColumn<double>("cursor");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("inside") << 0.0 << 100.0 << 25.0 << true;
        // With left equal to right there is no scale from x to pixels, and so no column to give.
        QTest::newRow("empty extent") << 50.0 << 50.0 << 50.0 << false;
        QTest::newRow("far outside") << 0.0 << 100.0 << 1e300 << true;
    }

    void cursorLineColumn()
    {
        QFETCH(double, left);
        QFETCH(double, right);
        QFETCH(double, cursor);
        QFETCH(bool, drawn);
        fill();
        // Replaces the coordinates fill() reported; the visible window is set to the whole extent.
        report(left, right, left, right, cursor);
        auto preview = makePreview();
        preview->updatePolish();
        const std::optional<int> x = preview->cursorLineX();
        // QCOMPARE leaves the test on a mismatch, so x is dereferenced below only in rows where it
        // holds a value.
        QCOMPARE(x.has_value(), drawn);
        if (cursor == 25.0)
            QCOMPARE(
                *x, preview->drawingInformation().dataArea.left() + preview->drawingInformation().dataArea.width() / 4);
        // A cursor outside the extent lies outside the data area: the line is not clamped.
        if (cursor > 1e299)
            QCOMPARE(*x, INT_MAX);
    }

    void keepsTheSelectionBar()
    {
        fill();
        auto preview = makePreview();
        // One pixel per x: the extent as wide as the data area.
        const double pixels = preview->drawingInformation().dataArea.width();
        QVERIFY(pixels > 0);
        const int left = preview->drawingInformation().dataArea.left();
        report(0, pixels, 10.5, 31, 50);
        QCOMPARE(preview->drawingInformation().pixelsPerX, 1.0);
        // Position and width are rounded separately: 10.5 becomes 11, and 31 - 10.5 = 20.5 becomes
        // 21. The bar's right end is then at 32, not 31.
        QCOMPARE(preview->selectionBarX(), left + 11.0);
        QCOMPARE(preview->selectionBarWidth(), 21.0);

        // Frozen while the view drags the bar, brought back to the window at once after.
        preview->set_selectionBeingAdjusted(true);
        report(0, pixels, 40, 60, 50);
        QCOMPARE(preview->selectionBarX(), left + 11.0);
        // Created after the report made during the adjustment, so it counts only the single move
        // that ending the adjustment causes.
        QSignalSpy moved(preview.get(), &PreviewPlot::selectionBarXChanged);
        preview->set_selectionBeingAdjusted(false);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(preview->selectionBarX(), left + 40.0);
        QCOMPARE(preview->selectionBarWidth(), 20.0);

        // A window starting left of the extent holds the bar's x at the edge, not its width.
        report(0, pixels, -20, 30, 50);
        // The position -20 is held at 0, but the width remains 30 + 20 = 50.
        QCOMPARE(preview->selectionBarX(), double(left));
        QCOMPARE(preview->selectionBarWidth(), 50.0);
        // Halves go away from zero on the negative side too.
        report(0, pixels, 40, 29.5, 50);
        // The right end lies left of the left one: 29.5 - 40 = -10.5, which has to become -11.
        // Rounding by adding a half and taking the floor would give -10.
        QCOMPARE(presenter()->navigationWidthX(), -10.5);
        QCOMPARE(preview->selectionBarWidth(), -11.0);
    }

    void selectsOnlyTheFirstLapBox()
    {
        fill();
        // The laps share the stretch from 30 to 60, so their boxes can overlap and one click can
        // hit both.
        m_fixture->milestones(
            {}, {raceMilestone(MilestoneType::lapStart, 10, 60), raceMilestone(MilestoneType::lapStart, 30, 90)});
        auto preview = makePreview();
        preview->set_showLaps(true);
        const QList<LinePlotDrawing::RaceMilestonUIElement> elements = preview->drawingInformation().milestoneElements;
        QCOMPARE(elements.size(), 2);
        const QRect first = elements.at(0).rect;
        QVERIFY(first.isValid());
        // Inside both boxes where they overlap.
        const QRect both = first & elements.at(1).rect;
        // Should the boxes not overlap, the centre of the first one still has to select the first
        // lap.
        const QPoint click = both.isEmpty() ? first.center() : both.center();
        preview->raceMilestoneSelect(click.x(), click.y());
        m_fixture->settle();
        // Compared with the milestone the element itself carries, so the click must move both ends
        // of the window to that lap.
        QCOMPARE(presenter()->navigationLeftX(), elements.at(0).milestone.startX);
        QCOMPARE(presenter()->navigationRightX(), elements.at(0).milestone.endX);
    }

    // Only lap boxes move the window: after clicking the sector's elements the left end is still
    // the 20 that fill() reported.
    void sectorBoxDoesNothing()
    {
        fill();
        m_fixture->milestones({}, {raceMilestone(MilestoneType::sectorStart, 10, 60)});
        auto preview = makePreview();
        preview->set_showLaps(true);
        const QList<LinePlotDrawing::RaceMilestonUIElement> elements = preview->drawingInformation().milestoneElements;
        for (const auto &element : elements)
            preview->raceMilestoneSelect(element.rect.center().x(), element.rect.center().y());
        m_fixture->settle();
        QCOMPARE(presenter()->navigationLeftX(), 20.0);
    }

    // The conversions work on the extent 0 to 100, not on the visible window 20 to 40. Positions
    // are held at the ends: ten pixels outside the data area give 0 or 100, and x = -5 gives the
    // left edge. Distances only scale, the full width being worth 100.
    void convertsOverTheWholeExtent()
    {
        fill();
        auto preview = makePreview();
        const QRect area = preview->drawingInformation().dataArea;
        QCOMPARE(preview->mouseXToDataX(area.left() - 10), 0.0);
        QCOMPARE(preview->mouseXToDataX(area.right() + 10), 100.0);
        QCOMPARE(preview->dataXToMouseX(-5), double(area.left()));
        QCOMPARE(preview->mouseDistanceToDataDistance(area.width()), 100.0);
        QCOMPARE(preview->dataDistanceToMouseDistance(100), double(area.width()));
    }

    void announcesTheMilestoneArea()
    {
        fill();
        auto preview = makePreview();
        preview->set_showLaps(true);
        // Created after the setters, so the one signal counted belongs to the layout pass below.
        QSignalSpy spy(preview.get(), &PreviewPlot::raceMilestoneDrawAreaChanged);
        preview->updatePolish();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(preview->raceMilestoneDrawArea(), preview->drawingInformation().milestoneArea);
        // Painting reads the layout only.
        record(*preview);
        QCOMPARE(spy.count(), 1);
    }
};

QTEST_MAIN(TestPreviewPlot)
#include "tst_previewplot.moc"
