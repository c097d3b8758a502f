/*
 * Checks how milestones (sectors, corners, laps, distance markers) become lanes, labels, boxes and
 * painted output above a line plot. Most tests are data-driven: a _data slot fills the rows and
 * the slot of the same name fetches them. Milestones built by the small helpers go through
 * layoutMilestoneLanes, whose lanes and font feed computeMilestoneElements by way of elementsOf;
 * drawMilestoneElements is checked on its own with a hand-made element and a recording paint
 * device. The font stored by initTestCase is shared by the tests, so expected heights and fits are
 * measured with the same font that the layout uses.
 */
#include "plotfonts.h"
#include "plotfunctions.h"
#include "plotlayout.h"
#include "racemilestonelanes.h"
#include "recordingpaintdevice.h"

#include <QPainter>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {
// Stands for an open end in a milestone's endX, and for "no cursor" where a test passes it as the
// cursor position.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Sets just the fields that lane layout and geometry depend on; name, lapType and lapIndex keep
// their defaults unless lap() or marker() fills them in afterwards.
RaceMilestoneInformation milestone(int type, int groupType, int groupIndex, double startX, double endX)
{
    RaceMilestoneInformation m;
    m.type = type;
    m.groupType = groupType;
    m.groupIndex = groupIndex;
    m.startX = startX;
    m.endX = endX;
    return m;
}

RaceMilestoneInformation sector(int index, double startX, double endX)
{
    // The index counts from zero, while the short label counts from one: index 1 is expected to
    // read "S2".
    return milestone(MilestoneType::sectorStart, SectorGroupType::sectors, index, startX, endX);
}

RaceMilestoneInformation lap(int lapType, int lapIndex, double startX, double endX)
{
    // The group index is always 0 here, so laps are told apart by lapType and lapIndex alone,
    // which the label rows for "In", "Out" and "Lap 12" rely on.
    RaceMilestoneInformation m = milestone(MilestoneType::lapStart, SectorGroupType::trackExtremeties, 0, startX, endX);
    m.lapType = lapType;
    m.lapIndex = lapIndex;
    return m;
}

RaceMilestoneInformation marker(const QString &name, double startX)
{
    // A distance marker is a point with no length, so its end is left open as NaN.
    RaceMilestoneInformation m = milestone(MilestoneType::distanceMarker, SectorGroupType::distances, 0, startX, kNaN);
    m.name = name;
    return m;
}

// The order of the names matters, because a milestone finds its name by using groupIndex as a
// position in this list.
SectorGroup group(int type, const QStringList &names)
{
    SectorGroup g;
    g.groupType = type;
    for (const QString &name : names) {
        TrackSector s;
        s.name = name;
        g.sectors.append(s);
    }
    return g;
}

using Milestones = QList<RaceMilestoneInformation>;
using Lanes = QMap<int, int>;
} // namespace

class TestRaceMilestoneLanes : public QObject
{
    Q_OBJECT

    QFont m_font;

    // The window 0..1000 over 500 pixels from x 50, the lanes of `milestones` laid out as the
    // line plot lays them out.
    QList<LinePlotDrawing::RaceMilestonUIElement> elementsOf(const Milestones &milestones,
                                                             const QList<SectorGroup> &groups, double cursor,
                                                             double xMin = 0, double xMax = 1000)
    {
        // The lane limit of -1 means no limit, as the rows of lanes_data show: with it, all three
        // groups of the sample list get a lane.
        const MilestoneLaneBlock block = layoutMilestoneLanes(milestones, m_font, -1, true, true);
        LinePlotDrawing::PlotDrawingInformation info;
        info.xMin = xMin;
        info.xMax = xMax;
        // At the default window this is 0.5 pixels per unit, so x 100 lands at 50 + 100 * 0.5 =
        // 100. The degenerate windows make it infinite (500 / 0), zero (500 / infinity) or NaN,
        // and those values are passed on deliberately.
        info.pixelsPerX = 500 / (xMax - xMin);
        // The area takes its height from the laid-out block, so the lanes and the area they are
        // drawn in agree however many lanes there are.
        info.milestoneArea = QRect(50, 5, 500, block.rect.height());
        info.milestoneLanes = block.lanes;
        info.milestoneFont = block.font;
        return computeMilestoneElements(info, groups, milestones, cursor, -1, true);
    }

private slots:
    void initTestCase()
    {
        // The fonts must be loaded before plotFont is asked for one. If the check after it fails,
        // Qt Test skips the test functions, which is wanted because label widths, and so the fit
        // tests, depend on the font.
        loadApplicationFonts();
        QVERIFY2(plotFontIsB612(), qPrintable(QFontInfo(plotFont(12)).family()));
        m_font = plotFont(12);
    }

