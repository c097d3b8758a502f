#pragma once

#include <QMetaObject>
#include <QObject>
#include <QSemaphore>
#include <QThread>

// Returns when `thread` has run everything posted to it before: a context object moved there runs
// one last call that deletes it and lets the caller go on.
inline void syncWith(QThread *thread)
{
    QSemaphore done;
    auto *context = new QObject;
    context->moveToThread(thread);
    QMetaObject::invokeMethod(context, [context, &done] {
        delete context;
        done.release();
    });
    done.acquire();
}
