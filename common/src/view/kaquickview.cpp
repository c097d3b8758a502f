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
    connect(this, &QQuickWindow::activeFocusItemChanged, this, &KaQuickView::keepKeysOnUpButton);
}

KaQuickView::~KaQuickView()
{
    // The base destructor hides the window and lets go of the focus; neither the rule nor the
    // Up button's keys must be minded on a half-destroyed object.
    disconnect(this, &QWindow::visibilityChanged, this, &KaQuickView::applyVisibilityRule);
    disconnect(this, &QQuickWindow::activeFocusItemChanged, this, &KaQuickView::keepKeysOnUpButton);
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

// Whether `item` is the Up button of the folder bar of Qt's own QML file or folder dialog.
bool isFolderUpButton(const QQuickItem *item)
{
    for (const QQuickItem *bar = item ? item->parentItem() : nullptr; bar; bar = bar->parentItem())
        if (bar->inherits("QQuickFolderBreadcrumbBar"))
            return bar->property("upButton").value<QQuickItem *>() == item;
    return false;
}

} // namespace

// The dialog gives the keys to its list whenever it shows another folder, also a while after
// the folder changed, once the list has been filled: from the Up button, the next Space would
// then go to the list and not climb. The button that climbed by keys takes them back.
void KaQuickView::keepKeysOnUpButton()
{
    if (!m_upButton || activeFocusItem() == m_upButton)
        return;
    // Once the focus change in hand has finished.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_upButton && m_upButton->isVisible() && m_upButton->isEnabled())
                m_upButton->forceActiveFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

void KaQuickView::keyReleaseEvent(QKeyEvent *event)
{
    QQuickItem *focused = activeFocusItem();
    const bool climbing = event->key() == Qt::Key_Space && !event->isAutoRepeat() && isFolderUpButton(focused);
    QQuickView::keyReleaseEvent(event);
    if (climbing) {
        m_upButton = focused;
        keepKeysOnUpButton();
    }
}

void KaQuickView::mousePressEvent(QMouseEvent *event)
{
    m_upButton = nullptr;
    QQuickView::mousePressEvent(event);
}

void KaQuickView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Space)
        m_upButton = nullptr;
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
