#pragma once

// Paces a Qt 3D scene item (a Scene3D) to the frames of its window, and lets the window fall
// quiet while the scene does not change.
//
// The item syncs its 3-D frame only in a frame that processed the scene first, at the window's
// afterAnimating; a window grab syncs without that step, so a grab that finds the item changed
// renders a frame the scene never processed and blocks for good. Everything this pacer does to the
// item (a frame asked for, the parent's size) is therefore applied at afterAnimating, never
// between frames.
//
// The item also asks for the next frame after every frame, whatever its render policy. While
// nothing in the scene has changed for a few frames, the pacer clears the item's has-contents
// flag, which makes those requests do nothing and leaves the last drawn picture in the window; a
// change of any node of the scene (every signal of every node present when the scene was set is
// watched), of the item's size or visibility, or a requestFrame() sets it again. The item must
// not process a frame it will not render (its next one would wait for that render for good), so
// in the frame that falls quiet the item is hidden around its own afterAnimating step, which then
// skips the scene (QT3D_SCENE3D_STOP_RENDER_HIDDEN, set here).

#include <QList>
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
    // Whether the scene takes frames, from a change until it has been drawn.
    Q_PROPERTY(bool drawing READ drawing NOTIFY drawingChanged)

public:
    explicit SceneFrames(QObject *parent = nullptr);
    ~SceneFrames() override;

    QQuickItem *item() const { return m_item; }
    bool drawing() const { return m_drawing; }

    void classBegin() override {}
    void componentComplete() override;

    // Frames the scene keeps after a change: Qt 3D takes a few to process and draw one.
    static constexpr int kFramesAfterChange = 10;

signals:
    void itemChanged();
    void drawingChanged();

public slots:
    bool set_item(QQuickItem *item);
    // Frames of the scene from the window's next frame on.
    void requestFrame();

private slots:
    // A new root entity: its nodes are watched in place of the old ones.
    void sceneReplaced();

private:
    void attachWindow();
    void followParent();
    void watchScene();
    void beginFrame();
    void endFrame();
    void set_drawing(bool drawing);

    QPointer<QQuickItem> m_item;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_frameConnection;
    QMetaObject::Connection m_afterItemConnection;
    QList<QMetaObject::Connection> m_itemConnections;
    QList<QMetaObject::Connection> m_parentConnections;
    QList<QMetaObject::Connection> m_sceneConnections;
    bool m_complete = false;
    bool m_drawing = false;
    bool m_hiding = false;
    int m_framesLeft = 0;
};
