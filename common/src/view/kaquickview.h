#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QQuickView>

#include <deque>

// Every top-level application window. Beyond QQuickView it restores a maximised window that the
// system un-minimises as a normal one back to maximised, announces an Escape that nothing in the
// scene took, and mends the keys of Qt's own QML file dialogs.
class KaQuickView : public QQuickView
{
    Q_OBJECT

public:
    explicit KaQuickView(QWindow *parent = nullptr);
    // A view of `engine`'s documents; the engine is not the view's.
    explicit KaQuickView(QQmlEngine *engine, QWindow *parent = nullptr);
    ~KaQuickView() override;

    // The last two visibilities, oldest first.
    const std::deque<QWindow::Visibility> &visibilityHistory() const { return m_visibilityHistory; }

signals:
    void unhandledEscape();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void followVisibility();
    void keepKeysOnUpButton();
    void applyVisibilityRule(QWindow::Visibility visibility);
    void recordVisibility(QWindow::Visibility visibility);

    std::deque<QWindow::Visibility> m_visibilityHistory;
    // A file dialog's Up button that has climbed by keys and keeps them until another key or a
    // mouse press.
    QPointer<QQuickItem> m_upButton;
};
