#pragma once

// A log data presenter filled by hand, as the open logs model's reports would fill it: no model
// behind it, its timers on a clock the test drives, its reports delivered by calling the slots
// they arrive at.
//
//     FilledPresenter data;
//     data.showLaps({{lapA, 0}, {lapB, 1}});
//     data.setBars(lapA, {{speed, bars}}, {{speed, fullBars}});
//     data.setWindow(0, 100, {42});

#include "logsdatapresenter.h"
#include "manualtime.h"

#include <memory>

class FilledPresenter
{
public:
    FilledPresenter()
        : presenter(nullptr, nullptr, clock, [this] { return std::make_unique<ManualTimer>(&clock); })
    {
        report("onLogOpenChanged", Q_ARG(bool, true));
    }

    void showLaps(const LapIDToInt &markers)
    {
        report("onFileSummariesChanged", Q_ARG(QList<LogFileSummary>, {}), Q_ARG(LapIDToInt, markers),
               Q_ARG(QSet<LapIdentifier>, {}));
    }
    void setReference(const LapIdentifier &lap)
    {
        report("onReferenceLapChanged", Q_ARG(FileIdentifier, lap), Q_ARG(LapIdentifier, lap));
    }
    void setProperties(const ChannelIdToProperties &properties)
    {
        report("onChannelPropertiesChanged", Q_ARG(ChannelIdToProperties, properties));
    }
    void setWindow(double left, double right, const QList<LogXValue> &cursors = {})
    {
        report("onLogLoaded", Q_ARG(LogXValue, left), Q_ARG(LogXValue, right), Q_ARG(LogXValue, left),
               Q_ARG(LogXValue, right), Q_ARG(QList<LogXValue>, cursors), Q_ARG(LogXValue, left),
               Q_ARG(LogXValue, right));
        settle();
    }
    // Full-fidelity bars are stored as they come; normal-fidelity bars for every lap given.
    void setBars(const LapIdentifier &lap, const ChannelIDToBars &normal, const ChannelIDToBars &full)
    {
        const LogXValue none = LogBar::kNaN;
        report("updateLapsBars", Q_ARG(LapIdentifier, lap), Q_ARG(ChannelIDToSharedBars, shared(normal)),
               Q_ARG(ChannelIDToSharedBars, shared(full)), Q_ARG(LogXValue, none), Q_ARG(LogXValue, none),
               Q_ARG(LogXValue, none), Q_ARG(LogXValue, none), Q_ARG(QList<LogXValue>, {}), Q_ARG(bool, true));
        settle();
    }
    void settle() { clock.advance(std::chrono::milliseconds(0)); }

    static ChannelIDToSharedBars shared(const ChannelIDToBars &bars)
    {
        ChannelIDToSharedBars out;
        for (auto it = bars.cbegin(); it != bars.cend(); ++it)
            out.insert(it.key(), std::make_shared<QList<LogBar>>(it.value()));
        return out;
    }

    // The reports arrive at the presenter's private slots, as the model's queued signals reach them.
    void report(const char *slot, QGenericArgument a0, QGenericArgument a1 = {}, QGenericArgument a2 = {},
                QGenericArgument a3 = {}, QGenericArgument a4 = {}, QGenericArgument a5 = {},
                QGenericArgument a6 = {}, QGenericArgument a7 = {}, QGenericArgument a8 = {})
    {
        const bool called =
            QMetaObject::invokeMethod(&presenter, slot, Qt::DirectConnection, a0, a1, a2, a3, a4, a5, a6, a7, a8);
        Q_ASSERT_X(called, slot, "the presenter has no such report slot");
        Q_UNUSED(called);
    }

    ManualClock clock;
    LogsDataPresenter presenter;
};
