// The track map view's QML document under Qt Quick Test, on the real log data presenter fed by
// the open-logs model double. The scene draws through OpenGL (Mesa's software rasteriser under
// Xvfb), so the test runs on the xcb platform.

#include "car3dpath.h"
#include "logsdatamodeldouble.h"
#include "logsdatapresenter.h"
#include "plotpresenter.h"
#include "sceneframes.h"
#include "settingspresenter.h"
#include "track3dsurface.h"
#include "trackfixtures.h"
#include "trackmap.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QtQuickTest>

namespace {

const LapIdentifier kLapA{QStringLiteral("/logs/a.klo"), 0};
const LapIdentifier kLapB{QStringLiteral("/logs/b.klo"), 1};
const LapIdentifier kLapC{QStringLiteral("/logs/c.klo"), 2};

CarPathCoordinate sampleAt(const QVector3D &local, double heading)
{
    const TrackCoordinate point = TrackFixtures::toGeographic(local);
    return {point.z(), point.x(), point.y(), heading};
}

// The compass heading of travel from a to b in the local frame (x east, z south).
double headingOf(const QVector3D &a, const QVector3D &b)
{
    const double degrees = std::atan2(double(b.x() - a.x()), -double(b.z() - a.z())) * 180 / std::numbers::pi;
    return degrees < 0 ? degrees + 360 : degrees;
}

QList<CarPathCoordinate> lapAlong(const QList<QVector3D> &line)
{
    QList<CarPathCoordinate> path;
    for (qsizetype i = 0; i < line.size(); ++i)
        path.append(sampleAt(line.at(i), headingOf(line.at(i), line.at((i + 1) % line.size()))));
    return path;
}

} // namespace

// What the QML test drives: the presenter and settings a pane binds, and the log reports that
// fill them.
class TrackMapFixture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *presenter READ presenter CONSTANT)
    Q_PROPERTY(QObject *settings READ settings CONSTANT)
    Q_PROPERTY(QString outputDir READ outputDir CONSTANT)

public:
    explicit TrackMapFixture(QObject *parent) : QObject(parent)
    {
        m_presenter = std::make_unique<LogsDataPresenter>(&m_settings, m_worker.model());
        report([](LogsDataModelDouble *m) { emit m->referenceLapChanged({kLapA.first, -1}, kLapA); });
        report([](LogsDataModelDouble *m) {
            emit m->fileSummariesChanged({}, {{kLapA, 0}, {kLapB, 1}, {kLapC, 2}}, {});
        });
    }
    ~TrackMapFixture() override { m_presenter.reset(); }

    QObject *presenter() const { return m_presenter.get(); }
    QObject *settings() { return &m_settings; }
    QString outputDir() const { return QStringLiteral(PELLARIS_TEST_OUTPUT_DIR); }

    // A circuit of about 3 km, 12 m wide, its edges every 5 m; the reference lap on its centre
    // line and the two compared laps 3 m either side; the cursor `cursor` samples into the lap.
    Q_INVOKABLE void loadCircuit(int cursor)
    {
        const QList<QVector3D> centre = TrackFixtures::centreLine(TrackFixtures::oval(3000), 5);
        TrackMapInformation track;
        track.name = QStringLiteral("Oval");
        track.trackInner = TrackFixtures::toGeographic(TrackFixtures::offsetLine(centre, 6));
        track.trackOuter = TrackFixtures::toGeographic(TrackFixtures::offsetLine(centre, -6));
        reportLaps(lapAlong(centre), lapAlong(TrackFixtures::offsetLine(centre, 3)),
                   lapAlong(TrackFixtures::offsetLine(centre, -3)));
        reportCursors({double(cursor)});
        report([=](LogsDataModelDouble *m) { emit m->trackMapInformationChanged(track); });
    }
    // No cursor: no car.
    Q_INVOKABLE void removeCursor() { reportCursors({}); }
    Q_INVOKABLE void clear()
    {
        reportLaps({}, {}, {});
        report([](LogsDataModelDouble *m) { emit m->trackMapInformationChanged(TrackMapInformation{}); });
    }

private:
    void report(const std::function<void(LogsDataModelDouble *)> &emitter)
    {
        LogsDataModelDouble *model = m_worker.model();
        model->emitReport([model, emitter] { emitter(model); });
        LogsDataModelDouble::deliver();
    }
    void reportLaps(const QList<CarPathCoordinate> &a, const QList<CarPathCoordinate> &b,
                    const QList<CarPathCoordinate> &c)
    {
        LapIDToCarPathTemporalCoordinates temporal;
        LapIDToCarPathSpatialCoordinates spatial;
        for (const auto &[lap, path] : {std::pair{kLapA, a}, {kLapB, b}, {kLapC, c}}) {
            if (path.isEmpty())
                continue;
            QList<double> xs;
            for (qsizetype i = 0; i < path.size(); ++i)
                xs.append(double(i));
            temporal[lap] = xs;
            spatial[lap] = path;
        }
        report([=](LogsDataModelDouble *m) { emit m->carPathCoordinatesChanged(temporal, spatial); });
    }
    void reportCursors(const QList<LogXValue> &cursors)
    {
        report([=](LogsDataModelDouble *m) {
            emit m->coordinateSystemChanged(0, 1000, AnalysisTypes::kNaN, AnalysisTypes::kNaN, cursors, 1.0,
                                            QStringLiteral("t"), XAxis::Time, 0);
        });
    }

    WorkerModelDouble m_worker;
    SettingsPresenter m_settings;
    std::unique_ptr<LogsDataPresenter> m_presenter;
};

class Setup : public QObject
{
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("PellarisTests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_trackmapview"));
        QDir().mkpath(QStringLiteral(PELLARIS_TEST_OUTPUT_DIR));
        registerPresenterTestTypes();
        LogsDataPresenter::registerTypes();
        TrackTriangulation::registerTypes();
        qRegisterMetaType<CartesianCarPath>("CartesianCarPath");
        qmlRegisterType<Track3DSurface>("Kavori", 1, 0, "Track3DSurfaceCpp");
        qmlRegisterType<Car3DPath>("Kavori", 1, 0, "Car3DPathCpp");
        qmlRegisterType<TrackMap>("Kavori", 1, 0, "TrackMapCpp");
        qmlRegisterType<SceneFrames>("Kavori", 1, 0, "SceneFrames");
        qmlRegisterType<PlotPresenter>("Kavori", 1, 0, "PlotPresenter");
    }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/modules"));
        engine->rootContext()->setContextProperty(QStringLiteral("trackFixture"), new TrackMapFixture(engine));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(tst_trackmapview, Setup)
#include "tst_trackmapview.moc"
