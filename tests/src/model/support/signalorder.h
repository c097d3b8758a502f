#pragma once

#include <QByteArrayList>
#include <QMetaMethod>
#include <QObject>

// Every signal of an object, by name, in the order emitted, except those named in `leftOut`;
// arguments are read through QSignalSpy.
class SignalOrder : public QObject
{
    Q_OBJECT

public:
    SignalOrder(QObject *object, const QByteArrayList &leftOut)
    {
        const QMetaMethod record = metaObject()->method(metaObject()->indexOfSlot("record()"));
        const QMetaObject *meta = object->metaObject();
        for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
            const QMetaMethod signal = meta->method(i);
            if (signal.methodType() == QMetaMethod::Signal && !leftOut.contains(signal.name()))
                connect(object, signal, this, record);
        }
    }

    QByteArrayList names;
    int count(const QByteArray &name) const { return int(names.count(name)); }
    int indexOf(const QByteArray &name) const { return int(names.indexOf(name)); }
    void clear() { names.clear(); }

public slots:
    void record() { names.append(sender()->metaObject()->method(senderSignalIndex()).name()); }
};
