/*
 * Steers a scene item from its window's afterAnimating signal. A change ends in requestFrame(),
 * which refills a countdown and wakes the window; beginFrame() spends one count per frame and,
 * once none is left, switches the item's content flag off. attachWindow(), followParent() and
 * watchScene() each renew the connections to one thing that can be swapped: the window, the parent
 * item or the root entity. Until componentComplete() has run, set_item() makes only the
 * connections to the item itself.
 */
#include "sceneframes.h"

#include "propertysetter.h"

#include <Qt3DCore/QNode>

#include <QMetaMethod>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

// Clears the list as well, so calling it again does nothing.
void disconnectAll(QList<QMetaObject::Connection> &connections)
{
    for (const QMetaObject::Connection &connection : std::as_const(connections))
        QObject::disconnect(connection);
    connections.clear();
}

} // namespace

SceneFrames::SceneFrames(QObject *parent) : QObject(parent)
{
    // Read by the scene item once, at its first frame.
    if (qEnvironmentVariableIsEmpty("QT3D_SCENE3D_STOP_RENDER_HIDDEN"))
        qputenv("QT3D_SCENE3D_STOP_RENDER_HIDDEN", "1");
}

SceneFrames::~SceneFrames()
{
    QObject::disconnect(m_frameConnection);
    QObject::disconnect(m_afterItemConnection);
    disconnectAll(m_itemConnections);
    disconnectAll(m_parentConnections);
    disconnectAll(m_sceneConnections);
}

bool SceneFrames::set_item(QQuickItem *item)
{
    if (m_item == item)
        return false;
    // The old item's signals must be cut before the new item is stored, or they would go on
    // steering this object.
    disconnectAll(m_itemConnections);
    m_item = item;
    if (m_item) {
        m_itemConnections.append(connect(m_item, &QQuickItem::windowChanged, this, &SceneFrames::attachWindow));
        m_itemConnections.append(connect(m_item, &QQuickItem::parentChanged, this, &SceneFrames::followParent));
        // The pacer's own hiding and showing must not count as a change: it would refill the
        // countdown and the scene would not fall quiet.
        m_itemConnections.append(connect(m_item, &QQuickItem::visibleChanged, this, [this] {
            if (!m_hiding)
                requestFrame();
        }));
        // The item is known here only as a QQuickItem, so the property is looked up by name. An
        // item without it is still paced.
        if (const int entity = m_item->metaObject()->indexOfProperty("entity"); entity >= 0) {
            const QMetaProperty property = m_item->metaObject()->property(entity);
            if (property.hasNotifySignal())
                m_itemConnections.append(connect(m_item, property.notifySignal(), this,
                                                 metaObject()->method(metaObject()->indexOfSlot("sceneReplaced()"))));
        }
    }
    // componentComplete() does these steps for an item set earlier; one that is set later needs
    // them here.
    if (m_complete) {
        attachWindow();
        followParent();
        watchScene();
    }
    emit itemChanged();
    return true;
}

void SceneFrames::componentComplete()
{
    m_complete = true;
    attachWindow();
    followParent();
    watchScene();
}

void SceneFrames::sceneReplaced()
{
    watchScene();
    requestFrame();
}

void SceneFrames::requestFrame()
{
    // Refilled, not added to: with 3 frames left the count goes back to 10, so a burst of changes
    // costs no more than one.
    m_framesLeft = kFramesAfterChange;
    // Qt ignores update() on an item without this flag, so it must be set before beginFrame() asks
    // the item to update.
    if (m_item)
        m_item->setFlag(QQuickItem::ItemHasContents, true);
    set_drawing(m_item != nullptr);
    if (m_window)
        m_window->update();
}

void SceneFrames::attachWindow()
{
    QQuickWindow *window = m_item ? m_item->window() : nullptr;
    // Also returns when the item has no window and had none before.
    if (window == m_window)
        return;
    QObject::disconnect(m_frameConnection);
    QObject::disconnect(m_afterItemConnection);
    m_window = window;
    if (m_window) {
        // Direct, and made before the item's own: the slot runs inside the frame, before the item
        // asks for the next one and before the scene graph syncs.
        m_frameConnection = connect(m_window, &QQuickWindow::afterAnimating, this, &SceneFrames::beginFrame,
                                    Qt::DirectConnection);
    }
    requestFrame();
}