    void lanes_data()
    {
        QTest::addColumn<Milestones>("milestones");
        QTest::addColumn<int>("maxLanes");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("corners");
        QTest::addColumn<Lanes>("expected");
        const auto corner = milestone(MilestoneType::sectorStart, SectorGroupType::cornersAndStraights, 0, 0, 10);
        // The sectors come first in this list and the lap last, yet the lap's group (key 3) is
        // expected in lane 0. Lanes follow a fixed order of groups, not the order of the
        // milestones.
        const auto all = Milestones{sector(0, 0, 10), corner, lap(MilestoneLapType::normal, 1, 0, 100)};
        QTest::newRow("order 3, 1, 2") << all << -1 << true << true << Lanes{{3, 0}, {1, 1}, {2, 2}};
        // The sector is first in the list, but with room for one lane it is the lap's group that
        // stays, so the limit cuts from the end of the fixed order.
        QTest::newRow("limit 1 keeps track extremities")
            << Milestones{sector(0, 0, 10), lap(2, 1, 0, 100)} << 1 << true << true << Lanes{{3, 0}};
        QTest::newRow("limit 0") << all << 0 << true << true << Lanes{};
        QTest::newRow("corners hidden, only corners") << Milestones{corner} << -1 << true << false << Lanes{};
        QTest::newRow("corners hidden, sectors kept") << all << -1 << true << false << Lanes{{3, 0}, {1, 1}};
        // A distance marker at the head of the list claims the sole lane for its group (key 4),
        // and the sector behind it gets none. The next row holds the same two milestones the other
        // way round and expects the opposite outcome.
        QTest::newRow("first is a distance marker")
            << Milestones{marker(QStringLiteral("100 m"), 0), sector(0, 0, 10)} << -1 << true << true << Lanes{{4, 0}};
        QTest::newRow("distance markers after others get no lane")
            << Milestones{sector(0, 0, 10), marker(QStringLiteral("100 m"), 0)} << -1 << true << true << Lanes{{1, 0}};
        // Neither of these groups has a lane, so a list holding nothing else gives an empty map
        // even without a limit.
        QTest::newRow("beacons and user lines") << Milestones{milestone(1, SectorGroupType::beacons, 0, 0, 1),
                                                              milestone(1, SectorGroupType::userDefined, 0, 0, 1)}
                                                << -1 << true << true << Lanes{};
        QTest::newRow("disabled") << all << -1 << false << true << Lanes{};
    }
    void lanes()
    {
        QFETCH(Milestones, milestones);
        QFETCH(int, maxLanes);
        QFETCH(bool, enabled);
        QFETCH(bool, corners);
        QFETCH(Lanes, expected);
        const MilestoneLaneBlock block = layoutMilestoneLanes(milestones, m_font, maxLanes, enabled, corners);
        QCOMPARE(block.lanes, expected);
        QCOMPARE(block.font, m_font);
        // The height is 1.05 times that of a sample text with a capital and a descender.
        // measureText returns height first and width second; mixing them up would still compile.
        const double laneHeight = enabled ? 1.05 * measureText(m_font, QStringLiteral("XyXy")).first : 0;
        QCOMPARE(block.laneHeight, laneHeight);
        // The product is cut to whole pixels once, after multiplying. With a lane height of 15.75,
        // three lanes give int(47.25) = 47, where cutting each lane first would give 45. The width
        // stays 0, as the block settles nothing but the height.
        QCOMPARE(block.rect, QRect(0, 0, 0, int(expected.size() * laneHeight)));
    }

