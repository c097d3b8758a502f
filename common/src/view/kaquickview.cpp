#include "kaquickview.h"

#include <QKeyEvent>

namespace {
constexpr size_t kHistoryCapacity = 2;
}

KaQuickView::KaQuickView(QWindow *parent) : QQuickView(parent)
{
    recordVisibility(visibility());
    connect(this, &QWindow::visibilityChanged, this, &KaQuickView::applyVisibilityRule, Qt::DirectConnection);
}

KaQuickView::~KaQuickView() = default;

void KaQuickView::keyPressEvent(QKeyEvent *event)
{
    QQuickView::keyPressEvent(event);
    if (!event->isAccepted() && event->key() == Qt::Key_Escape) {
        emit unhandledEscape();
        event->accept();
    }
}

void KaQuickView::recordVisibility(QWindow::Visibility visibility)
{
    m_visibilityHistory.push_back(visibility);
    while (m_visibilityHistory.size() > kHistoryCapacity)
        m_visibilityHistory.pop_front();
}

void KaQuickView::applyVisibilityRule(QWindow::Visibility visibility)
{
    const bool restoredFromMaximisedMinimise = visibility == QWindow::Windowed && m_visibilityHistory.size() == 2
        && m_visibilityHistory.back() == QWindow::Minimized && m_visibilityHistory.front() == QWindow::Maximized;
    recordVisibility(this->visibility());
    if (restoredFromMaximisedMinimise)
        setVisibility(QWindow::Maximized);
}
