/*
 * Loads the LiveEventPanel from the QML modules into a real QQuickView and checks what it shows
 * for a LiveEventListModel. openPanel hands the model and the channel names to QML as context
 * properties, and the tests then reach the panel's items by object name. Time is under the tests'
 * control in two places: the model's clock dates the arrivals, and the panel's currentTime is what
 * the ages are counted from. The ticking test alone leaves the panel's timer setting as it comes.
 */
#include "liveeventlistmodel.h"
#include "stubchannelmanager.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <memory>

namespace {

// Answers names from a table that a test may change while the panel is open; an id that is not in
// it reads "Unknown".
class Channels : public StubChannelManager
{
public:
    QString name(KavoriId::Raw id) override { return names.value(id, QStringLiteral("Unknown")); }
    QHash<KavoriId::Raw, QString> names;
};

// Searches depth first, the item itself before its children, and gives null when nothing matches.
// It follows the visual children because items made by a view's delegates need not be QObject
// children of the panel, so findChild could miss them.
QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// A missing item gives a text such as "<missing eventName0>", so the comparison fails with the
// item's name in its message instead of a null access.
QString textOf(QQuickItem *root, const QString &name)
{
    QQuickItem *item = findItem(root, name);
    return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
}

} // namespace

class TestLiveEventPanel : public QObject
{
    Q_OBJECT

private slots:
    void ageText_data();
    void ageText();
    void showsTheEvents();
    void ticksOnlyWhileShown();

private:
    std::unique_ptr<QQuickView> openPanel(LiveEventListModel *model, Channels *channels, bool ticking = false);
};

// The view's context keeps plain pointers to the model and the channels, so both must outlive the
// view; the tests declare them first, which destroys them last. The context properties are set
// before the panel is created so that its bindings find them on first evaluation.
std::unique_ptr<QQuickView> TestLiveEventPanel::openPanel(LiveEventListModel *model, Channels *channels, bool ticking)
{
    auto view = std::make_unique<QQuickView>();
    view->engine()->addImportPath(QStringLiteral("qrc:/modules"));
    view->rootContext()->setContextProperty(QStringLiteral("liveEventListModel"), model);
    view->rootContext()->setContextProperty(QStringLiteral("channelManager"), channels);
    // The test sets the panel's time itself, so its ages never tick on the wall clock.
    auto *component = new QQmlComponent(view->engine(), view.get());
    component->setData(ticking ? "import QtQuick\nimport Kavori.Views 1.0\nLiveEventPanel {}"
                               : "import QtQuick\nimport Kavori.Views 1.0\nLiveEventPanel { ticking: false }",
                       QUrl());
    // On failure the panel is null and only a warning is printed; the view then has no root
    // object, which is why callers verify rootObject() before using it.
    QObject *panel = component->create(view->rootContext());
    if (!panel)
        qWarning() << component->errorString();
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setContent(QUrl(), component, panel);
    view->resize(320, 300);
    return view;
}

// The rows sit on the edges between the wordings. 999 ms is still "just now" and 1000 ms is the
// first to count seconds. 59499 ms is 59.499 s and rounds down to 59. 3599999 ms is just under 60
// minutes and rounds up to "60 minutes ago", while one millisecond more moves to the hour's
// wording.
void TestLiveEventPanel::ageText_data()
{
    QTest::addColumn<double>("ageMs");
    QTest::addColumn<QString>("expected");
    QTest::newRow("just now") << 999.0 << "just now";
    QTest::newRow("one second") << 1000.0 << "1 seconds ago";
    QTest::newRow("rounded seconds") << 59499.0 << "59 seconds ago";
    QTest::newRow("one minute") << 60000.0 << "1 minutes ago";
    QTest::newRow("rounded minutes") << 3599999.0 << "60 minutes ago";
    QTest::newRow("an hour") << 3600000.0 << "over an hour ago";
}

void TestLiveEventPanel::ageText()
{
    QFETCH(double, ageMs);
    Channels channels;
    LiveEventListModel model(&channels);
    const auto view = openPanel(&model, &channels);
    QVERIFY(view->rootObject());
    QVariant text;
    // A QML function without type annotations takes and returns QVariant in the meta-object, so
    // the double has to travel wrapped for the call to match.
    QVERIFY(QMetaObject::invokeMethod(view->rootObject(), "ageText", Q_RETURN_ARG(QVariant, text), Q_ARG(QVariant, ageMs)));
    QTEST(text.toString(), "expected");
}

