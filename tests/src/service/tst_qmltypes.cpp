// The program's QML types and value type names: which rows QML may create, the reasons of those
// it refuses, the value type aliases, and the colour picker module registered first.
#include "analysistypes.h"
#include "qmltypes.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

class tst_QmlTypes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { registerQmlTypes(); }
    void rows_data();
    void rows();
    void valueTypeNames();
    void colorPickerImports();
};

void tst_QmlTypes::rows_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("BossModelFilter") << "BossModelFilter" << QString();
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

void tst_QmlTypes::rows()
{
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(
        QStringLiteral("import QtQml\nimport Kavori 1.0\nQtObject { property var item: %1 {} }").arg(name).toUtf8(),
        QUrl(QStringLiteral("qrc:/row.qml")));
    if (refusal.isNull()) {
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY(object);
        QVERIFY(object->property("item").value<QObject *>());
        return;
    }
    QVERIFY(component.isError());
    const QString errors = component.errorString();
    QVERIFY2(errors.contains(refusal), qPrintable(errors));
}

void tst_QmlTypes::valueTypeNames()
{
    QCOMPARE(QMetaType::fromName("LapIdentifier"), QMetaType::fromName("FileIdentifier"));
    static_assert(
        std::is_same_v<LapIdentifier, std::pair<QString, int>> || std::is_same_v<LapIdentifier, QPair<QString, int>>);
    QCOMPARE(QMetaType::fromName("LapIdentifier"), QMetaType::fromType<LapIdentifier>());
    QCOMPARE(QMetaType::fromName("LogXValue"), QMetaType::fromType<double>());
    QCOMPARE(QMetaType::fromName("QSet<QString>"), QMetaType::fromType<QSet<QString>>());
    QCOMPARE(QMetaType::fromName("QSet<LapIdentifier>"), QMetaType::fromType<QSet<LapIdentifier>>());
    QVERIFY(QMetaType::fromName("QSet<QString>") != QMetaType::fromName("QSet<LapIdentifier>"));
    QCOMPARE(QMetaType::fromName("KavoriId::Raw"), QMetaType::fromType<quint32>());
    for (const char *name : {"TrackMapInformation", "TrackFileSummaryInformation", "LogChannelDatabaseSnapshot",
                             "QVector<LogFileSummary>", "LogsDataModel::CircuitOrDragMode", "ChannelIDToBars"})
        QVERIFY2(QMetaType::fromName(name).isValid(), name);
}

void tst_QmlTypes::colorPickerImports()
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/modules"));
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport ColorPicker 1.0\nQtObject {}", QUrl(QStringLiteral("qrc:/picker.qml")));
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
}

QTEST_MAIN(tst_QmlTypes)
#include "tst_qmltypes.moc"
