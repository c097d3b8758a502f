// The "Tables" popup of the main document, driven with the mouse and keys as a tuner would: new
// tables, their shape, cells, breakpoints and sorts, the cell colours, and the pushes to the
// worker. Pictures go to test-output/.
#include "applicationfonts.h"
#include "configurationpresenter.h"
#include "helppresenter.h"
#include "layoutpresenter.h"
#include "qmltypes.h"
#include "settingspresenter.h"
#include "tablesurfaceplot.h"

#include "messages_pellaris.pb.h"
#include "programwindow.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSettings>
#include <QStandardItemModel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <QtQuickTest/quicktest.h>

namespace {

// The log's channels, which the channel pickers offer, and what the title bar reads.
class LogsDouble : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QAbstractItemModel *channelListModel MEMBER channelListModel CONSTANT)
    Q_PROPERTY(QString referenceFileName MEMBER none CONSTANT)
    Q_PROPERTY(QString referenceSectorName MEMBER none CONSTANT)
    Q_PROPERTY(int circuitOrDragMode MEMBER autoNone CONSTANT)

public:
    enum Role { Name = Qt::UserRole + 1, ChannelId };
    explicit LogsDouble(QObject *parent = nullptr) : QObject(parent), channels(this)
    {
        channels.setItemRoleNames({{Name, "name"}, {ChannelId, "channelID"}});
        for (const auto &[name, id] : {std::pair{"Engine Speed", 0x100}, {"Throttle Position", 0x200}}) {
            auto *item = new QStandardItem;
            item->setData(QString::fromLatin1(name), Name);
            item->setData(id, ChannelId);
            channels.appendRow(item);
        }
    }
    QStandardItemModel channels;
    QAbstractItemModel *channelListModel = &channels;
    QString none;
    int autoNone = 4;
};

class AccessDouble : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool developer MEMBER developer NOTIFY developerChanged)

public:
    bool developer = false;

signals:
    void developerChanged();
};

class WorkerSyncDouble : public QObject
{
    Q_OBJECT

public:
    int pushes = 0;
    Q_INVOKABLE void pushToWorker() { ++pushes; }
};

QString outputDir()
{
    const QString dir = QStringLiteral(PELLARIS_TEST_OUTPUT_DIR);
    QDir().mkpath(dir);
    return dir;
}

// A table channel of `columns` × `rows` over engine speed and throttle whose cells rise from 0
// along each row and on down the rows, with breakpoints 10, 20, … on both axes.
void addGradientTable(api::PellarisClientConfig *client, int columns, int rows)
{
    api::TableChannel *channel = client->mutable_tablechannels()->add_tablechannels();
    channel->set_name("Fuel trim");
    api::Table *table = channel->mutable_table();
    table->set_columncount(uint32_t(columns));
    table->set_rowcount(uint32_t(rows));
    table->set_columnchannelid(0x100);
    table->set_rowchannelid(0x200);
    for (int c = 0; c < columns; ++c)
        table->add_columnheaders(10.0 * (c + 1));
    for (int r = 0; r < rows; ++r) {
        table->add_rowheaders(10.0 * (r + 1));
        api::TableRow *row = table->add_rows();
        for (int c = 0; c < columns; ++c)
            row->add_columns(double(r * columns + c));
    }
}

} // namespace

class tst_TablesConfig : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void newTableShowsOneCellAndPushes();
    void shapeCellsBreakpointsAndSorts();
    void axisSizeIsHeld_data();
    void axisSizeIsHeld();
    void valueDragIsOneUndoStep();
    void selectionByPointerAndKeys();
    void wheelScrollsCellsWithTheirBreakpoints();
    void channelsTitleTheAxes();
    void versionOnlyForDevelopers_data();
    void versionOnlyForDevelopers();
    void cellColoursRunAquaToRed();
    void surfaceSelectsAndDragsCells();

