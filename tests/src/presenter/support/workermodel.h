#pragma once

// The real open logs model with its channel registry and maths evaluator on a worker thread of
// their own, for tests that drive a presenter against it.

#include "logchannelregistry.h"
#include "logsdatamodel.h"
#include "pellarismathsevaluator.h"

#include <QMetaObject>
#include <QThread>

struct WorkerModel
{
    QThread worker;
    LogsDataModel *model = nullptr;

    WorkerModel()
    {
        worker.start();
        auto *registry = new LogChannelRegistry;
        auto *evaluator = new PellarisMathsEvaluator(nullptr, registry);
        registry->moveToThread(&worker);
        evaluator->moveToThread(&worker);
        model = new LogsDataModel(nullptr, registry, evaluator);
        model->moveToThread(&worker);
        QObject::connect(&worker, &QThread::finished, model, &QObject::deleteLater);
        QObject::connect(&worker, &QThread::finished, evaluator, &QObject::deleteLater);
        QObject::connect(&worker, &QThread::finished, registry, &QObject::deleteLater);
    }

    ~WorkerModel() { stop(); }

    bool stop()
    {
        worker.quit();
        return worker.wait(60'000);
    }

    // Returns once the worker has run every call queued to it so far; what it reported meanwhile
    // is posted to this thread already.
    void sync()
    {
        QMetaObject::invokeMethod(
            model, [] {}, Qt::BlockingQueuedConnection);
    }
};