    void labels_data()
    {
        QTest::addColumn<RaceMilestoneInformation>("milestone");
        QTest::addColumn<QString>("full");
        QTest::addColumn<QString>("shortForm");
        // The lap index 7 must not show up: in-laps and out-laps are named by their type alone,
        // and just normal laps carry their number.
        QTest::newRow("in-lap") << lap(MilestoneLapType::in, 7, 0, 1) << "In"
                                << "I";
        QTest::newRow("out-lap") << lap(MilestoneLapType::out, 0, 0, 1) << "Out"
                                 << "O";
        QTest::newRow("lap") << lap(MilestoneLapType::normal, 12, 0, 1) << "Lap 12"
                             << "L12";
        QTest::newRow("sector") << sector(1, 0, 1) << "Sector Two"
                                << "S2";
        // The groups name two sectors, so index 5 has no full name. The short form is worked out
        // from the index as 5 + 1 and needs no list, hence "S6".
        QTest::newRow("sector past its list") << sector(5, 0, 1) << ""
                                              << "S6";
        // Corners have no numbered short form; the name serves for both, so the lane's switch to
        // short labels cannot shorten them.
        QTest::newRow("corner") << milestone(1, SectorGroupType::cornersAndStraights, 0, 0, 1) << "Hairpin"
                                << "Hairpin";
        QTest::newRow("other group") << milestone(1, SectorGroupType::trackExtremeties, 0, 0, 1) << "Start"
                                     << "";
        QTest::newRow("no group of the type") << milestone(1, SectorGroupType::beacons, 0, 0, 1) << ""
                                              << "";
        QTest::newRow("distance marker") << marker(QStringLiteral("200 m"), 0) << "200 m"
                                         << "200 m";
        // The group type 3 and index 0 would find the name "Start" in the groups below. The empty
        // label shows that the milestone's type is looked at before its group.
        QTest::newRow("track finish") << milestone(MilestoneType::trackFinish, 3, 0, 0, 1) << ""
                                      << "";
        // Group 1 at index 0 has the name "Sector One", but an invalid milestone must not pick it
        // up.
        QTest::newRow("invalid") << milestone(MilestoneType::invalid, 1, 0, 0, 1) << ""
                                 << "";
    }
    void labels()
    {
        QFETCH(RaceMilestoneInformation, milestone);
        QFETCH(QString, full);
        QFETCH(QString, shortForm);
        // The first group of a type names its sectors; later ones are not read.
        const QList<SectorGroup> groups{
            group(SectorGroupType::sectors, {QStringLiteral("Sector One"), QStringLiteral("Sector Two")}),
            group(SectorGroupType::sectors, {QStringLiteral("Wrong"), QStringLiteral("Wrong")}),
            group(SectorGroupType::cornersAndStraights, {QStringLiteral("Hairpin")}),
            group(SectorGroupType::trackExtremeties, {QStringLiteral("Start")})};
        QCOMPARE(milestoneLabel(milestone, groups, false), full);
        QCOMPARE(milestoneLabel(milestone, groups, true), shortForm);
    }

    void elementGeometry()
    {
        const double laneHeight = 1.05 * measureText(m_font, QStringLiteral("XyXy")).first;
        // One lane of sectors: 100..300 inside, 800..NaN reaching the right edge, -100..50 partly left.
        const Milestones milestones{sector(0, 100, 300), sector(1, 800, kNaN), sector(2, -100, 50),
                                    sector(3, 1100, 1200)};
        // With 0.5 pixels per unit from x 50, the first sector spans 100 to 200 pixels, the second
        // starts at 450 and the third runs from 0 to 75. The cursor at 200 lies inside the first
        // one.
        const auto elements = elementsOf(milestones, {}, 200);
        QCOMPARE(elements.size(), 3); // wholly right of the window: no element
        QCOMPARE(elements.at(0).fullRect, QRect(100, 5, 100, int(laneHeight - 1)));
        // The visible box is the full one moved down a pixel and made two pixels narrower, which
        // leaves a gap between neighbouring boxes of a lane.
        QCOMPARE(elements.at(0).rect, QRect(100, 6, 98, int(laneHeight - 2)));
        QCOMPARE(elements.at(0).textX, 101.0);
        QVERIFY(elements.at(0).highlighted);
        // A copy of the milestone (its NaN times make == useless here).
        QCOMPARE(elements.at(0).milestone.startX, 100.0);
        // Together with startX this identifies the milestone, so the element is known to carry the
        // one it was made from.
        QCOMPARE(elements.at(0).milestone.groupIndex, 0);
        // An open end reaches the window's right edge.
        QCOMPARE(elements.at(1).fullRect.x() + elements.at(1).fullRect.width(), 550);
        QVERIFY(!elements.at(1).highlighted);
        // Partly left: the full box starts outside, the visible box at the area's left.
        QCOMPARE(elements.at(2).fullRect.x(), 0);
        QCOMPARE(elements.at(2).rect.x(), 50);
        // The sector ends at pixel 75 and the area starts at 50, which leaves 25 pixels, less the
        // 2 pixels of the gap.
        QCOMPARE(elements.at(2).rect.width(), 23);

        QVERIFY(computeMilestoneElements(LinePlotDrawing::PlotDrawingInformation(), {}, milestones, 200, -1, false)
                    .isEmpty());
    }

