// The program's QML types and value type names: which rows QML may create, the reasons of those
// it refuses, the value type aliases, and the colour picker module registered first.
#include "analysistypes.h"
#include "cartesiancarpath.h"
#include "channelproperties.h"
#include "colorvalue.h"
#include "eventloader.h"
#include "gpuxyplot.h"
#include "lineplotdrawing.h"
#include "logbar.h"
#include "logchanneldatabasesnapshot.h"
#include "logsdatamodel.h"
#include "qmltypes.h"
#include "trackdefinition.h"
#include "tracklibrary.h"
#include "tracktriangulation.h"
#include "typedefinitions.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

// Checks the names under which C++ types are offered to QML and to Qt's meta-type system.
// initTestCase registers the types once, and the later tests look at what that left in the
// process-wide registries. Two tests are table-driven: a data function fills the rows and its
// partner runs once for each of them. Creation, refusal and imports are tested by compiling small
// inline QML documents on an engine made for that test, while the value types are looked up by the
// text of their names.
class tst_QmlTypes : public QObject
{
    Q_OBJECT

private slots:
    // Must run before the other tests: the import of Kavori 1.0 and the lookups by name depend on
    // this registration. Qt Test calls it once, ahead of the first test function.
    void initTestCase() { registerQmlTypes(); }
    void rows_data();
    void rows();
    void valueTypeNames();
    void metaTypeNames_data();
    void metaTypeNames();
    void colorValueOffers();
    void gpuXyPlotElementName();
    void colorPickerImports();
};

// A null refusal marks a type that QML may create; any other text is part of the error expected.
// Use QString() for a creatable row, not "": an empty but non-null string would send the row down
// the error branch, where contains("") is true for whatever error comes.
void tst_QmlTypes::rows_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("BossModelFilter") << "BossModelFilter" << QString();
    QTest::newRow("ColorValue") << "ColorValue" << QString();
    QTest::newRow("ChannelProperty") << "ChannelProperty" << QString();
    QTest::newRow("PlotPresenter") << "PlotPresenter" << QString();
    QTest::newRow("TableSurfacePlot") << "TableSurfacePlot" << QString();
    QTest::newRow("RealtimeChannelValueModel") << "RealtimeChannelValueModel" << QString();
    QTest::newRow("ExprHighlighter") << "ExprHighlighter" << QString();
    QTest::newRow("ChannelPreferencesPresenter") << "ChannelPreferencesPresenter"
                                                 << "Can not create this class";
    QTest::newRow("HistogramSettings") << "HistogramSettings"
                                       << "HistogramSettings is created by PlotPresenter";
    QTest::newRow("ChannelSetupModel") << "ChannelSetupModel"
                                       << "ChannelSetupModel is created by PlotPresenter";
    QTest::newRow("ChannelModsModel") << "ChannelModsModel"
                                      << "ChannelModsModel is owned by LogsDataPresenter";
    QTest::newRow("SessionConstantsModel") << "SessionConstantsModel"
                                           << "SessionConstantsModel is owned by LogsDataPresenter";
    // No reason of its own: QML's words.
    QTest::newRow("LogsDataPresenter") << "LogsDataPresenter"
                                       << "Element is not creatable.";
    QTest::newRow("FileSystemModel") << "FileSystemModel"
                                     << "Element is not creatable.";
}

// Puts the name into a one-object document, so "ColorValue" gives "property var item: ColorValue
// {}". A refused type already fails when setData compiles this, so create() is called just for the
// creatable rows.
void tst_QmlTypes::rows()
{
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The URL only names the document in error messages and serves as its base; the text comes
    // from the string, so no such resource has to exist.
    component.setData(
        QStringLiteral("import QtQml\nimport Kavori 1.0\nQtObject { property var item: %1 {} }").arg(name).toUtf8(),
        QUrl(QStringLiteral("qrc:/row.qml")));
    if (refusal.isNull()) {
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        // Being ready proves only that the document compiled. Creating it also runs the type's
        // construction, and the item property must then hold a real object. The pointer is
        // declared after the engine and component, so the object is destroyed before them.
        std::unique_ptr<QObject> object(component.create());
        QVERIFY(object);
        QVERIFY(object->property("item").value<QObject *>());
        return;
    }
    QVERIFY(component.isError());
    const QString errors = component.errorString();
    // A substring match, since errorString() also carries the URL and position of the error.
    QVERIFY2(errors.contains(refusal), qPrintable(errors));
}

