#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

class QKeyEvent;

// What the data view's key handling acts on: the name-to-code map of the keyboard shortcuts model
// and the window's presenters, reached by the names of their slots and properties. A presenter
// that is absent, or lacks the slot, makes its keys do nothing.
class KeyboardTargets : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantMap shortcuts READ shortcuts WRITE set_shortcuts NOTIFY shortcutsChanged)
    Q_PROPERTY(
        QObject *logsDataPresenter READ logsDataPresenter WRITE set_logsDataPresenter NOTIFY logsDataPresenterChanged)
    Q_PROPERTY(QObject *logsSummaryPresenter READ logsSummaryPresenter WRITE set_logsSummaryPresenter NOTIFY
                   logsSummaryPresenterChanged)
    Q_PROPERTY(QObject *layoutPresenter READ layoutPresenter WRITE set_layoutPresenter NOTIFY layoutPresenterChanged)
    Q_PROPERTY(QObject *workspacePresenter READ workspacePresenter WRITE set_workspacePresenter NOTIFY
                   workspacePresenterChanged)
    Q_PROPERTY(
        QObject *settingsPresenter READ settingsPresenter WRITE set_settingsPresenter NOTIFY settingsPresenterChanged)

public:
    // A key press as the handlers see it.
    struct Press
    {
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        bool autoRepeat = false;
    };

    explicit KeyboardTargets(QObject *parent = nullptr);

    QVariantMap shortcuts() const { return m_shortcuts; }
    QObject *logsDataPresenter() const { return m_logsData; }
    QObject *logsSummaryPresenter() const { return m_logsSummary; }
    QObject *layoutPresenter() const { return m_layout; }
    QObject *workspacePresenter() const { return m_workspace; }
    QObject *settingsPresenter() const { return m_settings; }

    bool set_shortcuts(const QVariantMap &shortcuts);
    bool set_logsDataPresenter(QObject *presenter);
    bool set_logsSummaryPresenter(QObject *presenter);
    bool set_layoutPresenter(QObject *presenter);
    bool set_workspacePresenter(QObject *presenter);
    bool set_settingsPresenter(QObject *presenter);

    static Press pressOf(const QKeyEvent &event);
    // A QML key event (properties key, modifiers, isAutoRepeat).
    static Press pressOf(const QObject *event);

    // Calls a slot or invokable by name with the arguments converted to its parameter types;
    // false when the target or a fitting method is absent.
    static bool invokeNamed(QObject *target, const char *method, const QVariantList &arguments = {});

signals:
    void shortcutsChanged();
    void logsDataPresenterChanged();
    void logsSummaryPresenterChanged();
    void layoutPresenterChanged();
    void workspacePresenterChanged();
    void settingsPresenterChanged();

protected:
    // The code of a named shortcut, or -1 when the map has no such name.
    int shortcutCode(const char *name) const;
    // A property of a presenter as a number; 0 when the presenter or property is absent.
    static double numberOf(QObject *target, const char *property);

private:
    QVariantMap m_shortcuts;
    QPointer<QObject> m_logsData;
    QPointer<QObject> m_logsSummary;
    QPointer<QObject> m_layout;
    QPointer<QObject> m_workspace;
    QPointer<QObject> m_settings;
};
