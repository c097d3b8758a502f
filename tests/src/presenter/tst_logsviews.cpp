#include "logsdatamodeldouble.h"
#include "logsdatapresenter.h"
#include "settingspresenter.h"
#include "toastmanager.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStandardPaths>
#include <QTest>

namespace {

QObject *findNamed(QObject *root, const QString &name)
{
    if (root->objectName() == name)
        return root;
    if (auto *item = qobject_cast<QQuickItem *>(root)) {
        for (QQuickItem *child : item->childItems()) {
            if (QObject *found = findNamed(child, name))
                return found;
        }
    }
    for (QObject *child : root->children()) {
        if (QObject *found = findNamed(child, name))
            return found;
    }
    return nullptr;
}

QList<QObject *> allNamed(QObject *root, const QString &name)
{
    QList<QObject *> found;
    if (root->objectName() == name)
        found << root;
    if (auto *item = qobject_cast<QQuickItem *>(root)) {
        for (QQuickItem *child : item->childItems())
            found << allNamed(child, name);
    }
    return found;
}

} // namespace

// The session constants and log adjustments dialogs, loaded over a real presenter whose worker is
// the test double; each edit in a dialog must reach the worker.
class TestLogsViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sessionConstantsDialog();
    void logAdjustmentsDialog();

private:
    QObject *load(const QString &type);
    void grab(const QString &fileName);
    void report(const std::function<void(LogsDataModelDouble *)> &emitter)
    {
        LogsDataModelDouble *model = m_worker->model();
        model->emitReport([model, emitter] { emitter(model); });
        LogsDataModelDouble::deliver();
    }
    void syncCalls()
    {
        LogsDataModelDouble::deliver();
        m_worker->model()->sync();
    }

    std::unique_ptr<WorkerModelDouble> m_worker;
    std::unique_ptr<SettingsPresenter> m_settings;
    std::unique_ptr<LogsDataPresenter> m_presenter;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QObject> m_root;
    QStringList m_toasts;
};

void TestLogsViews::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("PellarisTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_logsviews"));
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    registerPresenterTestTypes();
    LogsDataPresenter::registerTypes();
    ToastManager::registerQmlSingleton();
    connect(&ToastManager::instance(), &ToastManager::toastRequested, this,
            [this](const QString &message) { m_toasts << message; });
    QDir().mkpath(QStringLiteral(PELLARIS_TEST_OUTPUT_DIR));
}

