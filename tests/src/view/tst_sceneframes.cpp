// The pacer of a 3-D scene item, driven by hand: each frame is the window's afterAnimating,
// emitted by the test, so no frame is ever drawn and nothing waits. A slot connected after the
// pacer's stands for the scene item's own step in the frame and records what it sees.

#include "sceneframes.h"

#include <Qt3DCore/QEntity>
#include <Qt3DCore/QTransform>

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// A scene item: content of its own and a root entity, as the 3-D scene item has.
class SceneItem : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QObject *entity READ entity CONSTANT)

public:
    explicit SceneItem(QQuickItem *parent = nullptr) : QQuickItem(parent)
    {
        setFlag(ItemHasContents, true);
        m_transform = new Qt3DCore::QTransform(&m_entity);
        m_entity.addComponent(m_transform);
    }
    QObject *entity() { return &m_entity; }
    Qt3DCore::QTransform *transform() const { return m_transform; }

private:
    Qt3DCore::QEntity m_entity;
    Qt3DCore::QTransform *m_transform = nullptr;
};

class TestSceneFrames : public QObject
{
    Q_OBJECT

    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQuickItem> m_parent;
    SceneItem *m_item = nullptr;
    std::unique_ptr<SceneFrames> m_frames;
    // What the item's own step saw in each frame: whether it was visible.
    QList<bool> m_seenVisible;

    bool hasContents() const { return m_item->flags().testFlag(QQuickItem::ItemHasContents); }
    void frame() { emit m_window->afterAnimating(); }
    void framesUntilQuiet()
    {
        for (int i = 0; i <= SceneFrames::kFramesAfterChange; ++i)
            frame();
    }

private slots:
    void init()
    {
        m_window = std::make_unique<QQuickWindow>();
        m_parent = std::make_unique<QQuickItem>();
        m_parent->setSize({300, 200});
        m_item = new SceneItem(m_parent.get());
        m_frames = std::make_unique<SceneFrames>();
        m_frames->classBegin();
        m_frames->set_item(m_item);
        m_frames->componentComplete();
        m_parent->setParentItem(m_window->contentItem());
        m_seenVisible.clear();
        connect(m_window.get(), &QQuickWindow::afterAnimating, this,
                [this] { m_seenVisible.append(m_item->isVisible()); }, Qt::DirectConnection);
        // The item's own step connects in the item's first frame; the pacer's second connection
        // follows it from the next frame on.
        frame();
    }
    void cleanup()
    {
        m_frames.reset();
        m_parent.reset();
        m_window.reset();
    }

    void takesParentSizeInsideFrames()
    {
        QCOMPARE(m_item->size(), QSizeF(300, 200));
        m_parent->setWidth(250);
        // Not between frames: a grab then would find the item changed.
        QCOMPARE(m_item->width(), 300.0);
        frame();
        QCOMPARE(m_item->width(), 250.0);
    }

    void fallsQuietAfterFrames()
    {
        QVERIFY(m_frames->drawing());
        QSignalSpy drawing(m_frames.get(), &SceneFrames::drawingChanged);
        for (int i = 1; i < SceneFrames::kFramesAfterChange; ++i)
            frame();
        QVERIFY(hasContents());
        QCOMPARE(drawing.count(), 0);
        m_seenVisible.clear();
        frame();
        QVERIFY(!m_frames->drawing());
        QCOMPARE(drawing.count(), 1);
        QVERIFY(!hasContents());
        // Hidden only for the item's own step in the frame that fell quiet, shown again after it.
        QCOMPARE(m_seenVisible, QList<bool>{false});
        QVERIFY(m_item->isVisible());
        frame();
        QCOMPARE(m_seenVisible, (QList<bool>{false, true}));
        QVERIFY(!m_frames->drawing());
    }

    void wakes_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a node of the scene") << "node";
        QTest::newRow("the parent's size") << "size";
        QTest::newRow("shown again") << "shown";
        QTest::newRow("asked") << "asked";
    }
    void wakes()
    {
        QFETCH(QString, change);
        framesUntilQuiet();
        QVERIFY(!m_frames->drawing() && !hasContents());
        if (change == "node") {
            m_item->transform()->setTranslation({1, 2, 3});
        } else if (change == "size") {
            m_parent->setHeight(150);
            frame();
            QCOMPARE(m_item->height(), 150.0);
        } else if (change == "shown") {
            m_parent->setVisible(false);
            m_parent->setVisible(true);
        } else {
            m_frames->requestFrame();
        }
        QVERIFY(m_frames->drawing());
        QVERIFY(hasContents());
        framesUntilQuiet();
        QVERIFY(!m_frames->drawing());
        QVERIFY(m_item->isVisible());
    }
};

QTEST_MAIN(TestSceneFrames)
#include "tst_sceneframes.moc"
