#pragma once

// A logs data presenter over the model double, its timers on a clock the test moves by hand.
//
//     PresenterHarness h;
//     h.report([](LogsDataModelDouble *m) { emit m->logOpenChanged(true); });
//     h.presenter->moveCursor(5);
//     h.sent("setNewCursorPosition");        // the values of every such call so far
//
// The presenter's timers are kept in the order it makes them: playback, navigation flush,
// gesture, viewport announcement, cursor flush, cursor announcement.

#include "logsdatamodeldouble.h"
#include "logsdatapresenter.h"
#include "manualtime.h"
#include "settingspresenter.h"

#include <functional>
#include <memory>
#include <vector>

struct PresenterHarness
{
    ManualClock clock;
    WorkerModelDouble worker;
    SettingsPresenter settings;
    std::vector<ManualTimer *> timers;
    std::unique_ptr<LogsDataPresenter> presenter;

    PresenterHarness()
    {
        presenter = std::make_unique<LogsDataPresenter>(&settings, worker.model(), clock, [this] {
            auto timer = std::make_unique<ManualTimer>(&clock);
            timers.push_back(timer.get());
            return timer;
        });
        clearCalls();
    }

    LogsDataModelDouble *model() const { return worker.model(); }

    // Emits a report on the worker thread and lets the presenter take it.
    void report(const std::function<void(LogsDataModelDouble *)> &emitter)
    {
        LogsDataModelDouble *m = model();
        m->emitReport([m, emitter] { emitter(m); });
        LogsDataModelDouble::deliver();
    }

    // Waits until every call queued to the worker so far has been recorded.
    void sync()
    {
        LogsDataModelDouble::deliver();
        model()->sync();
    }

    // Forgets the calls made so far, once they have all arrived.
    void clearCalls()
    {
        sync();
        model()->clearCalls();
    }

    QList<QVariantList> sent(const QByteArray &slot)
    {
        sync();
        QList<QVariantList> values;
        for (const RecordedCall &call : model()->callsNamed(slot))
            values.append(call.values);
        return values;
    }

    // The visible window and the x range, as a first coordinate report gives them.
    void openWindow(double left, double right, XAxis::XAxisMode mode = XAxis::Time)
    {
        report([=](LogsDataModelDouble *m) {
            emit m->coordinateSystemChanged(0, 100, left, right, {}, 1.0, QStringLiteral("x"), mode, 0);
        });
    }
};
