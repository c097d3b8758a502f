// The shared part of the OpenGL plots: which frames a renderer takes, how its buffers grow, where
// it scissors, which programs its renderers share, and what an item does on a scene graph that
// does not draw with OpenGL.
#include "glplotitem.h"
#include "glplotrenderer.h"
#include "messagecatcher.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLShaderProgram>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

namespace {

class CountingPlotItem : public GlPlotItem
{
public:
    using GlPlotItem::GlPlotItem;
    // Mutable because createRenderer() is const and still has to count its calls.
    mutable int renderersMade = 0;
    Renderer *createRenderer() const override
    {
        // The null result is never used as long as notOpenGL() holds, which expects no call at
        // all.
        ++renderersMade;
        return nullptr;
    }
};

// A renderer that only builds programs.
class ProgramRenderer : public GlPlotRenderer
{
public:
    void initialize() override { }
    void draw(QSize) override { }
    std::shared_ptr<QOpenGLShaderProgram> build(const QString &vertex, const QString &fragment,
                                                const QByteArray &definitions = {})
    {
        // The two "test:" texts are what gets logged when a shader file cannot be read and when
        // the program cannot be built. programsShared() tells the two failures apart by them.
        return buildProgram(vertex, fragment, "test: no shader file", "test: no program", definitions);
    }
};

struct Context
{
    // Declared before the context, so it is destroyed after it and the context never outlives the
    // surface it was made current on.
    QOffscreenSurface surface;
    QOpenGLContext context;
    bool makeCurrent()
    {
        // The surface has to be created before a context can be made current on it. False at
        // either later step means that OpenGL is not available here.
        surface.create();
        return context.create() && context.makeCurrent(&surface);
    }
};

bool writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    // A partial write counts as failure. The file is closed on return, so its content is on disk
    // before a shader is built from it.
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

class tst_GlPlotRenderer : public QObject
{
    Q_OBJECT

private slots:
    void takesFrame_data();
    void takesFrame();
    void bufferGrowth_data();
    void bufferGrowth();
    void scissor_data();
    void scissor();
    void programsShared();
    void notOpenGL();
};

void tst_GlPlotRenderer::takesFrame_data()
{
    QTest::addColumn<int>("held");
    QTest::addColumn<int>("published");
    QTest::addColumn<bool>("taken");
    // -1 stands for a renderer that holds no frame yet, so that generation 0 already counts as
    // new.
    QTest::newRow("the first frame") << -1 << 0 << true;
    QTest::newRow("a repeated generation") << 5 << 5 << false;
    QTest::newRow("a newer generation") << 5 << 6 << true;
    // Any generation other than the held one is taken, not just a higher one: 3 after 5 is a
    // change as well.
    QTest::newRow("an older generation") << 5 << 3 << true;
}

void tst_GlPlotRenderer::takesFrame()
{
    QFETCH(int, held);
    QFETCH(int, published);
    QTEST(GlPlotRenderer::takesFrame(held, published), "taken");
}

void tst_GlPlotRenderer::bufferGrowth_data()
{
    QTest::addColumn<QList<qsizetype>>("frames"); // bytes each frame needs, in order
    QTest::addColumn<qsizetype>("capacity");
    const qsizetype initial = GlPlotRenderer::initialBufferBytes;
    // A buffer grows to the bytes needed, without rounding up, and does not shrink for a smaller
    // frame.
    QTest::newRow("grows to exactly 20000, kept at 10000") << QList<qsizetype>{20000, 10000} << qsizetype(20000);
    QTest::newRow("lines and triangles in one buffer") << QList<qsizetype>{20004 + 72, 240} << qsizetype(20076);
    // 137 * 120 = 16440 bytes, then 100 * 120 = 12000, which fit. The row relies on
    // initialBufferBytes being no larger than 16440; with a larger first size nothing would grow.
    QTest::newRow("137 soft points, then 100") << QList<qsizetype>{137 * 120, 100 * 120} << qsizetype(16440);
    QTest::newRow("small frames keep the first size") << QList<qsizetype>{100, 0} << initial;
}

void tst_GlPlotRenderer::bufferGrowth()
{
    QFETCH(QList<qsizetype>, frames);
    qsizetype capacity = GlPlotRenderer::initialBufferBytes;
    // Each result is the capacity the next frame starts from, as for a buffer that is kept between
    // frames.
    for (qsizetype needed : frames)
        capacity = GlPlotRenderer::grownBufferBytes(capacity, needed);
    QTEST(capacity, "capacity");
}

void tst_GlPlotRenderer::scissor_data()
{
    QTest::addColumn<QRect>("clipRect");
    QTest::addColumn<QSize>("item");
    QTest::addColumn<QSize>("target");
    QTest::addColumn<QRect>("scissor"); // null: none
    // OpenGL counts the scissor's y from the bottom edge of the target, the clip rectangle from
    // the top. At scale 2 the top is 10 and the height 100, so y = 200 - 10 - 100 = 90. In the
    // next row it is 300 - 15 - 227 = 58, using the rounded values.
    QTest::newRow("twice the item") << QRect(10, 5, 100, 50) << QSize(200, 100) << QSize(400, 200)
                                    << QRect(20, 90, 200, 100);
    // 1.5 times: the corner floored (82.5, 15), the size ceiled (301.5, 226.5).
    QTest::newRow("a fractional scale") << QRect(55, 10, 201, 151) << QSize(300, 200) << QSize(450, 300)
                                        << QRect(82, 58, 302, 227);
    QTest::newRow("the same size") << QRect(0, 0, 200, 100) << QSize(200, 100) << QSize(200, 100)
                                   << QRect(0, 0, 200, 100);
    QTest::newRow("no clip rectangle") << QRect() << QSize(200, 100) << QSize(200, 100) << QRect();
    // This rectangle is not null but has no area, and it is treated like a missing one.
    QTest::newRow("an empty clip rectangle") << QRect(10, 10, 0, 5) << QSize(200, 100) << QSize(200, 100) << QRect();
    // The scale is target size divided by item size, so an item without width or height has none,
    // and no scissor results.
    QTest::newRow("item of zero width") << QRect(10, 5, 100, 50) << QSize(0, 100) << QSize(200, 100) << QRect();
    QTest::newRow("item of zero height") << QRect(10, 5, 100, 50) << QSize(200, 0) << QSize(200, 100) << QRect();
}

void tst_GlPlotRenderer::scissor()
{
    QFETCH(QRect, clipRect);
    QFETCH(QSize, item);
    QFETCH(QSize, target);
    QFETCH(QRect, scissor);
    const auto rect = GlPlotRenderer::scissorRect(clipRect, item.width(), item.height(), target);
    // No scissor and a null rectangle compare as equal here, which lets the data table write
    // "none" as QRect().
    QCOMPARE(rect.value_or(QRect()), scissor);
}

void tst_GlPlotRenderer::programsShared()
{
    // Declared before the renderers and programs, so this context is destroyed after them.
    auto first = std::make_unique<Context>();
    if (!first->makeCurrent())
        QSKIP("no OpenGL context on this platform");
    QTemporaryDir dir;
    const QString vertex = dir.filePath("a.vert"), red = dir.filePath("red.frag"), blue = dir.filePath("blue.frag"),
                  broken = dir.filePath("broken.frag");
    QVERIFY(writeFile(vertex, "#version 330 core\nlayout(location = 0) in vec2 p;\nvoid main() { gl_Position = vec4(p, 0.0, 1.0); }\n"));
    QVERIFY(writeFile(red, "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0, 0.0, 0.0, 1.0); }\n"));
    QVERIFY(writeFile(blue, "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(0.0, 0.0, 1.0, 1.0); }\n"));
    QVERIFY(writeFile(broken, "#version 330 core\nvoid main() { not glsl }\n"));

    ProgramRenderer a, b;
    // The renderers of one context share the program of the same files, and only of the same files.
    std::shared_ptr<QOpenGLShaderProgram> redA = a.build(vertex, red);
    QVERIFY(redA && redA->isLinked());
    // Equal pointers, so b was given the program built for a and not merely an equal one.
    QCOMPARE(b.build(vertex, red), redA);
    std::shared_ptr<QOpenGLShaderProgram> blueB = b.build(vertex, blue);
    QVERIFY(blueB && blueB->isLinked());
    QVERIFY(blueB != redA);
    // A variant of the same files chosen by definitions is a program of its own.
    std::shared_ptr<QOpenGLShaderProgram> redVariant = b.build(vertex, red, "#define VARIANT 1");
    QVERIFY(redVariant && redVariant->isLinked());
    QVERIFY(redVariant != redA);
    // The definitions count as part of what identifies a program: the same text asked for through
    // the other renderer finds the same variant.
    QCOMPARE(a.build(vertex, red, "#define VARIANT 1"), redVariant);

    // Another context builds its own.
    Context second;
    // This makes the second context current on the thread. Renderer a now gets a different program
    // for the same files, so sharing follows the current context and not the renderer.
    QVERIFY(second.makeCurrent());
    std::shared_ptr<QOpenGLShaderProgram> redOther = a.build(vertex, red);
    QVERIFY(redOther && redOther->isLinked());
    QVERIFY(redOther != redA);
    // Released while its own context is still current, because an OpenGL program belongs to the
    // context it was made in.
    redOther.reset();

    // Once no renderer holds a program, the next that asks builds a new one.
    QVERIFY(first->context.makeCurrent(&first->surface));
    // The renderers here keep nothing of what build() returns, so redA is the last holder of the
    // program.
    redA.reset();
    std::shared_ptr<QOpenGLShaderProgram> again = b.build(vertex, red);
    // Only the link state is checked: a new object may get the address of the old one, so
    // comparing pointers would prove nothing.
    QVERIFY(again && again->isLinked());

    // A program that does not link is nobody's: every renderer that asks is told so.
    MessageCatcher catcher;
    QVERIFY(!a.build(vertex, broken));
    QVERIFY(!b.build(vertex, broken));
    // One message for each of the two calls: the failure is reported again and not passed over in
    // silence the second time.
    QCOMPARE(catcher.messages().filter(QStringLiteral("test: no program")).size(), 2);
    QVERIFY(!a.build(dir.filePath("missing.vert"), red));
    QCOMPARE(catcher.messages().filter(QStringLiteral("test: no shader file")).size(), 1);
}

void tst_GlPlotRenderer::notOpenGL()
{
    // The software scene graph has no framebuffer objects: the plots make no renderer, say so once
    // and draw nothing.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QQuickWindow window;
    window.setColor(Qt::white);
    window.resize(100, 100);
    auto *first = new CountingPlotItem(window.contentItem());
    first->setSize({100, 50});
    auto *second = new CountingPlotItem(window.contentItem());
    second->setY(50);
    second->setSize({100, 50});
    MessageCatcher catcher;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QImage grab = window.grabWindow();
    // Asks for another paint, so the second grab shows that a further frame does not repeat the
    // message.
    first->update();
    grab = window.grabWindow();
    QCOMPARE(first->renderersMade + second->renderersMade, 0);
    // Two items and several frames yield a single message, so it is logged once for all items and
    // not once per item.
    QCOMPARE(catcher.messages().filter(QStringLiteral("GlPlotItem")),
             QStringList{"critical: GlPlotItem: the scene graph does not draw with OpenGL; the plots stay empty"});
    // The point is the middle of the first item, which covers 100 x 50 from the top left. White is
    // the window's own colour showing through.
    QCOMPARE(grab.pixelColor(50, 25), QColor(Qt::white));
}

// The tests use OpenGL contexts and a window, which need a GUI application.
QTEST_MAIN(tst_GlPlotRenderer)
#include "tst_glplotrenderer.moc"
