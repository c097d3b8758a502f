#include "sceneframes.h"

#include <QQuickItem>
#include <QQuickWindow>

SceneFrames::SceneFrames(QObject *parent) : QObject(parent) {}

SceneFrames::~SceneFrames()
{
    QObject::disconnect(m_frameConnection);
}

bool SceneFrames::set_item(QQuickItem *item)
{
    if (m_item == item)
        return false;
    for (const QMetaObject::Connection &connection : std::as_const(m_itemConnections))
        QObject::disconnect(connection);
    m_itemConnections.clear();
    m_item = item;
    if (m_item) {
        m_itemConnections.append(connect(m_item, &QQuickItem::windowChanged, this, &SceneFrames::attachWindow));
        m_itemConnections.append(connect(m_item, &QQuickItem::parentChanged, this, &SceneFrames::followParent));
    }
    if (m_complete) {
        attachWindow();
        followParent();
    }
    emit itemChanged();
    return true;
}

void SceneFrames::componentComplete()
{
    m_complete = true;
    attachWindow();
    followParent();
}

void SceneFrames::requestFrame()
{
    m_framePending = true;
    if (m_window)
        m_window->update();
}

void SceneFrames::attachWindow()
{
    QQuickWindow *window = m_item ? m_item->window() : nullptr;
    if (window == m_window)
        return;
    QObject::disconnect(m_frameConnection);
    m_window = window;
    if (m_window) {
        // Direct: the slot must run inside the frame, before the scene graph syncs.
        m_frameConnection = connect(m_window, &QQuickWindow::afterAnimating, this, &SceneFrames::beginFrame,
                                    Qt::DirectConnection);
        requestFrame();
    }
}

void SceneFrames::followParent()
{
    static const int kParentConnections = 2;
    while (m_itemConnections.size() > kParentConnections)
        QObject::disconnect(m_itemConnections.takeLast());
    QQuickItem *parent = m_item ? m_item->parentItem() : nullptr;
    if (!parent)
        return;
    const auto resized = [this] {
        if (!m_window && m_item && m_item->parentItem())
            m_item->setSize(m_item->parentItem()->size());
        else
            requestFrame();
    };
    m_itemConnections.append(connect(parent, &QQuickItem::widthChanged, this, resized));
    m_itemConnections.append(connect(parent, &QQuickItem::heightChanged, this, resized));
    resized();
}

void SceneFrames::beginFrame()
{
    if (!m_item)
        return;
    if (QQuickItem *parent = m_item->parentItem(); parent && m_item->size() != parent->size())
        m_item->setSize(parent->size());
    if (m_framePending) {
        m_framePending = false;
        m_item->update();
    }
}
