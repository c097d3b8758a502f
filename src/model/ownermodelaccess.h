#pragma once

#include <QMetaMethod>
#include <QObject>
#include <QPointer>

// The per-log analysis model as the track services reach it: by its meta-object, so that they
// do not depend on its class. It offers the property `xAxisMode` and the invokable methods
// `timeToXAxis` and `timeToDistance` (each a double of log time to a double). A piece the owner
// lacks is logged as critical once, when this access is made, and answers "no value".
class OwnerModelAccess
{
public:
    OwnerModelAccess(QObject *owner, const char *context);

    QObject *owner() const { return m_owner; }
    bool isValid() const { return !m_owner.isNull(); }

    // -1 when there is no owner or it has no such property.
    int xAxisMode() const;
    double timeToXAxis(double time) const;
    double timeToDistance(double time) const;

    // Connects the owner's signal called `signalName` (whatever its parameter spelling) to the
    // receiver's slot of the given signature; false, logged as critical, when either is missing
    // or their parameters do not agree.
    bool connectSignal(const char *signalName, QObject *receiver, const char *slotSignature) const;

private:
    QMetaMethod findMethod(const char *name, QMetaMethod::MethodType type) const;
    double invokeConversion(const QMetaMethod &method, double time) const;

    QPointer<QObject> m_owner;
    const char *m_context;
    QMetaMethod m_timeToXAxis;
    QMetaMethod m_timeToDistance;
};