void tst_QmlTypes::valueTypeNames()
{
    // Two unknown names would also compare equal, both giving an invalid meta-type. The comparison
    // with fromType<LapIdentifier>() below rules that out.
    QCOMPARE(QMetaType::fromName("LapIdentifier"), QMetaType::fromName("FileIdentifier"));
    // Checked while compiling. In Qt 6 QPair is an alias of std::pair, so either spelling in the
    // declaration satisfies it.
    static_assert(
        std::is_same_v<LapIdentifier, std::pair<QString, int>> || std::is_same_v<LapIdentifier, QPair<QString, int>>);
    QCOMPARE(QMetaType::fromName("LapIdentifier"), QMetaType::fromType<LapIdentifier>());
    QCOMPARE(QMetaType::fromName("LogXValue"), QMetaType::fromType<double>());
    QCOMPARE(QMetaType::fromName("QSet<QString>"), QMetaType::fromType<QSet<QString>>());
    QCOMPARE(QMetaType::fromName("QSet<LapIdentifier>"), QMetaType::fromType<QSet<LapIdentifier>>());
    QVERIFY(QMetaType::fromName("QSet<QString>") != QMetaType::fromName("QSet<LapIdentifier>"));
    QCOMPARE(QMetaType::fromName("KavoriId::Raw"), QMetaType::fromType<quint32>());
    // Only asks that these names are known; metaTypeNames ties each of them to its type.
    for (const char *name : {"TrackMapInformation", "TrackFileSummaryInformation", "LogChannelDatabaseSnapshot",
                             "QVector<LogFileSummary>", "LogsDataModel::CircuitOrDragMode", "ChannelIDToBars"})
        QVERIFY2(QMetaType::fromName(name).isValid(), name);
}

// The names queued signals and bindings carry values by, each resolving to its own type.
void tst_QmlTypes::metaTypeNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QMetaType>("type");
    // The name serves as both the row's tag and the text looked up, so a failing row shows which
    // name did not resolve.
    const auto row = [](const char *name, QMetaType type) { QTest::newRow(name) << QByteArray(name) << type; };
    // In Qt 6 QVector is an alias of QList, but the lookup goes by text. The QVector spelling has
    // to resolve to the QList type, so keep the names as written here.
    row("QVector<TrackTriangulation::Triangle>", QMetaType::fromType<QList<TrackTriangulation::Triangle>>());
    row("TrackTriangulation::Triangle", QMetaType::fromType<TrackTriangulation::Triangle>());
    row("CarPathTemporalCoordinates", QMetaType::fromType<QList<double>>());
    row("CarPathSpatialCoordinates", QMetaType::fromType<QList<CarPathCoordinate>>());
    row("QVector<TrackFileSummaryInformation>", QMetaType::fromType<QList<TrackFileSummaryInformation>>());
    row("TrackFileSummaryInformation", QMetaType::fromType<TrackFileSummaryInformation>());
    row("ChannelIDToLogYValue", QMetaType::fromType<QMap<KavoriId, double>>());
    row("SharedBars", QMetaType::fromType<std::shared_ptr<QList<LogBar>>>());
    // Not interchangeable with ChannelIDToBars in the next row: this map holds shared pointers to
    // lists of bars, that one the lists themselves.
    row("ChannelIDToSharedBars", QMetaType::fromType<QMap<KavoriId, SharedBars>>());
    row("ChannelIDToBars", QMetaType::fromType<QMap<KavoriId, QList<LogBar>>>());
    row("LogXValue", QMetaType::fromType<double>());
    row("QList<KavoriId>", QMetaType::fromType<QList<KavoriId>>());
    row("QSet<KavoriId>", QMetaType::fromType<QSet<KavoriId>>());
    row("TrackMapInformation", QMetaType::fromType<TrackMapInformation>());
    row("CartesianTrackPaths", QMetaType::fromType<CartesianTrackPaths>());
    row("CartesianCarPath", QMetaType::fromType<QList<QVector3D>>());
    row("RaceMilestoneInformation", QMetaType::fromType<RaceMilestoneInformation>());
    row("QVector<RaceMilestoneInformation>", QMetaType::fromType<QList<RaceMilestoneInformation>>());
    row("QVector<SectorGroup>", QMetaType::fromType<QList<SectorGroup>>());
    row("QVector<TrackSector>", QMetaType::fromType<QList<TrackSector>>());
    row("QVector<LinePlotDrawing::RaceMilestonUIElement>",
        QMetaType::fromType<QList<LinePlotDrawing::RaceMilestonUIElement>>());
    row("LinePlotDrawing::RaceMilestonUIElement", QMetaType::fromType<LinePlotDrawing::RaceMilestonUIElement>());
    row("QVector<LogFileSummary>", QMetaType::fromType<QList<LogFileSummary>>());
    // This name and FileIdentifier are two names for one type, so a lookup by either gives the
    // same meta-type.
    row("LapIdentifier", QMetaType::fromType<QPair<QString, int>>());
    row("FileIdentifier", QMetaType::fromType<QPair<QString, int>>());
    row("LapIDToCarPathTemporalCoordinates", QMetaType::fromType<QMap<LapIdentifier, QList<double>>>());
    row("LapIDToCarPathSpatialCoordinates", QMetaType::fromType<QMap<LapIdentifier, QList<CarPathCoordinate>>>());
    row("KavoriId::Raw", QMetaType::fromType<quint32>());
    row("LapIDToInt", QMetaType::fromType<QMap<LapIdentifier, int>>());
    row("QSet<LapIdentifier>", QMetaType::fromType<QSet<LapIdentifier>>());
    row("QSet<QString>", QMetaType::fromType<QSet<QString>>());
    row("QVector<CursorInformation>", QMetaType::fromType<QList<CursorInformation>>());
    row("ChannelIDToLapIDToMultipleCursorsLogYValues",
        QMetaType::fromType<QMap<KavoriId, QMap<LapIdentifier, QList<double>>>>());
    row("PlotDrawingInformation", QMetaType::fromType<LinePlotDrawing::PlotDrawingInformation>());
    row("ChannelIDToStatistics", QMetaType::fromType<QMap<KavoriId, LinePlotDrawing::ChannelStatistics>>());
    row("QVector<EventPoint>", QMetaType::fromType<QList<EventPoint>>());
    row("QMap<KavoriId, ChannelProperties>", QMetaType::fromType<QMap<KavoriId, ChannelProperties>>());
    // The name is scoped to LogsDataModel, yet it must resolve to the enumeration reached here
    // without that scope.
    row("LogsDataModel::CircuitOrDragMode", QMetaType::fromType<CircuitOrDragMode>());
    row("EnumIntToText", QMetaType::fromType<QMap<KavoriId, QMap<int, QString>>>());
    row("LogChannelDatabaseSnapshot", QMetaType::fromType<LogChannelDatabaseSnapshot>());
    row("TypeDefinitions::LoadingProgressCategory", QMetaType::fromType<TypeDefinitions::LoadingProgressCategory>());
}

