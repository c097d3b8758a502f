// The toast overlay as drawn by the software scene graph at the window's smallest size: a toast's
// bar of the time left, measured in the frames grabbed over its duration. The animations run on
// a driver of the test's own, so the frames are 16 ms of animation time apart whatever the
// machine does meanwhile. Pictures go to test-output/.
#include "manualanimationdriver.h"
#include "quickitemsearch.h"
#include "toastmanager.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <memory>

namespace {

int distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

} // namespace

class TestToastOverlay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void timeLeftRunsDownLinearly();

private:
    std::unique_ptr<ManualAnimationDriver> m_driver;
};

void TestToastOverlay::initTestCase()
{
    QDir().mkpath(QStringLiteral(PELLARIS_TEST_OUTPUT_DIR));
    ToastManager::registerQmlSingleton();
    m_driver = std::make_unique<ManualAnimationDriver>();
    m_driver->install();
}

void TestToastOverlay::cleanupTestCase()
{
    m_driver->uninstall();
}

// The drawn bar shortens in every frame by the same length, from the card's width minus 2 to
// nothing over the toast's duration: a straight line, each frame within one frame's shortening of
// it, where steps a quarter of a second apart stand up to 15 frames' shortening off it.
void TestToastOverlay::timeLeftRunsDownLinearly()
{
    // A confirmation's time, as an open's "Opened" toast shows.
    constexpr int durationMs = 4000;
    constexpr int kFrameMs = 16;
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/modules"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setColor(Qt::black);
    QQmlComponent component(view.engine());
    component.setData("import QtQuick\nimport Kavori.UIComponents 1.0\nItem { KaToastOverlay {} }", QUrl());
    QObject *root = component.create();
    QVERIFY2(root, qPrintable(component.errorString()));
    view.setContent(QUrl(), &component, root);
    view.resize(1250, 720);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    ToastManager::instance().show(QStringLiteral("Opened: race.klo"), ToastManager::Success, durationMs);
    // A frame lays the toast out.
    view.grabWindow();
    QQuickItem *bar = findItem(view.contentItem(),
                               [](QQuickItem *item) { return item->objectName() == QLatin1String("toastTimeLeft"); });
    QVERIFY(bar);
    QQuickItem *card = bar->parentItem();
    const int full = qRound(bar->width());
    QCOMPARE(full, qRound(card->width()) - 2);
    // Past the card's slide and fade (240 ms), the bar's colour and the card's, sampled in the
    // bar's row near its left end and above the bar.
    int elapsed = 0;
    for (; elapsed < 256; elapsed += kFrameMs)
        m_driver->advanceBy(kFrameMs);
    // The bar's top row: its bottom one is the card's border, in the accent colour all along.
    const auto rowOf = [&] { return qRound(bar->mapToScene(QPointF(0, 0)).y()); };
    const auto leftOf = [&] { return qRound(bar->mapToScene(QPointF(0, 0)).x()); };
    QImage picture = view.grabWindow();
    picture.save(QStringLiteral(PELLARIS_TEST_OUTPUT_DIR "/toastoverlay-%1ms.png").arg(durationMs));
    const QRgb barColour = picture.pixel(leftOf() + 8, rowOf());
    const QRgb cardColour = picture.pixel(leftOf() + full / 2, rowOf() - 6);
    QVERIFY2(distance(barColour, cardColour) > 60, "the bar does not stand out from its card");

    const auto drawnWidth = [&](const QImage &frame) {
        const int row = rowOf();
        const int left = leftOf();
        // The bar's run from its left end; the card's border at its right end has the accent
        // colour too.
        int right = left;
        while (right < left + full
               && distance(frame.pixel(right, row), barColour) < distance(frame.pixel(right, row), cardColour))
            ++right;
        return right - left;
    };
    // The last whole frame before the toast leaves.
    const double perFrame = double(full) * kFrameMs / durationMs;
    QStringList off;
    int frames = 0;
    for (; elapsed + kFrameMs < durationMs; elapsed += kFrameMs) {
        m_driver->advanceBy(kFrameMs);
        const QImage frame = view.grabWindow();
        const double expected = full * (1.0 - double(elapsed + kFrameMs) / durationMs);
        const int width = drawnWidth(frame);
        ++frames;
        // Its last few pixels lie under the card's accent strip.
        if (expected > 6 && std::abs(width - expected) > perFrame + 1)
            off.append(QStringLiteral("%1 ms: %2 px for %3").arg(elapsed + kFrameMs).arg(width).arg(expected, 0, 'f', 1));
        if (elapsed + kFrameMs == (durationMs / 2 / kFrameMs) * kFrameMs)
            frame.save(QStringLiteral(PELLARIS_TEST_OUTPUT_DIR "/toastoverlay-%1ms-half.png").arg(durationMs));
    }
    QVERIFY2(off.isEmpty(), qPrintable(QStringLiteral("%1 of %2 frames off the line: ").arg(off.size()).arg(frames)
                                       + off.mid(0, 8).join(QStringLiteral("; "))));
    // Its time over, the toast is gone.
    QObject *stack = root->findChild<QObject *>(QStringLiteral("toastStack"));
    QVERIFY(stack);
    QCOMPARE(stack->property("count").toInt(), 1);
    m_driver->advanceBy(2 * kFrameMs);
    QCOMPARE(stack->property("count").toInt(), 0);
}

QTEST_MAIN(TestToastOverlay)
#include "tst_toastoverlay.moc"
