#include "kaquickview.h"

#include <QKeyEvent>
#include <QPointer>
#include <QQuickItem>

namespace {
constexpr size_t kHistoryCapacity = 2;
}

KaQuickView::KaQuickView(QWindow *parent) : QQuickView(parent)
{
    followVisibility();
}

KaQuickView::KaQuickView(QQmlEngine *engine, QWindow *parent) : QQuickView(engine, parent)
{
    followVisibility();
}

void KaQuickView::followVisibility()
{
    recordVisibility(visibility());
    connect(this, &QWindow::visibilityChanged, this, &KaQuickView::applyVisibilityRule, Qt::DirectConnection);
}

KaQuickView::~KaQuickView()
{
    // The base destructor hides the window; the rule must not run on a half-destroyed object.
    disconnect(this, &QWindow::visibilityChanged, this, &KaQuickView::applyVisibilityRule);
}

namespace {

// Qt's own QML file dialog, which serves where the platform has none, takes a typed file name
// only from its button; Return in the name field accepts it as the platform's dialogs do. The
// dialog is a popup of this window: the name field's items lead up to the popup's own item, whose
// object parent is the dialog.
void acceptTypedFileName(QQuickItem *field)
{
    if (!field || field->objectName() != QLatin1String("fileNameTextField")
        || field->property("text").toString().trimmed().isEmpty())
        return;
    for (QQuickItem *item = field; item; item = item->parentItem()) {
        QObject *owner = item->parent();
        if (owner && owner->inherits("QQuickFileDialogImpl")) {
            // After the field has handed the name to the dialog, which it does on this same key.
            QMetaObject::invokeMethod(owner, "accept", Qt::QueuedConnection);
            return;
        }
    }
}

} // namespace

void KaQuickView::keyPressEvent(QKeyEvent *event)
{
    const QPointer<QQuickItem> focused = activeFocusItem();
    QQuickView::keyPressEvent(event);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        acceptTypedFileName(focused);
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