void tst_QmlTypes::metaTypeNames()
{
    QFETCH(QByteArray, name);
    QFETCH(QMetaType, type);
    // Without this, an invalid expected type would match a name that is not registered, and the
    // row would pass.
    QVERIFY(type.isValid());
    QCOMPARE(QMetaType::fromName(name), type);
}

// An offer of the colour held, in any colour model, is refused without a signal.
void tst_QmlTypes::colorValueOffers()
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Kavori 1.0\nColorValue { value: \"#ff0000\" }",
                      QUrl(QStringLiteral("qrc:/value.qml")));
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    auto *value = qobject_cast<ColorValue *>(object.get());
    QVERIFY(value);
    // Made after the document is created, so setting the initial "#ff0000" is not counted.
    QSignalSpy changes(value, &ColorValue::valueChanged);
    // HSV (0, 255, 255) is the same red as RGB (255, 0, 0), but QColor's == also compares the
    // colour model and calls the two different. A setter relying on == alone would take this as a
    // change and emit.
    QVERIFY(!value->set_value(QColor::fromHsv(0, 255, 255)));
    // True here means the property exists and was written, not that the colour changed; the signal
    // count below shows that nothing did.
    QVERIFY(value->setProperty("value", QColor(Qt::red)));
    QCOMPARE(changes.size(), 0);
    QVERIFY(value->set_value(QColor(Qt::blue)));
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.at(0).at(0).value<QColor>(), QColor(Qt::blue));
}

// Reads the element name from the class's meta-object, without an engine. QML_ELEMENT alone stores
// "auto" under this key, so the test needs the name to be given explicitly.
void tst_QmlTypes::gpuXyPlotElementName()
{
    const QMetaObject &meta = GpuXyPlot::staticMetaObject;
    const int index = meta.indexOfClassInfo("QML.Element");
    // indexOfClassInfo gives -1 when the key is absent, so this must hold before the entry is
    // read.
    QVERIFY(index >= 0);
    QCOMPARE(QByteArray(meta.classInfo(index).value()), QByteArray("GpuXyPlot"));
}

// Only the import is under test: the root is a plain QtObject, and a module that cannot be found
// keeps the component from becoming ready.
void tst_QmlTypes::colorPickerImports()
{
    QQmlEngine engine;
    // Import paths belong to one engine, and setData resolves the imports, so the path has to be
    // added before it.
    engine.addImportPath(QStringLiteral("qrc:/modules"));
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport ColorPicker 1.0\nQtObject {}", QUrl(QStringLiteral("qrc:/picker.qml")));
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
}

// Supplies main(). The class with Q_OBJECT is declared in a source file, so its moc output has to
// be included after this line.
QTEST_MAIN(tst_QmlTypes)
#include "tst_qmltypes.moc"
