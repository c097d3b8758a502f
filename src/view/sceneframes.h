#pragma once

// Paces a Qt 3D scene item (a Scene3D) to the frames of its window. The item syncs its 3-D frame
// only in a frame that processed the scene first, at the window's afterAnimating; a window grab
// syncs without that step, so a grab that finds the item changed renders a frame the scene never
// processed and blocks for good. Everything that changes the item (a new frame asked for, a new
// size from the parent) is therefore applied at afterAnimating, never between frames.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>

class QQuickItem;
class QQuickWindow;

class SceneFrames : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    // The scene item; it takes its parent item's size.
    Q_PROPERTY(QQuickItem *item READ item WRITE set_item NOTIFY itemChanged)

public:
    explicit SceneFrames(QObject *parent = nullptr);
    ~SceneFrames() override;

    QQuickItem *item() const { return m_item; }

    void classBegin() override {}
    void componentComplete() override;

    // A frame of the scene in the window's next frame.
    Q_INVOKABLE void requestFrame();

signals:
    void itemChanged();

public slots:
    bool set_item(QQuickItem *item);

private:
    void attachWindow();
    void followParent();
    void beginFrame();

    QPointer<QQuickItem> m_item;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_frameConnection;
    QList<QMetaObject::Connection> m_itemConnections;
    bool m_complete = false;
    bool m_framePending = false;
};