    // Labels in a lane change form together: full names if they fit, otherwise short forms,
    // otherwise nothing. A single narrow box decides for its neighbours, so a lane never mixes the
    // forms.
    void oneMisfitSwitchesItsLane()
    {
        const QString longName = QStringLiteral("A very long sector name indeed");
        const QList<SectorGroup> groups{
            group(SectorGroupType::sectors, {QStringLiteral("One"), longName, QStringLiteral("Three")})};
        // Sector 1 strictly inside: 375 pixels hold its name, 30 only its short form.
        const Milestones fits{sector(0, 0, 200), sector(1, 200, 950), sector(2, 950, 1000)};
        // Sectors 0 and 2 span 150 and 320 pixels here and still fall back to "S1" and "S3",
        // because of the 30 pixels of sector 1.
        const Milestones misfit{sector(0, 0, 300), sector(1, 300, 360), sector(2, 360, 1000)};
        auto labelsOf = [](const QList<LinePlotDrawing::RaceMilestonUIElement> &elements) {
            QStringList labels;
            for (const auto &e : elements)
                labels << e.label;
            return labels;
        };
        QCOMPARE(labelsOf(elementsOf(fits, groups, kNaN)), (QStringList{"One", longName, "Three"}));
        QCOMPARE(labelsOf(elementsOf(misfit, groups, kNaN)), (QStringList{"S1", "S2", "S3"}));
        // Partly outside the window, a label too wide for its box is kept: the fit test is for
        // milestones wholly inside.
        const Milestones partly{sector(1, -10, 30)};
        QCOMPARE(labelsOf(elementsOf(partly, groups, kNaN)), (QStringList{longName}));
        // A box too narrow even for the short form empties the whole lane.
        const Milestones tiny{sector(0, 0, 300), sector(1, 300, 302), sector(2, 302, 1000)};
        QCOMPARE(labelsOf(elementsOf(tiny, groups, kNaN)), (QStringList{"", "", ""}));
    }

    void highlighting_data()
    {
        QTest::addColumn<double>("cursor");
        QTest::addColumn<QList<bool>>("expected");
        // Markers at 100, 300 and 500, their open ends reaching xMax.
        QTest::newRow("nearest marker") << 290.0 << QList<bool>{false, true, false};
        // Both the first and the second marker are 100 away.
        QTest::newRow("tie: the earlier one") << 200.0 << QList<bool>{true, false, false};
        // The cursor may lie outside the window, here far past 1000; the nearest marker is still
        // highlighted.
        QTest::newRow("far right") << 5000.0 << QList<bool>{false, false, true};
        QTest::newRow("NaN cursor") << kNaN << QList<bool>{false, false, false};
    }
    void highlighting()
    {
        QFETCH(double, cursor);
        QFETCH(QList<bool>, expected);
        const Milestones markers{marker(QStringLiteral("100 m"), 100), marker(QStringLiteral("300 m"), 300),
                                 marker(QStringLiteral("500 m"), 500)};
        const auto elements = elementsOf(markers, {}, cursor);
        QCOMPARE(elements.size(), 3);
        QList<bool> highlighted;
        for (const auto &e : elements)
            highlighted << e.highlighted;
        QCOMPARE(highlighted, expected);
    }

