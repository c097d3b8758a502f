/*
 * Checks what the Plot base item promises to the plots built on it: its default properties,
 * setters that report and signal real changes, and which properties ask for a repaint. The first
 * two need no window and use a plot on its own. The repaint test puts a counting plot into one
 * window shared by all its rows and renders frames in software, comparing the paint count before
 * and after a property is set. The window is made in initTestCase(), which Qt Test runs ahead of
 * the other slots.
 */
#include "plot.h"

#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The smallest plot: counts its paints.
class CountingPlot : public Plot
{
public:
    using Plot::Plot;
    // Draws nothing: the tests need to know that a paint happened, not what it looks like.
    void paint(QPainter *) override { ++paints; }
    int paints = 0;
};

class TestPlot : public QObject
{
    Q_OBJECT

    std::unique_ptr<QQuickWindow> m_window;

    // Renders one frame in software, which paints the item only when it asked for a repaint.
    int paintsAfterFrame(CountingPlot &plot)
    {
        // The grab returns after the frame is rendered, so the count can be read at once without
        // waiting for events.
        m_window->grabWindow();
        // The total since the plot was made, not the paints of this frame. Callers compare it with
        // an earlier value.
        return plot.paints;
    }

private slots:
    void initTestCase()
    {
        // Has to come before the first window is constructed, because the graphics API can no
        // longer be chosen after that.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(200, 100);
    }

    void defaults()
    {
        CountingPlot plot;
        QCOMPARE(plot.backgroundColor(), QColor(QStringLiteral("#1e1e1e")));
        QCOMPARE(plot.foregroundColor(), QColor(Qt::white));
        // These two colours start out unset, which is different from black or transparent, so
        // validity is checked instead of a value.
        QVERIFY(!plot.cursorColor().isValid());
        QVERIFY(!plot.borderColor().isValid());
        QCOMPARE(plot.dataSource(), nullptr);
        QVERIFY(plot.channelSettings().isEmpty());
        QCOMPARE(plot.legendFontSizePx(), 0);
        QCOMPARE(plot.axisLabelFontSizePx(), 0);
        QCOMPARE(plot.renderTarget(), QQuickPaintedItem::FramebufferObject);
        QVERIFY(plot.antialiasing());
    }

    void settersSignalOnlyOnChange()
    {
        CountingPlot plot;
        QSignalSpy background(&plot, &Plot::backgroundColorChanged);
        QVERIFY(!plot.set_backgroundColor(QColor(QStringLiteral("#1e1e1e"))));
        // The same unchanged value by the route QML takes, through the property system, which must
        // stay as silent as the direct setter.
        plot.setProperty("backgroundColor", QColor(QStringLiteral("#1e1e1e")));
        QCOMPARE(background.size(), 0);
        QVERIFY(plot.set_backgroundColor(Qt::black));
        QCOMPARE(background.size(), 1);
        QCOMPARE(background.first().first().value<QColor>(), QColor(Qt::black));

        QSignalSpy settings(&plot, &Plot::channelSettingsChanged);
        PlotChannelSettings channel;
        channel.channelID = 42;
        QVERIFY(plot.set_channelSettings({channel}));
        // A separate object with equal contents: the list must be compared by value for this to
        // count as no change.
        PlotChannelSettings same;
        same.channelID = 42;
        QVERIFY(!plot.set_channelSettings({same}));
        QCOMPARE(settings.size(), 1);

        QObject presenter;
        QSignalSpy source(&plot, &Plot::dataSourceChanged);
        QVERIFY(plot.set_dataSource(&presenter));
        QVERIFY(!plot.set_dataSource(&presenter));
        // Clearing the source is a change and is signalled too, which makes two signals for three
        // calls. It also leaves the plot without a pointer to the presenter, which is destroyed
        // before it.
        QVERIFY(plot.set_dataSource(nullptr));
        QCOMPARE(source.size(), 2);
        QCOMPARE(source.last().first().value<QObject *>(), nullptr);

        QSignalSpy legend(&plot, &Plot::legendFontSizePxChanged);
        QSignalSpy axis(&plot, &Plot::axisLabelFontSizePxChanged);
        QVERIFY(plot.set_legendFontSizePx(14));
        QVERIFY(!plot.set_legendFontSizePx(14));
        // True here means that the property exists and took the value, not that the value changed
        // as with the setters. The spy below shows the change.
        QVERIFY(plot.setProperty("axisLabelFontSizePx", 11));
        QCOMPARE(legend.size(), 1);
        QCOMPARE(axis.size(), 1);
        QCOMPARE(axis.first().first().toInt(), 11);
    }

    void coloursRepaintFontSizesDoNot_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("repaints");
        QTest::newRow("background") << QByteArray("backgroundColor") << QVariant(QColor(Qt::red)) << true;
        // This is the default background, so a setter that repainted without comparing first would
        // fail this row.
        QTest::newRow("background unchanged") << QByteArray("backgroundColor") << QVariant(QColor("#1e1e1e")) << false;
        QTest::newRow("cursor") << QByteArray("cursorColor") << QVariant(QColor(Qt::green)) << true;
        QTest::newRow("foreground") << QByteArray("foregroundColor") << QVariant(QColor(Qt::blue)) << true;
        QTest::newRow("border") << QByteArray("borderColor") << QVariant(QColor(Qt::gray)) << true;
        QTest::newRow("legend font size") << QByteArray("legendFontSizePx") << QVariant(20) << false;
        QTest::newRow("axis font size") << QByteArray("axisLabelFontSizePx") << QVariant(20) << false;
        // One entry against the empty default is a real change, yet the base item must not repaint
        // for it.
        QTest::newRow("channel settings")
            << QByteArray("channelSettings") << QVariant::fromValue(PlotChannelSettingsList{PlotChannelSettings()})
            << false;
    }
    void coloursRepaintFontSizesDoNot()
    {
        QFETCH(QByteArray, property);
        QFETCH(QVariant, value);
        QFETCH(bool, repaints);
        CountingPlot plot(m_window->contentItem());
        // Without a size the item would have nothing to paint and the count would stay at 0.
        plot.setSize(QSizeF(100, 50));
        const int first = paintsAfterFrame(plot);
        // A new item is painted by its first frame without being asked, so that paint is taken out
        // of the way before the property is set.
        QCOMPARE(first, 1);
        QCOMPARE(paintsAfterFrame(plot), first); // nothing asked, nothing painted
        QVERIFY(plot.setProperty(property.constData(), value));
        // With the first paint counted, a new background must give 2 and a new legend font size
        // must leave 1.
        QCOMPARE(paintsAfterFrame(plot), first + (repaints ? 1 : 0));
    }
};

QTEST_MAIN(TestPlot)
#include "tst_plot.moc"