private:
    void open();
    QQuickItem *item(const QString &name) const;
    QObject *popup() const { return m_view->rootObject()->findChild<QObject *>(QStringLiteral("tablesPopup")); }
    QPoint centre(QQuickItem *item) const;
    void settle(const QString &name);
    void click(const QString &name, Qt::KeyboardModifiers modifiers = {});
    void type(const QString &text);
    void newTable();
    QVariant read(const QString &path) { return m_config->read(path, ConfigurationPresenter::Client); }

    QTemporaryDir m_home;
    std::unique_ptr<SettingsPresenter> m_settings;
    std::unique_ptr<LayoutPresenter> m_layout;
    std::unique_ptr<HelpPresenter> m_help;
    std::unique_ptr<ConfigurationPresenter> m_config;
    std::unique_ptr<LogsDouble> m_logs;
    std::unique_ptr<AccessDouble> m_access;
    std::unique_ptr<WorkerSyncDouble> m_sync;
    std::unique_ptr<QQuickView> m_view;
};

#define OPEN()                                                                                                         \
    do {                                                                                                               \
        open();                                                                                                        \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

// The popup over a configuration holding one gradient table.
#define OPEN_WITH_TABLE(columns, rows)                                                                                 \
    do {                                                                                                               \
        auto client = std::make_shared<api::PellarisClientConfig>();                                                   \
        addGradientTable(client.get(), columns, rows);                                                                 \
        m_config->setBinaryClientConfiguration(client);                                                                \
        OPEN();                                                                                                        \
    } while (false)

void tst_TablesConfig::initTestCase()
{
    QVERIFY(m_home.isValid());
    QCoreApplication::setApplicationName(QStringLiteral("Pellaris"));
    // The surface's own run asks for OpenGL to draw it; every other run paints in software.
    ProgramWindow::setUpSoftwareWindow(m_home);
}

void tst_TablesConfig::init()
{
    QSettings().clear();
    m_settings = std::make_unique<SettingsPresenter>();
    m_layout = std::make_unique<LayoutPresenter>(m_settings.get());
    m_layout->set_isPrimaryWindow(true);
    m_help = std::make_unique<HelpPresenter>();
    QVERIFY(m_help->loadTopics(QStringLiteral(":/config/help-topics.yaml")));
    m_config = std::make_unique<ConfigurationPresenter>(nullptr, QStringLiteral("api"),
                                                        api::EnumReflectionAnchor_descriptor());
    m_config->setBinaryClientConfiguration(std::make_shared<api::PellarisClientConfig>());
    m_logs = std::make_unique<LogsDouble>();
    m_access = std::make_unique<AccessDouble>();
    m_sync = std::make_unique<WorkerSyncDouble>();
}

void tst_TablesConfig::cleanup()
{
    m_view.reset();
    m_sync.reset();
    m_access.reset();
    m_logs.reset();
    m_config.reset();
    m_help.reset();
    m_layout.reset();
    m_settings.reset();
}

// The main document with the configuration, then the popup opened from its menu entry.
void tst_TablesConfig::open()
{
    m_view = std::make_unique<QQuickView>();
    m_view->engine()->addImportPath(QStringLiteral("qrc:/modules"));
    QQmlContext *context = m_view->rootContext();
    context->setContextProperty(QStringLiteral("quickView"), m_view.get());
    context->setContextProperty(QStringLiteral("settingsPresenter"), m_settings.get());
    context->setContextProperty(QStringLiteral("layoutPresenter"), m_layout.get());
    context->setContextProperty(QStringLiteral("helpPresenter"), m_help.get());
    context->setContextProperty(QStringLiteral("config"), m_config.get());
    context->setContextProperty(QStringLiteral("logsDataPresenter"), m_logs.get());
    context->setContextProperty(QStringLiteral("access"), m_access.get());
    context->setContextProperty(QStringLiteral("mathConfigSync"), m_sync.get());
    m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    m_view->resize(1250, 720);
    m_view->setSource(QUrl(QStringLiteral("qrc:/qml/Main.qml")));
    QVERIFY2(m_view->status() == QQuickView::Ready,
             qPrintable(m_view->errors().isEmpty() ? QString() : m_view->errors().constFirst().toString()));
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    QVERIFY(ProgramWindow::waitForFirstFrame(m_view.get()));
    QObject *entry = m_view->rootObject()->findChild<QObject *>(QStringLiteral("tablesItem"));
    QVERIFY(entry);
    QVERIFY(entry->property("enabled").toBool());
    // The popup, made by the entry, takes input once its entering has finished, which its
    // `opened` tells.
    QVERIFY(QMetaObject::invokeMethod(entry, "triggered"));
    QVERIFY(popup());
    QTRY_VERIFY(item(QStringLiteral("tablesConfigView")));
    QTRY_VERIFY(popup()->property("opened").toBool());
    // The layouts of a freshly loaded view place its controls only when they have run.
    QTRY_VERIFY(item(QStringLiteral("tableList"))->height() > 0);
}

// Searched through the visual tree: the cells of a table view are no object children of it.
QQuickItem *tst_TablesConfig::item(const QString &name) const
{
    QList<QQuickItem *> pending{m_view ? m_view->contentItem() : nullptr};
    while (!pending.isEmpty()) {
        QQuickItem *next = pending.takeFirst();
        if (!next)
            continue;
        if (next->objectName() == name)
            return next;
        pending.append(next->childItems());
    }
    return nullptr;
}

QPoint tst_TablesConfig::centre(QQuickItem *item) const
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Positions are only right once the layouts have run and the item stays where it is.
void tst_TablesConfig::settle(const QString &name)
{
    QTRY_VERIFY2(item(name) && item(name)->isVisible(), qPrintable(name));
    QPoint last = centre(item(name));
    QTRY_VERIFY(QQuickTest::qWaitForPolish(m_view.get()) && std::exchange(last, centre(item(name))) == last);
    // The table's delegates are made bit by bit inside the popup's loader, and the pointer area
    // over them takes the table's size only once they all are: a cell can show before a press on
    // it reaches the table.
    if (name.startsWith(QStringLiteral("cell_"))) {
        QTRY_VERIFY(item(QStringLiteral("cellPointer")));
        QTRY_VERIFY(item(QStringLiteral("cellPointer"))
                        ->contains(item(QStringLiteral("cellPointer"))->mapFromScene(QPointF(centre(item(name))))));
    }
}

void tst_TablesConfig::click(const QString &name, Qt::KeyboardModifiers modifiers)
{
    settle(name);
    // The pointer arrives before it presses, as a hand's does.
    QTest::mouseMove(m_view.get(), centre(item(name)));
    QTest::mouseClick(m_view.get(), Qt::LeftButton, modifiers, centre(item(name)));
}

// Keys go to the focused control; Enter confirms.
void tst_TablesConfig::type(const QString &text)
{
    for (const QChar ch : text)
        QTest::keyClick(m_view.get(), ch.toLatin1());
    QTest::keyClick(m_view.get(), Qt::Key_Return);
}

void tst_TablesConfig::newTable()
{
    click(QStringLiteral("newTableButton"));
    QTRY_VERIFY(item(QStringLiteral("tableEdit"))->height() > 0);
}

void tst_TablesConfig::newTableShowsOneCellAndPushes()
{
    OPEN();
    QCOMPARE(m_sync->pushes, 1);
    QCOMPARE(m_help->contextTopic(), QStringLiteral("tables"));
    newTable();
    QCOMPARE(m_config->size("tableChannels.tableChannels", ConfigurationPresenter::Client), 1);
    QCOMPARE(read("tableChannels.tableChannels[0].name").toString(), QStringLiteral("New Table"));
    QCOMPARE(read("tableChannels.tableChannels[0].table.columnCount").toUInt(), 1u);
    QCOMPARE(read("tableChannels.tableChannels[0].table.rowCount").toUInt(), 1u);
    QCOMPARE(m_config->size("tableChannels.tableChannels[0].table.rows[0].columns", ConfigurationPresenter::Client), 1);
    // The grid shows the single cell without any further step.
    QQuickItem *edit = item(QStringLiteral("tableEdit"));
    QTRY_COMPARE(edit->property("rows").toInt(), 1);
    QTRY_COMPARE(edit->property("columns").toInt(), 1);
    QTRY_VERIFY(item(QStringLiteral("cell_0_0")));
    QVERIFY(item(QStringLiteral("columnBreakpoint0")));
    QVERIFY(item(QStringLiteral("rowBreakpoint0")));
    QCOMPARE(item(QStringLiteral("tableNameInput"))->property("text").toString(), QStringLiteral("New Table"));

    // A second one is added after it and shown in its place.
    newTable();
    QCOMPARE(m_config->size("tableChannels.tableChannels", ConfigurationPresenter::Client), 2);
    QCOMPARE(item(QStringLiteral("tablesConfigView"))->property("tableIndex").toInt(), 1);

    QVERIFY(QMetaObject::invokeMethod(popup(), "close"));
    QCOMPARE(m_sync->pushes, 2);
}

void tst_TablesConfig::shapeCellsBreakpointsAndSorts()
{
    OPEN();
    newTable();
    const QString table = QStringLiteral("tableChannels.tableChannels[0].table");
    click(QStringLiteral("columnCountSpinBox"));
    QTest::keyClick(m_view.get(), Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("6"));
    click(QStringLiteral("rowCountSpinBox"));
    QTest::keyClick(m_view.get(), Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("4"));
    QCOMPARE(read(table + ".columnCount").toUInt(), 6u);
    QCOMPARE(read(table + ".rowCount").toUInt(), 4u);
    QCOMPARE(m_config->size(table + ".rows", ConfigurationPresenter::Client), 4);
    QCOMPARE(m_config->size(table + ".rows[3].columns", ConfigurationPresenter::Client), 6);
    settle(QStringLiteral("cell_3_5"));

    // A double click opens the cell's editor; a click and typing on a cell opens it with the
    // typed text. One cell changes at a time.
    settle(QStringLiteral("cell_1_2"));
    QTest::mouseDClick(m_view.get(), Qt::LeftButton, {}, centre(item(QStringLiteral("cell_1_2"))));
    QTRY_VERIFY(item(QStringLiteral("cellEditor")));
    QTest::keyClick(m_view.get(), Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("42.5"));
    QCOMPARE(read(table + ".rows[1].columns[2]").toDouble(), 42.5);
    click(QStringLiteral("cell_3_0"));
    type(QStringLiteral("-7"));
    QCOMPARE(read(table + ".rows[3].columns[0]").toDouble(), -7.0);
    // A text that is no number writes nothing.
    click(QStringLiteral("cell_0_0"));
    type(QStringLiteral("1x"));
    QCOMPARE(read(table + ".rows[0].columns[0]").toDouble(), 0.0);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 6; ++c) {
            const double expected = r == 1 && c == 2 ? 42.5 : r == 3 && c == 0 ? -7.0 : 0.0;
            QCOMPARE(read(table + QStringLiteral(".rows[%1].columns[%2]").arg(r).arg(c)).toDouble(), expected);
        }
    }
    QTRY_COMPARE(item(QStringLiteral("cell_1_2"))->findChild<QQuickItem *>()->property("text").toString(),
                 QStringLiteral("42.5"));

    // Breakpoints are typed in place, then the sorts put each axis in order.
    const QList<double> columnValues{50, 10, 40, 20, 60, 30};
    for (int c = 0; c < columnValues.size(); ++c) {
        click(QStringLiteral("columnBreakpoint%1").arg(c));
        type(QString::number(columnValues[c]));
    }
    const QList<double> rowValues{3, 1, 4, 2};
    for (int r = 0; r < rowValues.size(); ++r) {
        click(QStringLiteral("rowBreakpoint%1").arg(r));
        type(QString::number(rowValues[r]));
    }
    QCOMPARE(read(table + ".columnHeaders").toList().size(), 6);
    QCOMPARE(read(table + ".columnHeaders[0]").toDouble(), 50.0);
    QCOMPARE(read(table + ".rowHeaders[3]").toDouble(), 2.0);
    click(QStringLiteral("sortColumnsButton"));
    for (int c = 0; c < 6; ++c)
        QCOMPARE(read(table + QStringLiteral(".columnHeaders[%1]").arg(c)).toDouble(), 10.0 * (c + 1));
    QCOMPARE(read(table + ".rowHeaders[0]").toDouble(), 3.0);
    click(QStringLiteral("sortRowsButton"));
    for (int r = 0; r < 4; ++r)
        QCOMPARE(read(table + QStringLiteral(".rowHeaders[%1]").arg(r)).toDouble(), double(r + 1));
    QTRY_COMPARE(item(QStringLiteral("columnBreakpoint5"))->findChild<QQuickItem *>()->property("text").toString(),
                 QStringLiteral("60"));
}

