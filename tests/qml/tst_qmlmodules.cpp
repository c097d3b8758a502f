/*
 * Runs the QML test cases with Qt Quick Test, after putting in place what the modules under test
 * expect from the program. Setup first registers the Kavori types, once for the process, and then
 * gives every engine its import path and context properties. Some of those objects are shared by
 * all engines, while others are made anew for each.
 */
#include "bossmodelfilter.h"
#include "channelproperty.h"
#include "colorpickertypes.h"
#include "colorvalue.h"
#include "floatinggaugespresenter.h"
#include "menubarkeys.h"
#include "realtimechannelvaluemodel.h"
#include "subtreemodel.h"
#include "qmldoubles.h"

#include <QCoreApplication>
#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QtQuickTest>

class Setup : public QObject
{
    Q_OBJECT

public slots:
    // Qt Quick Test finds this slot and the next by name and calls this one before any engine
    // exists, so the types are registered before QML that imports them is loaded.
    void applicationAvailable()
    {
        // Test mode moves the standard writable locations away from the user's own, so it is
        // switched on before anything else runs.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("PellarisTests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_qmlmodules"));
        registerColorPickerTypes();
        qmlRegisterType<BossModelFilter>("Kavori", 1, 0, "BossModelFilter");
        qmlRegisterType<ColorValue>("Kavori", 1, 0, "ColorValue");
        qmlRegisterType<KaWebViewDouble>("Kavori", 1, 0, "KaWebView");
        // Registers a pointer to a member of Setup: the engine does not own it, and it must
        // outlive the engine.
        qmlRegisterSingletonInstance("Kavori", 1, 0, "ToastManager", &m_toasts);
        qmlRegisterType<ChannelProperty>("Kavori", 1, 0, "ChannelProperty");
        qmlRegisterType<RealtimeChannelValueModel>("Kavori", 1, 0, "RealtimeChannelValueModel");
        qmlRegisterType<MenuBarKeys>("Kavori", 1, 0, "MenuBarKeys");
        qmlRegisterType<SubtreeModel>("Kavori", 1, 0, "SubtreeModel");
        // Created by the tests themselves, where the program leaves that to the layout and panes.
        qmlRegisterType<FloatingGaugesPresenter>("Kavori", 1, 0, "FloatingGaugesPresenter");
        QDir().mkpath(QStringLiteral(PELLARIS_TEST_OUTPUT_DIR));
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/modules"));
        QQmlContext *context = engine->rootContext();
        // These four doubles belong to Setup, so undo counts and saved names last from one engine
        // to the next; config.reset() clears the counts.
        context->setContextProperty(QStringLiteral("config"), &m_config);
        context->setContextProperty(QStringLiteral("helpPresenter"), &m_help);
        context->setContextProperty(QStringLiteral("serializer"), &m_serializer);
        context->setContextProperty(QStringLiteral("screenMousePosition"), &m_cursor);
        context->setContextProperty(QStringLiteral("testOutputDir"), QStringLiteral(PELLARIS_TEST_OUTPUT_DIR));
        // Parented to the engine, so the values a test sets are deleted along with it.
        context->setContextProperty(QStringLiteral("liveFixture"), new LiveDataDouble(engine));
        // Each engine gets a fresh tree, so one test's expansions do not reach the next.
        context->setContextProperty(QStringLiteral("fileTreeFixture"), new FileTreeFixture(engine));
    }

private:
    ToastManagerDouble m_toasts;
    ConfigDouble m_config;
    HelpPresenterDouble m_help;
    SerializerDouble m_serializer;
    CursorDouble m_cursor;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_qmlmodules, Setup)
#include "tst_qmlmodules.moc"
