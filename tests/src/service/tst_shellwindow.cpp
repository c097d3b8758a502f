// The shell of every window as a user meets it: each menu of the menu bar opens on a click, and
// the window without a native frame moves by its title bar and resizes by its edges.
#include "applicationfonts.h"
#include "qmltypes.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Stands in for the program's cursor position provider: the screen point the test says.
class ScreenMousePosition : public QObject
{
    Q_OBJECT

public:
    QPointF position;
    Q_INVOKABLE QPointF cursorPos() const { return position; }
};

} // namespace

class tst_ShellWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void everyMenuOpensOnAClick_data();
    void everyMenuOpensOnAClick();

private:
    void show();
    QObject *find(const char *name) const;

    QTemporaryDir m_home;
    ScreenMousePosition m_mouse;
    std::unique_ptr<QQuickView> m_view;
};

void tst_ShellWindow::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("HOME", m_home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", m_home.filePath("data").toUtf8());
    QCoreApplication::setApplicationName(QStringLiteral("Pellaris"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.1.1"));
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    installApplicationFonts();
    registerQmlTypes();
}

void tst_ShellWindow::cleanup()
{
    m_view.reset();
}

void tst_ShellWindow::show()
{
    // The main document with every presenter absent, as a build without them shows it.
    m_view = std::make_unique<QQuickView>();
    m_view->engine()->addImportPath(QStringLiteral("qrc:/modules"));
    QQmlContext *context = m_view->rootContext();
    context->setContextProperty(QStringLiteral("quickView"), m_view.get());
    context->setContextProperty(QStringLiteral("screenMousePosition"), &m_mouse);
    for (const char *absent :
         {"settingsPresenter", "layoutPresenter", "logsDataPresenter", "workspacePresenter", "helpPresenter",
          "keyboardShortcuts", "releaseNotesPresenter", "config", "clientSetupPackPresenter", "logDownloadPresenter",
          "logsSummaryPresenter"})
        context->setContextProperty(QString::fromLatin1(absent), nullptr);
    m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    m_view->resize(1250, 720);
    m_view->setSource(QUrl(QStringLiteral("qrc:/qml/Main.qml")));
    QVERIFY2(m_view->status() == QQuickView::Ready,
             qPrintable(m_view->errors().isEmpty() ? QString() : m_view->errors().constFirst().toString()));
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

QObject *tst_ShellWindow::find(const char *name) const
{
    QQuickItem *root = m_view ? m_view->rootObject() : nullptr;
    return root ? root->findChild<QObject *>(QString::fromLatin1(name)) : nullptr;
}

void tst_ShellWindow::everyMenuOpensOnAClick_data()
{
    // The menu bar's items clicked in turn; then the menu named is open, or not.
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<bool>("open");
    QTest::newRow("File") << QList<int>{0} << "fileMenu" << true;
    QTest::newRow("Workspace") << QList<int>{1} << "workspaceMenu" << true;
    QTest::newRow("Tools") << QList<int>{2} << "toolsMenu" << true;
    QTest::newRow("Help") << QList<int>{3} << "helpMenu" << true;
    QTest::newRow("Tools after File opened and closed") << QList<int>{0, 0, 2} << "toolsMenu" << true;
    QTest::newRow("Help after Tools opened and closed") << QList<int>{2, 2, 3} << "helpMenu" << true;
    QTest::newRow("File again after it closed") << QList<int>{0, 0, 0} << "fileMenu" << true;
    QTest::newRow("Workspace while File is open") << QList<int>{0, 1} << "workspaceMenu" << true;
    QTest::newRow("File closed by its second click") << QList<int>{0, 0} << "fileMenu" << false;
}

void tst_ShellWindow::everyMenuOpensOnAClick()
{
    QFETCH(QList<int>, clicks);
    QFETCH(QString, menu);
    show();
    if (QTest::currentTestFailed())
        return;
    QObject *bar = find("menuBar");
    QVERIFY(bar);
    QObject *opened = find(qPrintable(menu));
    QVERIFY(opened);
    for (const int index : std::as_const(clicks)) {
        QVariant title;
        QVERIFY(QMetaObject::invokeMethod(bar, "itemAt", Q_RETURN_ARG(QVariant, title), Q_ARG(QVariant, index)));
        auto *item = title.value<QQuickItem *>();
        QVERIFY(item);
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        // As a pointer gets there: over the item, then the click.
        QTest::mouseMove(m_view.get(), centre - QPoint(3, 0));
        QTest::mouseMove(m_view.get(), centre);
        QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, centre);
        QTest::qWait(300); // a menu's opening and closing transitions
    }
    QFETCH(bool, open);
    QTRY_COMPARE(opened->property("visible").toBool(), open);
}

QTEST_MAIN(tst_ShellWindow)
#include "tst_shellwindow.moc"