void tst_TablesConfig::axisSizeIsHeld_data()
{
    QTest::addColumn<QString>("spinBox");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<uint>("columns");
    QTest::addColumn<uint>("rows");
    QTest::newRow("300 columns") << "columnCountSpinBox" << "300" << 256u << 1u;
    QTest::newRow("300 rows") << "rowCountSpinBox" << "300" << 1u << 256u;
    QTest::newRow("256 rows") << "rowCountSpinBox" << "256" << 1u << 256u;
    QTest::newRow("no columns") << "columnCountSpinBox" << "0" << 1u << 1u;
}

void tst_TablesConfig::axisSizeIsHeld()
{
    QFETCH(QString, spinBox);
    QFETCH(QString, typed);
    QFETCH(uint, columns);
    QFETCH(uint, rows);
    OPEN();
    newTable();
    click(spinBox);
    QTest::keyClick(m_view.get(), Qt::Key_A, Qt::ControlModifier);
    type(typed);
    QCOMPARE(read("tableChannels.tableChannels[0].table.columnCount").toUInt(), columns);
    QCOMPARE(read("tableChannels.tableChannels[0].table.rowCount").toUInt(), rows);
    QCOMPARE(m_config->size("tableChannels.tableChannels[0].table.rows", ConfigurationPresenter::Client), int(rows));
    QTRY_COMPARE(item(spinBox)->property("value").toUInt(), spinBox.startsWith("column") ? columns : rows);
}