void TestLogsViews::init()
{
    m_toasts.clear();
    m_worker = std::make_unique<WorkerModelDouble>();
    m_settings = std::make_unique<SettingsPresenter>();
    m_presenter = std::make_unique<LogsDataPresenter>(m_settings.get(), m_worker->model());
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/modules"));
    m_engine->rootContext()->setContextProperty(QStringLiteral("logsDataPresenter"), m_presenter.get());
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(720, 560);
    m_window->setColor(Qt::black);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestLogsViews::cleanup()
{
    m_root.reset();
    m_window.reset();
    m_engine.reset();
    m_presenter.reset();
    m_settings.reset();
    m_worker.reset();
}

QObject *TestLogsViews::load(const QString &type)
{
    QQmlComponent component(m_engine.get());
    component.setData(
        QStringLiteral(
            "import QtQuick\nimport QtQuick.Controls\nimport Kavori.Views 1.0\n%1 { parent: Overlay.overlay }\n")
            .arg(type)
            .toUtf8(),
        QUrl(QStringLiteral("qrc:/test/%1Host.qml").arg(type)));
    QObject *dialog = component.beginCreate(m_engine->rootContext());
    if (!dialog) {
        qWarning() << component.errors();
        return nullptr;
    }
    dialog->setProperty("parent", QVariant::fromValue(m_window->contentItem()));
    component.completeCreate();
    m_root.reset(dialog);
    return dialog;
}

void TestLogsViews::grab(const QString &fileName)
{
    QTest::qWait(50);
    const QImage image = m_window->grabWindow();
    QVERIFY(!image.isNull());
    QVERIFY(image.save(QStringLiteral(PELLARIS_TEST_OUTPUT_DIR "/") + fileName));
}

void TestLogsViews::sessionConstantsDialog()
{
    QObject *dialog = load(QStringLiteral("SessionConstantsDialog"));
    QVERIFY(dialog);
    QMetaObject::invokeMethod(dialog, "open");
    QTRY_VERIFY(dialog->property("visible").toBool());
    QCOMPARE(findNamed(dialog, QStringLiteral("constantsStatus"))->property("text").toString(),
             QStringLiteral("Open a log"));

    ChannelProperties fuel;
    fuel.name = QStringLiteral("Fuel density");
    fuel.units = QStringLiteral("kg/l");
    ChannelProperties lambda;
    lambda.name = QStringLiteral("Lambda target");
    report([=](LogsDataModelDouble *m) {
        emit m->logOpenChanged(true);
        emit m->channelPropertiesChanged({{KavoriId(20), fuel}, {KavoriId(30), lambda}});
        emit m->allIdsChanged({KavoriId(20), KavoriId(30)});
        emit m->sessionConstantsChanged({{QStringLiteral("20"), 0.745}}, {});
    });
    QTRY_COMPARE(dialog->property("count").toInt(), 1);
    QVERIFY(!findNamed(dialog, QStringLiteral("constantsStatus"))->property("visible").toBool());

    // Overriding the logged value in its row.
    QObject *field = findNamed(dialog, QStringLiteral("constantEffectiveField"));
    QVERIFY(field);
    QCOMPARE(field->property("text").toString(), QStringLiteral("0.745"));
    field->setProperty("text", QStringLiteral("0.752"));
    QMetaObject::invokeMethod(field, "editingFinished");
    syncCalls();
    QList<RecordedCall> calls = m_worker->model()->callsNamed("setConstantOverride");
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.at(0).values, (QVariantList{QVariant::fromValue(KavoriId::Raw(20)), 0.752}));
    QTRY_VERIFY(findNamed(dialog, QStringLiteral("constantResetButton"))->property("visible").toBool());
    QCOMPARE(findNamed(dialog, QStringLiteral("constantResetButton"))->property("text").toString(),
             QStringLiteral("Reset"));

    // Adding without a channel warns; with one, the channel's name comes from the presenter.
    QMetaObject::invokeMethod(dialog, "addOverride");
    QCOMPARE(m_toasts, QStringList{"Choose a channel"});
    QObject *chooser = findNamed(dialog, QStringLiteral("constantChannelChooser"));
    const int lambdaRow = [&] {
        QAbstractItemModel *channels = m_presenter->channelListModel();
        for (int row = 0; row < channels->rowCount(); ++row) {
            if (channels->index(row, 0).data(258).toUInt() == 30)
                return row;
        }
        return -1;
    }();
    QVERIFY(lambdaRow >= 0);
    chooser->setProperty("currentIndex", lambdaRow);
    findNamed(dialog, QStringLiteral("constantValueField"))->setProperty("text", QStringLiteral("1.05"));
    QMetaObject::invokeMethod(dialog, "addOverride");
    QTRY_COMPARE(dialog->property("count").toInt(), 2);
    QCOMPARE(m_presenter->sessionConstantsModel()->rows().at(1).name, QStringLiteral("Lambda target"));
    QCOMPARE(findNamed(dialog, QStringLiteral("constantValueField"))->property("text").toString(), QStringLiteral("0"));
    syncCalls();
    calls = m_worker->model()->callsNamed("setConstantOverride");
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls.at(1).values, (QVariantList{QVariant::fromValue(KavoriId::Raw(30)), 1.05}));
    grab(QStringLiteral("session_constants_dialog.png"));

    QMetaObject::invokeMethod(findNamed(dialog, QStringLiteral("constantsClearButton")), "clicked");
    syncCalls();
    QCOMPARE(m_worker->model()->callsNamed("clearAllConstantOverrides").size(), 1);
    QTRY_COMPARE(dialog->property("count").toInt(), 1);
}