void TestLiveEventPanel::showsTheEvents()
{
    const qint64 now = 1'800'000'000'000;
    qint64 arrival = 0;
    Channels channels;
    channels.names = {{0x21000067, QStringLiteral("Launch")},
                      {0x21000068, QStringLiteral("Pit Limiter")},
                      {0x21000069, QStringLiteral("Gear Cut With A Rather Long Name That Wraps")},
                      {0x2100006A, QStringLiteral("Shift Light")}};
    // The model's clock reads arrival by reference, so setting that variable before each update
    // dates the event that follows.
    LiveEventListModel model(&channels, [&arrival] { return arrival; });
    // Fed oldest first, while the panel lists the newest first: the last entry, 200 ms old,
    // becomes row 0 and "just now". 180000 ms makes 3 minutes, and two hours fall under "over an
    // hour ago".
    const QList<std::pair<qint64, KavoriId::Raw>> arrivals{
        {now - 2 * 3600000, 0x21000067}, {now - 180000, 0x21000068}, {now - 5000, 0x21000069}, {now - 200, 0x2100006A}};
    for (const auto &[when, id] : arrivals) {
        arrival = when;
        model.updateEvents(0, {{KavoriId(id), 1}});
    }

    const auto view = openPanel(&model, &channels);
    QQuickItem *panel = view->rootObject();
    QVERIFY(panel);
    panel->setProperty("currentTime", double(now));
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    // The delegates may come after the window is exposed, so this waits for the oldest event's row
    // before the texts are read.
    QTRY_VERIFY(findItem(panel, QStringLiteral("eventAge3")));

    QCOMPARE(textOf(panel, QStringLiteral("eventName0")), QStringLiteral("Shift Light"));
    QCOMPARE(textOf(panel, QStringLiteral("eventAge0")), QStringLiteral("just now"));
    QCOMPARE(textOf(panel, QStringLiteral("eventAge1")), QStringLiteral("5 seconds ago"));
    QCOMPARE(textOf(panel, QStringLiteral("eventAge2")), QStringLiteral("3 minutes ago"));
    QCOMPARE(textOf(panel, QStringLiteral("eventAge3")), QStringLiteral("over an hour ago"));

    const QString dir = QStringLiteral(PELLARIS_TEST_OUTPUT_DIR);
    QVERIFY(QDir().mkpath(dir));
    QVERIFY(view->grabWindow().save(dir + QStringLiteral("/live-event-panel.png")));

    // Renamed channels show their new names once the manager says so.
    channels.names.insert(0x2100006A, QStringLiteral("Shift Light 2"));
    emit channels.channelPropertiesChanged();
    // Compared without waiting, so the new name must have reached the item by the time the emit
    // returns.
    QCOMPARE(textOf(panel, QStringLiteral("eventName0")), QStringLiteral("Shift Light 2"));

    QQuickItem *clear = findItem(panel, QStringLiteral("clearButton"));
    QVERIFY(clear);
    // The click is given in window coordinates, so the button's centre is mapped from its own
    // coordinates to the scene first.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, clear->mapToScene(QPointF(clear->width() / 2, clear->height() / 2)).toPoint());
    QCOMPARE(model.rowCount(), 0);
}

// The ages' timer repeats only while the panel is on screen: a hidden panel, or one in a hidden
// window, wakes nothing. Coming back it brings the ages up to date at once.
void TestLiveEventPanel::ticksOnlyWhileShown()
{
    Channels channels;
    LiveEventListModel model(&channels);
    const auto view = openPanel(&model, &channels, true);
    QQuickItem *panel = view->rootObject();
    QVERIFY(panel);
    QObject *timer = panel->findChild<QObject *>(QStringLiteral("ageTimer"));
    QVERIFY(timer);
    // Reads the property anew at each call, so the checks below see the timer's state after each
    // change of visibility.
    const auto running = [timer] { return timer->property("running").toBool(); };
    QVERIFY2(!running(), "ticking before its window is shown");

    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    QVERIFY(running());
    QVERIFY(timer->property("repeat").toBool());

    panel->setVisible(false);
    QVERIFY2(!running(), "ticking while the panel is hidden");
    // Zeroed while the timer stands still, so a value above 0 afterwards shows that the panel has
    // set its time again since it came back.
    panel->setProperty("currentTime", 0.0);
    panel->setVisible(true);
    QVERIFY(running());
    QTRY_VERIFY(panel->property("currentTime").toDouble() > 0);

    view->hide();
    QVERIFY2(!running(), "ticking while its window is hidden");
}

// The views need a GUI application, so the guiless main would not do here.
QTEST_MAIN(TestLiveEventPanel)
#include "tst_liveeventpanel.moc"