// Ctrl and a drag up raise the pressed cell as the pointer moves; the whole drag is undone at
// once, and only in this popup's history.
void tst_TablesConfig::valueDragIsOneUndoStep()
{
    OPEN_WITH_TABLE(3, 2);
    const QString cell = QStringLiteral("tableChannels.tableChannels[0].table.rows[1].columns[1]");
    QCOMPARE(read(cell).toDouble(), 4.0);
    settle(QStringLiteral("cell_1_1"));
    const QPoint from = centre(item(QStringLiteral("cell_1_1")));
    QTest::mousePress(m_view.get(), Qt::LeftButton, Qt::ControlModifier, from);
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(m_view.get(), from - QPoint(0, 10 * step));
    QTest::mouseRelease(m_view.get(), Qt::LeftButton, Qt::ControlModifier, from - QPoint(0, 40));
    // 40 pixels at 0.1 each.
    QVERIFY(qAbs(read(cell).toDouble() - 8.0) < 1e-9);
    QCOMPARE(item(QStringLiteral("tableEdit"))->property("selX1").toInt(), 1);
    QCOMPARE(item(QStringLiteral("tableEdit"))->property("selY2").toInt(), 2);
    // An edit of another view's history stays.
    m_config->modify(ConfigurationCommand::Edit, QStringLiteral("tableChannels.tableChannels[0].name"),
                     QStringLiteral("Ignition trim"), ConfigurationPresenter::Client);
    QTest::keyClick(m_view.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(read(cell).toDouble(), 4.0);
    QCOMPARE(read("tableChannels.tableChannels[0].name").toString(), QStringLiteral("Ignition trim"));
    QTest::keyClick(m_view.get(), Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(qAbs(read(cell).toDouble() - 8.0) < 1e-9);
}

// A click selects one cell, Shift and a click or an arrow stretch the rectangle from it, and a
// drag selects the cells it crosses.
void tst_TablesConfig::selectionByPointerAndKeys()
{
    OPEN_WITH_TABLE(6, 4);
    QQuickItem *edit = item(QStringLiteral("tableEdit"));
    const auto selection = [&] {
        return QList<int>{edit->property("selX1").toInt(), edit->property("selY1").toInt(),
                          edit->property("selX2").toInt(), edit->property("selY2").toInt()};
    };
    QCOMPARE(selection(), (QList<int>{-1, -1, -1, -1}));
    click(QStringLiteral("cell_2_3"));
    QCOMPARE(selection(), (QList<int>{3, 2, 4, 3}));
    click(QStringLiteral("cell_0_1"), Qt::ShiftModifier);
    QCOMPARE(selection(), (QList<int>{1, 0, 4, 3}));
    QTest::keyClick(m_view.get(), Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(selection(), (QList<int>{2, 0, 4, 3}));
    QTest::keyClick(m_view.get(), Qt::Key_Down);
    QCOMPARE(selection(), (QList<int>{2, 1, 3, 2}));
    const QPoint from = centre(item(QStringLiteral("cell_3_5")));
    QTest::mousePress(m_view.get(), Qt::LeftButton, {}, from);
    QTest::mouseMove(m_view.get(), centre(item(QStringLiteral("cell_2_4"))));
    QTest::mouseMove(m_view.get(), centre(item(QStringLiteral("cell_1_4"))));
    QTest::mouseRelease(m_view.get(), Qt::LeftButton, {}, centre(item(QStringLiteral("cell_1_4"))));
    QCOMPARE(selection(), (QList<int>{4, 1, 6, 4}));
    // Selecting writes nothing.
    QVERIFY(m_config->undoHistory().value(QStringLiteral("tablesConfig")).isEmpty());
}

// A table larger than the popup scrolls by the wheel, and each breakpoint strip stays beside
// its cells.
void tst_TablesConfig::wheelScrollsCellsWithTheirBreakpoints()
{
    OPEN_WITH_TABLE(40, 60);
    settle(QStringLiteral("cell_0_0"));
    settle(QStringLiteral("tableCells"));
    QQuickItem *cells = item(QStringLiteral("tableCells"));
    QTRY_COMPARE(cells->property("contentHeight").toReal(), 60 * 26.0);
    const QPointF at = centre(cells);
    for (const QPoint delta : {QPoint(0, -240), QPoint(-120, 0)}) {
        QWheelEvent wheel(at, m_view->mapToGlobal(at), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_view.get(), &wheel);
    }
    QCOMPARE(cells->property("contentY").toReal(), 6 * 26.0);
    QCOMPARE(cells->property("contentX").toReal(), 3 * 64.0);
    QTRY_COMPARE(item(QStringLiteral("rowAxis"))->property("contentY").toReal(), 6 * 26.0);
    QTRY_COMPARE(item(QStringLiteral("columnAxis"))->property("contentX").toReal(), 3 * 64.0);
    // The first rows and columns shown are those the strips show.
    QTRY_VERIFY(item(QStringLiteral("rowBreakpoint6")));
    QTRY_VERIFY(item(QStringLiteral("columnBreakpoint3")));
    QTRY_VERIFY(item(QStringLiteral("cell_6_3")));
    QCOMPARE(item(QStringLiteral("rowBreakpoint6"))->mapToScene(QPointF()).y(),
             item(QStringLiteral("cell_6_3"))->mapToScene(QPointF()).y());
    QCOMPARE(item(QStringLiteral("columnBreakpoint3"))->mapToScene(QPointF()).x(),
             item(QStringLiteral("cell_6_3"))->mapToScene(QPointF()).x());
}

void tst_TablesConfig::channelsTitleTheAxes()
{
    OPEN();
    newTable();
    QCOMPARE(item(QStringLiteral("tableCaptionX"))->isVisible(), false);
    // The pickers take the log's channels by the keys; each axis is titled by its channel.
    click(QStringLiteral("columnChannelPicker"));
    QTest::keyClick(m_view.get(), Qt::Key_Escape);
    QTest::keyClick(m_view.get(), Qt::Key_Down);
    click(QStringLiteral("rowChannelPicker"));
    QTest::keyClick(m_view.get(), Qt::Key_Escape);
    QTest::keyClick(m_view.get(), Qt::Key_Down);
    QTest::keyClick(m_view.get(), Qt::Key_Down);
    QCOMPARE(read("tableChannels.tableChannels[0].table.columnChannelId").toUInt(), 0x100u);
    QCOMPARE(read("tableChannels.tableChannels[0].table.rowChannelId").toUInt(), 0x200u);
    QTRY_COMPARE(item(QStringLiteral("tableCaptionX"))->property("text").toString(), QStringLiteral("Engine Speed"));
    QTRY_COMPARE(item(QStringLiteral("tableCaptionY"))->property("text").toString(), QStringLiteral("Throttle Position"));
    QVERIFY(item(QStringLiteral("tableCaptionY"))->isVisible());
}

void tst_TablesConfig::versionOnlyForDevelopers_data()
{
    QTest::addColumn<bool>("developer");
    QTest::newRow("developer") << true;
    QTest::newRow("tuner") << false;
}

void tst_TablesConfig::versionOnlyForDevelopers()
{
    QFETCH(bool, developer);
    m_access->developer = developer;
    OPEN();
    QQuickItem *version = item(QStringLiteral("tablesVersionInput"));
    QVERIFY(version);
    QCOMPARE(version->isVisible(), developer);
    if (!developer)
        return;
    click(QStringLiteral("tablesVersionInput"));
    QTest::keyClick(m_view.get(), Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("7"));
    QCOMPARE(read("tableChannels.version").toUInt(), 7u);
}

// A 6 × 4 table rising from 0 to 23: its lowest cell is drawn aqua, its middle yellow and its
// highest red.
void tst_TablesConfig::cellColoursRunAquaToRed()
{
    OPEN_WITH_TABLE(6, 4);
    settle(QStringLiteral("cell_3_5"));
    const QImage image = m_view->grabWindow();
    QVERIFY(image.save(outputDir() + "/tables-config.png"));
    const auto probe = [&](const char *name) {
        QQuickItem *cell = item(QString::fromLatin1(name));
        // Inside the border, clear of the centred text.
        const QPointF at = cell->mapToScene(QPointF(4, 4)) * image.devicePixelRatio();
        return image.pixelColor(at.toPoint());
    };
    struct Expected {
        const char *cell;
        QColor colour;
    };
    // Cell 12 of 0 … 23 sits just past the middle of the scale, where yellow begins to turn orange.
    for (const Expected &e : {Expected{"cell_0_0", QColor(0, 255, 255)}, Expected{"cell_3_5", QColor(255, 0, 0)},
                              Expected{"cell_2_0", QColor(255, 255, 0)}}) {
        const QColor seen = probe(e.cell);
        const int distance = qAbs(seen.red() - e.colour.red()) + qAbs(seen.green() - e.colour.green())
            + qAbs(seen.blue() - e.colour.blue());
        QVERIFY2(distance < 40, qPrintable(QStringLiteral("%1: %2").arg(e.cell, seen.name())));
    }
}

// The surface beside the grid picks and drags the same cells: a click on a vertex selects its
// cell, a Shift-click stretches the rectangle, and a long press with an upward drag changes the
// cell by a tenth of the value range as one step of the undo history.
void tst_TablesConfig::surfaceSelectsAndDragsCells()
{
    OPEN_WITH_TABLE(6, 4);
    settle(QStringLiteral("cell_3_5"));
    auto *surface = qobject_cast<TableSurfacePlot *>(item(QStringLiteral("tableSurface")));
    QVERIFY(surface);
    QQuickItem *cells = item(QStringLiteral("tableCells"));
    QVERIFY(surface->mapToScene(QPointF(0, 0)).x() >= cells->mapToScene(QPointF(cells->width(), 0)).x());
    QTRY_COMPARE(surface->sharedData()->view.grid.columnHeaders.size(), 6);
    QCOMPARE(surface->captionX(), QStringLiteral("Engine Speed"));
    QVERIFY(std::isnan(surface->activeX()));
    const auto vertex = [&](int column, int row) {
        SurfaceGrid grid;
        {
            QMutexLocker lock(&surface->sharedData()->mutex);
            grid = surface->sharedData()->view.grid;
        }
        const QMatrix4x4 m = buildViewMatrix(surface->zoom(), surface->elevation() - 90.0, surface->rotation(),
                                             surface->width() / surface->height());
        const QVector3D p =
            projectToItem(m, surfaceVertex(grid, surfaceSpans(grid), column, row), surface->width(), surface->height());
        return surface->mapToScene(QPointF(p.x(), p.y())).toPoint();
    };
    QQuickItem *edit = item(QStringLiteral("tableEdit"));
    const auto selection = [&] {
        return QList<int>{edit->property("selX1").toInt(), edit->property("selY1").toInt(),
                          edit->property("selX2").toInt(), edit->property("selY2").toInt()};
    };
    QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, vertex(4, 1));
    QCOMPARE(selection(), (QList<int>{4, 1, 5, 2}));
    QCOMPARE(surface->selX2(), 5);
    QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::ShiftModifier, vertex(1, 3));
    QCOMPARE(selection(), (QList<int>{1, 1, 5, 4}));

    const QString cell = QStringLiteral("tableChannels.tableChannels[0].table.rows[2].columns[3]");
    QCOMPARE(read(cell).toDouble(), 15.0);
    const QPoint at = vertex(3, 2);
    QTest::mousePress(m_view.get(), Qt::LeftButton, {}, at);
    QVERIFY(surface->longPressPending());
    surface->beginValueDrag(); // what the long press does after its time
    QTest::mouseMove(m_view.get(), at - QPoint(0, 30));
    QTest::mouseMove(m_view.get(), at - QPoint(0, 60));
    QTest::mouseRelease(m_view.get(), Qt::LeftButton, {}, at - QPoint(0, 60));
    // The range is 23 as the drag begins; the second step sees the range the first one widened.
    QVERIFY2(read(cell).toDouble() > 15.0 + 2.2, qPrintable(read(cell).toString()));
    QCOMPARE(selection(), (QList<int>{3, 2, 4, 3}));
    QCOMPARE(surface->sharedData()->view.grid.values.at(3).at(2), float(read(cell).toDouble()));
    QTest::keyClick(m_view.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(read(cell).toDouble(), 15.0);

    surface->setActiveX(35);
    surface->setActiveY(25);
    QTRY_VERIFY(surface->sharedData()->view.grid.values.at(3).at(2) == 15.0f);
    const bool drawn = m_view->rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL;
    const QImage image = m_view->grabWindow();
    QVERIFY(image.save(outputDir() + (drawn ? "/tables-config-surface.png" : "/tables-config-surface-software.png")));
    if (drawn) {
        // Inside the cell between columns 4 and 5 of the last rows: the high end of the ramp.
        const QColor seen = image.pixelColor(
            surface->mapToScene(QPointF(projectToItem(buildViewMatrix(1.0, -30.0, 0.0, surface->width() / surface->height()),
                                                      QVector3D(0.9f, 0.83f, 0.85f), surface->width(), surface->height())
                                            .toPointF()))
                .toPoint());
        QVERIFY2(seen.red() > 200 && seen.blue() < 80, qPrintable(seen.name()));
    }
}

QTEST_MAIN(tst_TablesConfig)
#include "tst_tablesconfig.moc"
