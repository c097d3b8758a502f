/*
 * Reaches an owner object purely by name through Qt's meta-object system, so no owner class has to
 * be known at compile time. The constructor looks up the two conversion methods once and keeps
 * them for later calls, while the property and signals are looked up on each use. Problems found
 * during setup are logged, not thrown, and later calls then fall back to -1, NaN or false.
 */
#include "ownermodelaccess.h"

#include <QDebug>
#include <QMetaObject>
#include <QMetaProperty>

#include <limits>

OwnerModelAccess::OwnerModelAccess(QObject *owner, const char *context) : m_owner(owner), m_context(context)
{
    if (!owner)
        return;
    m_timeToXAxis = findMethod("timeToXAxis", QMetaMethod::Method);
    m_timeToDistance = findMethod("timeToDistance", QMetaMethod::Method);
    if (!m_timeToXAxis.isValid() || !m_timeToDistance.isValid())
        qCritical() << m_context << "the owner" << owner->metaObject()->className()
                    << "offers no invokable timeToXAxis or timeToDistance";
    if (owner->metaObject()->indexOfProperty("xAxisMode") < 0)
        qCritical() << m_context << "the owner" << owner->metaObject()->className() << "has no property xAxisMode";
}

// Needs a non-null owner, which callers check first. Only the name is compared, and inherited
// methods have the lower indexes, so among overloads the base class's first one wins.
QMetaMethod OwnerModelAccess::findMethod(const char *name, QMetaMethod::MethodType type) const
{
    const QMetaObject *meta = m_owner->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == type && method.name() == name)
            return method;
    }
    // Slots count as invokable methods too.
    if (type == QMetaMethod::Method)
        return findMethod(name, QMetaMethod::Slot);
    return {};
}

int OwnerModelAccess::xAxisMode() const
{
    if (!m_owner)
        return -1;
    bool ok = false;
    const int mode = m_owner->property("xAxisMode").toInt(&ok);
    // A missing property gives an invalid QVariant, whose toInt clears ok, so the result is -1 and
    // not a misleading 0.
    return ok ? mode : -1;
}

double OwnerModelAccess::invokeConversion(const QMetaMethod &method, double time) const
{
    // Stays NaN if the call does not take place; test with std::isnan, as NaN never equals itself.
    double result = std::numeric_limits<double>::quiet_NaN();
    // A return value requires a direct call, so the owner's method runs in the caller's thread.
    if (m_owner && method.isValid())
        method.invoke(m_owner.data(), Qt::DirectConnection, Q_RETURN_ARG(double, result), Q_ARG(double, time));
    return result;
}

double OwnerModelAccess::timeToXAxis(double time) const
{
    return invokeConversion(m_timeToXAxis, time);
}

double OwnerModelAccess::timeToDistance(double time) const
{
    return invokeConversion(m_timeToDistance, time);
}

bool OwnerModelAccess::connectSignal(const char *signalName, QObject *receiver, const char *slotSignature) const
{
    if (!m_owner)
        return false;
    const QMetaMethod signal = findMethod(signalName, QMetaMethod::Signal);
    // indexOfSlot expects normalized text: "f( const QString & )" becomes "f(QString)". Pass the
    // plain signature, without the SLOT() macro, and a non-null receiver.
    const int slotIndex = receiver->metaObject()->indexOfSlot(
        QMetaObject::normalizedSignature(slotSignature).constData());
    if (!signal.isValid() || slotIndex < 0) {
        qCritical() << m_context << "the owner" << m_owner->metaObject()->className() << "has no signal" << signalName;
        return false;
    }
    // Matching so far was by name only; connect is what checks that the arguments are compatible.
    if (!QObject::connect(m_owner.data(), signal, receiver, receiver->metaObject()->method(slotIndex))) {
        qCritical() << m_context << "the owner's signal" << signal.methodSignature() << "does not fit" << slotSignature;
        return false;
    }
    return true;
}
