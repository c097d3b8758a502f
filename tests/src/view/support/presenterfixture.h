#pragma once

// A log data presenter filled by hand for the plot tests: the reports the open logs model would
// send are handed to its slots directly, with no model and no worker thread, and its timers run
// on a clock the test moves.
//
//     PresenterFixture f;
//     f.coordinates(0, 100, 50);                       // window 0..100, cursor at 50
//     f.showLaps({lapA, lapB});                        // section 0 shows lapA, section 1 lapB
//     f.lapBars(lapA, {{speed, bars(...)}});           // normal-fidelity bars of lapA

#include "analysistypes.h"
#include "logbar.h"
#include "logsdatapresenter.h"
#include "manualtime.h"
#include "xaxismode.h"

#include <QMetaObject>
#include <QPointF>

#include <chrono>
#include <initializer_list>
#include <memory>

class PresenterFixture
{
public:
    // `model` stands in for the open logs model (null: none, the presenter's calls go nowhere).
    explicit PresenterFixture(QObject *model = nullptr)
        : presenter(std::make_unique<LogsDataPresenter>(nullptr, model, clock,
                                                        [this] { return std::make_unique<ManualTimer>(&clock); }))
    {
        registerAnalysisTypes();
        registerLogBarTypes();
        LogsDataPresenter::registerTypes();
    }

    // Runs out every timer the presenter started (bars folding, viewport announcements).
    void settle() { clock.advance(std::chrono::seconds(1)); }

    // The visible window, the cursor, the x scale and title, as a change of coordinates reports them.
    void coordinates(double left, double right, double cursor, double xScale = 1,
                     const QString &xTitle = QStringLiteral("Time (s)"))
    {
        QMetaObject::invokeMethod(presenter.get(), "onCoordinateSystemChanged", Qt::DirectConnection,
                                  Q_ARG(LogXValue, left), Q_ARG(LogXValue, right), Q_ARG(LogXValue, left),
                                  Q_ARG(LogXValue, right), Q_ARG(QList<LogXValue>, QList<LogXValue>{cursor}),
                                  Q_ARG(double, xScale), Q_ARG(QString, xTitle), Q_ARG(XAxis::XAxisMode, XAxis::Time),
                                  Q_ARG(LogXValue, 0.0));
        settle();
    }

    // Section i shows laps[i].
    void showLaps(const QList<LapIdentifier> &laps)
    {
        LapIDToInt markers;
        for (int i = 0; i < laps.size(); ++i)
            markers.insert(laps.at(i), i);
        QMetaObject::invokeMethod(presenter.get(), "onFileSummariesChanged", Qt::DirectConnection,
                                  Q_ARG(QList<LogFileSummary>, {}), Q_ARG(LapIDToInt, markers),
                                  Q_ARG(QSet<LapIdentifier>, {}));
    }

    void lapBars(const LapIdentifier &lap, const ChannelIDToSharedBars &bars)
    {
        const double nan = AnalysisTypes::kNaN;
        QMetaObject::invokeMethod(presenter.get(), "updateLapsBars", Qt::DirectConnection, Q_ARG(LapIdentifier, lap),
                                  Q_ARG(ChannelIDToSharedBars, bars), Q_ARG(ChannelIDToSharedBars, bars),
                                  Q_ARG(LogXValue, nan), Q_ARG(LogXValue, nan), Q_ARG(LogXValue, nan),
                                  Q_ARG(LogXValue, nan), Q_ARG(QList<LogXValue>, {}), Q_ARG(bool, true));
        settle();
    }

    void previews(const ChannelIDToLapIDBars &previews)
    {
        QMetaObject::invokeMethod(presenter.get(), "previewsUpdated", Qt::DirectConnection,
                                  Q_ARG(ChannelIDToLapIDBars, previews));
    }

    void properties(const ChannelIdToProperties &properties)
    {
        QMetaObject::invokeMethod(presenter.get(), "onChannelPropertiesChanged", Qt::DirectConnection,
                                  Q_ARG(ChannelIdToProperties, properties));
    }

    void milestones(const QList<SectorGroup> &groups, const QList<RaceMilestoneInformation> &milestones)
    {
        QMetaObject::invokeMethod(presenter.get(), "onSectorGroupsChanged", Qt::DirectConnection,
                                  Q_ARG(QList<SectorGroup>, groups));
        QMetaObject::invokeMethod(presenter.get(), "onRaceMilestonesChanged", Qt::DirectConnection,
                                  Q_ARG(QList<RaceMilestoneInformation>, milestones));
    }

    ManualClock clock;
    std::unique_ptr<LogsDataPresenter> presenter;
};

// A shared list of bars, each holding the given (x, value) points.
inline SharedBars sharedBars(std::initializer_list<std::initializer_list<QPointF>> bars)
{
    auto list = std::make_shared<Bars>();
    for (const auto &points : bars) {
        LogBar bar;
        for (const QPointF &p : points)
            bar.addPoint(p);
        list->append(bar);
    }
    return list;
}

inline ChannelProperties channelRecord(const QString &name, const QString &units, const QColor &color = QColor(),
                                       double displayMin = 0, double displayMax = 0, bool interpolate = true)
{
    ChannelProperties record;
    record.name = name;
    record.units = units;
    record.color = color;
    record.displayMin = displayMin;
    record.displayMax = displayMax;
    record.interpolate = interpolate;
    return record;
}

// A sector group of the given sector names, the one group of a track's sectors.
inline SectorGroup sectorGroup(std::initializer_list<const char *> names)
{
    SectorGroup g;
    g.groupType = SectorGroupType::sectors;
    g.groupID = 0;
    for (const char *name : names) {
        TrackSector s;
        s.name = QString::fromLatin1(name);
        g.sectors.append(s);
    }
    return g;
}

// A milestone of the type in lap 1 spanning startX..endX: a lap start on the track's ends, any
// other the first of the sector group.
inline RaceMilestoneInformation raceMilestone(int type, double startX, double endX)
{
    RaceMilestoneInformation m;
    m.type = type;
    m.lapType = MilestoneLapType::normal;
    m.groupType = type == MilestoneType::lapStart ? SectorGroupType::trackExtremeties : SectorGroupType::sectors;
    m.groupID = 0;
    m.groupIndex = 0;
    m.lapIndex = 1;
    m.startX = startX;
    m.endX = endX;
    m.startTime = m.startDistance = startX;
    m.endTime = m.endDistance = endX;
    m.duration = endX - startX;
    return m;
}

// The start of sector `index` of that group in lap 1, spanning startX..endX.
inline RaceMilestoneInformation sectorMilestone(int index, double startX, double endX)
{
    RaceMilestoneInformation m = raceMilestone(MilestoneType::sectorStart, startX, endX);
    m.groupIndex = index;
    return m;
}