void TestLogsViews::logAdjustmentsDialog()
{
    ChannelProperties boost;
    boost.name = QStringLiteral("Boost");
    boost.units = QStringLiteral("kPa");
    boost.decPlaces = 2;
    ChannelProperties rpm;
    rpm.name = QStringLiteral("rpm");
    rpm.decPlaces = 0;
    report([=](LogsDataModelDouble *m) {
        emit m->channelPropertiesChanged({{KavoriId(3), boost}, {KavoriId(4), rpm}});
        emit m->channelsWithAvailableDataInSelectedLogChanged({KavoriId(4), KavoriId(3)});
    });
    QObject *dialog = load(QStringLiteral("LogAdjustmentsDialog"));
    QVERIFY(dialog);
    QMetaObject::invokeMethod(dialog, "openFor", Q_ARG(QVariant, QStringLiteral("/logs/a.klo")));
    QTRY_VERIFY(dialog->property("visible").toBool());
    syncCalls();
    QCOMPARE(m_worker->model()->callsNamed("requestChannelOverlaySnapshot").at(0).values,
             QVariantList{QStringLiteral("/logs/a.klo")});
    QObject *notes = findNamed(dialog, QStringLiteral("adjustmentsNotes"));
    QVERIFY(!notes->property("enabled").toBool());

    report([](LogsDataModelDouble *m) {
        emit m->channelOverlaySnapshotReady(
            QStringLiteral("/logs/a.klo"),
            {{QStringLiteral("notes"), QStringLiteral("Wet track")},
             {QStringLiteral("path"), QStringLiteral("/logs/a.kloy")},
             {QStringLiteral("channels"),
              QVariantMap{{QStringLiteral("3"),
                           QVariantMap{{QStringLiteral("scale"), 1.1}, {QStringLiteral("offset"), 0.0}}}}}});
    });
    QTRY_VERIFY(notes->property("enabled").toBool());
    QCOMPARE(notes->property("text").toString(), QStringLiteral("Wet track"));
    QTRY_COMPARE(allNamed(m_window->contentItem(), QStringLiteral("adjustmentsScale")).size(), 2);
    QList<QObject *> scales = allNamed(m_window->contentItem(), QStringLiteral("adjustmentsScale"));
    QCOMPARE(scales.at(0)->property("text").toString(), QStringLiteral("1.10")); // Boost, two decimals, sorted first

    QObject *offset = allNamed(m_window->contentItem(), QStringLiteral("adjustmentsOffset")).at(1);
    offset->setProperty("text", QStringLiteral("-250"));
    QMetaObject::invokeMethod(offset, "editingFinished");
    notes->setProperty("text", QStringLiteral("Wet track, new tyres"));
    QMetaObject::invokeMethod(notes, "editingFinished");
    syncCalls();
    const QList<RecordedCall> overlay = m_worker->model()->callsNamed("setChannelOverlay");
    QCOMPARE(overlay.size(), 1);
    QCOMPARE(overlay.at(0).values,
             (QVariantList{QStringLiteral("/logs/a.klo"), QVariant::fromValue(KavoriId::Raw(4)), 1.0, -250.0}));
    QCOMPARE(m_worker->model()->callsNamed("setLogNotes").at(0).values,
             (QVariantList{QStringLiteral("/logs/a.klo"), QStringLiteral("Wet track, new tyres")}));
    grab(QStringLiteral("log_adjustments_dialog.png"));

    findNamed(dialog, QStringLiteral("adjustmentsFilter"))->setProperty("text", QStringLiteral("  BOO "));
    QTRY_COMPARE(m_presenter->channelModsModel()->rowCount(), 1);
}

QTEST_MAIN(TestLogsViews)
#include "tst_logsviews.moc"