void SceneFrames::followParent()
{
    disconnectAll(m_parentConnections);
    QQuickItem *parent = m_item ? m_item->parentItem() : nullptr;
    if (!parent)
        return;
    // Outside a window there are no frames to disturb, so the size is applied at once. Inside one,
    // only a frame is asked for, and beginFrame() applies the size.
    const auto resized = [this] {
        if (!m_window && m_item && m_item->parentItem())
            m_item->setSize(m_item->parentItem()->size());
        else
            requestFrame();
    };
    m_parentConnections.append(connect(parent, &QQuickItem::widthChanged, this, resized));
    m_parentConnections.append(connect(parent, &QQuickItem::heightChanged, this, resized));
    // The signals report later changes only, so the present size is taken over here.
    resized();
}

void SceneFrames::watchScene()
{
    disconnectAll(m_sceneConnections);
    auto *entity = m_item ? qvariant_cast<QObject *>(m_item->property("entity")) : nullptr;
    if (!entity)
        return;
    // findChildren() searches the whole tree below the entity but leaves out the entity itself,
    // which is why it is added separately.
    QList<Qt3DCore::QNode *> nodes = entity->findChildren<Qt3DCore::QNode *>();
    if (auto *root = qobject_cast<Qt3DCore::QNode *>(entity))
        nodes.prepend(root);
    // Found by its text, so requestFrame() has to remain a slot without parameters. Having none,
    // it can be connected to signals with any parameters.
    const QMetaMethod changed = metaObject()->method(metaObject()->indexOfSlot("requestFrame()"));
    // Methods are numbered from the base class up, so starting here skips those of QObject, such
    // as destroyed() and deleteLater(), and keeps those of the node classes.
    const int firstOwn = QObject::staticMetaObject.methodCount();
    for (Qt3DCore::QNode *node : std::as_const(nodes)) {
        const QMetaObject *type = node->metaObject();
        for (int i = firstOwn; i < type->methodCount(); ++i) {
            const QMetaMethod signal = type->method(i);
            // nodeDestroyed is left out, so taking a node down does not ask for frames by itself.
            if (signal.methodType() == QMetaMethod::Signal && signal.name() != "nodeDestroyed")
                m_sceneConnections.append(connect(node, signal, this, changed));
        }
    }
}

void SceneFrames::beginFrame()
{
    if (!m_item)
        return;
    // Shows the item again if the hiding of an earlier frame is still in force, before anything
    // below looks at its state.
    endFrame();
    if (QQuickItem *parent = m_item->parentItem(); parent && m_item->size() != parent->size()) {
        // Comes before the resize, so that the content flag is set and the count is full when the
        // size changes, and this same frame draws it.
        requestFrame();
        m_item->setSize(parent->size());
    }
    // One request gives ten drawn frames, counting 10 down to 0; the eleventh call takes the quiet
    // path below.
    if (m_framesLeft > 0) {
        --m_framesLeft;
        m_item->update();
        // Made again in every drawn frame, so that it stays behind the item's own connection,
        // which the item makes in its first sync in a window.
        QObject::disconnect(m_afterItemConnection);
        m_afterItemConnection = connect(m_window, &QQuickWindow::afterAnimating, this, &SceneFrames::endFrame,
                                        Qt::DirectConnection);
        return;
    }
    if (!m_drawing)
        return;
    // Between the last sync and the item's next request nothing has marked the item changed, so
    // clearing the flag keeps its node and picture; the item's requests then do nothing.
    m_item->setFlag(QQuickItem::ItemHasContents, false);
    // An item that is already hidden is left alone, so endFrame() does not show it against its
    // owner's wish. m_hiding is set first because setVisible() emits visibleChanged at once.
    if (m_item->isVisible()) {
        m_hiding = true;
        m_item->setVisible(false);
    }
    set_drawing(false);
}

void SceneFrames::endFrame()
{
    if (!m_hiding)
        return;
    // m_hiding is still true during this call, so the visibility handler ignores it.
    if (m_item)
        m_item->setVisible(true);
    m_hiding = false;
}

void SceneFrames::set_drawing(bool drawing)
{
    assignAndNotify(this, m_drawing, drawing, &SceneFrames::drawingChanged);
}