    void degenerateWindowsGiveNoElement_data()
    {
        QTest::addColumn<double>("xMin");
        QTest::addColumn<double>("xMax");
        // The scale becomes 500 / 0, infinity. For the milestone that starts exactly at xMin the
        // offset is 0, and 0 times infinity is NaN, which must not reach a QRect as a pixel
        // position.
        QTest::newRow("xMin = xMax") << 500.0 << 500.0;
        QTest::newRow("NaN window") << kNaN << kNaN;
        QTest::newRow("NaN xMax") << 0.0 << kNaN;
        // The width is infinite and the scale 0; an infinite offset times 0 is NaN again.
        QTest::newRow("infinite window") << -kInf << kInf;
    }
    void degenerateWindowsGiveNoElement()
    {
        QFETCH(double, xMin);
        QFETCH(double, xMax);
        // Milestones reaching across the window and one starting at xMin, open ended.
        const Milestones milestones{sector(0, 0, 1000), sector(1, 500, kNaN), lap(2, 3, 400, 600)};
        QVERIFY(elementsOf(milestones, {}, 500, xMin, xMax).isEmpty());
        // The whole layout, as a plot does before a log opens.
        const auto info = computePlotDrawingInformation(xMin, xMax, 1, kNaN, kNaN, QSizeF(800, 400), m_font, m_font,
                                                        false, false, false, {}, {}, true, {}, milestones, false, 500,
                                                        -1, true, true, true, 1);
        QVERIFY(info.milestoneElements.isEmpty());
        // Lanes do not depend on the window, so they are still there. This also proves that the
        // element list is empty because of the window and not for want of a lane.
        QVERIFY(!info.milestoneLanes.isEmpty());
    }

    void boxLabelNeedsRoomToSpare()
    {
        LinePlotDrawing::RaceMilestonUIElement element;
        element.label = QStringLiteral("Lap 3");
        // The measured width is cut to a whole number, so the first pass gives the label a box of
        // just that width.
        const int width = int(measureText(m_font, element.label).second);
        element.rect = QRect(10, 10, width, 20);
        const QColor box(Qt::gray), hiBox(Qt::yellow), text(Qt::white), hiText(Qt::black);
        // The value is both the extra room in pixels and the number of texts expected: with none
        // to spare the label is left out, with one pixel it is drawn. The box itself is drawn
        // either way.
        for (int extra : {0, 1}) {
            element.fullRect = QRect(10, 10, width + extra, 20);
            RecordingPaintDevice device;
            QPainter painter(&device);
            drawMilestoneElements(&painter, {element}, m_font, box, hiBox, text, hiText);
            painter.end();
            QCOMPARE(device.ops(PaintOp::Rect).size(), 1);
            QCOMPARE(device.ops(PaintOp::Rect).first().pen.color(), box);
            QCOMPARE(device.ops(PaintOp::Text).size(), extra);
            if (extra) {
                const PaintOp label = device.ops(PaintOp::Text).first();
                QCOMPARE(label.text, element.label);
                QVERIFY(label.clipped);
                // Room is judged by fullRect, which grows between the passes, while clipping uses
                // the visible rect, which stays the same.
                QCOMPARE(label.clipRect, QRectF(element.rect));
                QCOMPARE(label.pen.color(), text);
            }
        }

        // A distance marker: a start line and its label moved in by 5 pixels, highlighted colours.
        element.milestone = marker(QStringLiteral("100 m"), 0);
        element.highlighted = true;
        element.fullRect = QRect(10, 10, 200, 20);
        RecordingPaintDevice device;
        QPainter painter(&device);
        drawMilestoneElements(&painter, {element}, m_font, box, hiBox, text, hiText);
        painter.end();
        QCOMPARE(device.ops(PaintOp::Rect).size(), 0);
        QCOMPARE(device.ops(PaintOp::Line).size(), 1);
        // QRect counts its last pixel as inside, so bottomLeft lies at y 10 + 20 - 1 = 29, and the
        // line ends there.
        QCOMPARE(device.ops(PaintOp::Line).first().line, QLineF(element.rect.topLeft(), element.rect.bottomLeft()));
        QCOMPARE(device.ops(PaintOp::Line).first().pen.color(), hiBox);
        const PaintOp label = device.ops(PaintOp::Text).first();
        QCOMPARE(label.pen.color(), hiText);
        QCOMPARE(label.textPosition.x(), 15.0);
    }
};

// The class with Q_OBJECT is defined in this source file, so the generated moc file has to be
// included after it.
QTEST_MAIN(TestRaceMilestoneLanes)
#include "tst_racemilestonelanes.moc"
