/*
 * Stores the shortcut map and the presenters, and gives key handlers loosely typed access to them
 * through Qt's meta-object system. Key events from C++ and from QML are reduced to the same Press,
 * and properties and methods are looked up by name at run time. Failed lookups turn into neutral
 * results (0, -1 or false) instead of errors.
 */
#include "keyboardtargets.h"

#include "propertysetter.h"

#include <QKeyEvent>
#include <QMetaMethod>
#include <QVariant>

#include <array>

KeyboardTargets::KeyboardTargets(QObject *parent) : QObject(parent) { }

bool KeyboardTargets::set_shortcuts(const QVariantMap &shortcuts)
{
    return assignAndNotify(this, m_shortcuts, shortcuts, &KeyboardTargets::shortcutsChanged);
}

bool KeyboardTargets::set_logsDataPresenter(QObject *presenter)
{
    return assignAndNotify(this, m_logsData, presenter, &KeyboardTargets::logsDataPresenterChanged);
}

bool KeyboardTargets::set_logsSummaryPresenter(QObject *presenter)
{
    return assignAndNotify(this, m_logsSummary, presenter, &KeyboardTargets::logsSummaryPresenterChanged);
}

bool KeyboardTargets::set_layoutPresenter(QObject *presenter)
{
    return assignAndNotify(this, m_layout, presenter, &KeyboardTargets::layoutPresenterChanged);
}

bool KeyboardTargets::set_workspacePresenter(QObject *presenter)
{
    return assignAndNotify(this, m_workspace, presenter, &KeyboardTargets::workspacePresenterChanged);
}

bool KeyboardTargets::set_settingsPresenter(QObject *presenter)
{
    return assignAndNotify(this, m_settings, presenter, &KeyboardTargets::settingsPresenterChanged);
}

KeyboardTargets::Press KeyboardTargets::pressOf(const QKeyEvent &event)
{
    return {event.key(), event.modifiers(), event.isAutoRepeat()};
}

KeyboardTargets::Press KeyboardTargets::pressOf(const QObject *event)
{
    // A null event becomes a default Press with key 0 and no modifiers.
    if (!event)
        return {};
    return {event->property("key").toInt(), Qt::KeyboardModifiers(event->property("modifiers").toInt()),
            event->property("isAutoRepeat").toBool()};
}

int KeyboardTargets::shortcutCode(const char *name) const
{
    const auto found = m_shortcuts.constFind(QLatin1String(name));
    if (found == m_shortcuts.cend())
        return -1;
    bool ok = false;
    const int code = found->toInt(&ok);
    // An entry that does not convert to a number counts as missing.
    return ok ? code : -1;
}

double KeyboardTargets::numberOf(QObject *target, const char *property)
{
    return target ? target->property(property).toDouble() : 0.0;
}

bool KeyboardTargets::invokeNamed(QObject *target, const char *method, const QVariantList &arguments)
{
    // Ten is the size of the argument array filled below.
    if (!target || arguments.size() > 10)
        return false;
    const QMetaObject *meta = target->metaObject();
    // Running backwards visits a derived class's methods before those it inherits, so the most
    // derived fitting one is taken.
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod candidate = meta->method(i);
        if (candidate.name() != method || candidate.parameterCount() != arguments.size())
            continue;
        // Each candidate gets a fresh copy, because a conversion that fails partway has already
        // altered some values.
        QVariantList converted = arguments;
        bool fits = true;
        for (int p = 0; p < converted.size() && fits; ++p)
            fits = converted[p].convert(candidate.parameterMetaType(p));
        if (!fits)
            continue;
        // These hold bare pointers into converted, which must therefore outlive the call. The
        // direct connection runs the method before invoke returns.
        std::array<QGenericArgument, 10> args;
        for (int p = 0; p < converted.size(); ++p)
            args[size_t(p)] = QGenericArgument(candidate.parameterMetaType(p).name(), converted[p].constData());
        // The result says whether the call was made; the method's own return value is dropped.
        return candidate.invoke(target, Qt::DirectConnection, args[0], args[1], args[2], args[3], args[4], args[5],
                                args[6], args[7], args[8], args[9]);
    }
    return false;
}
