/*
 * Feeds a Qt Quick view through bindable properties. Inputs arrive by the setter slots, the
 * private update methods derive the scene from them, and results leave by getters and change
 * signals. Points of the scene are measured from m_origin, so the origin comes first, then the
 * local track edges and the surface between them, then the paths and cars that share that frame; a
 * change early in this chain makes the later parts stale. The four cars go through one setter,
 * driven by a small table of member pointers, rather than four copies of the same code.
 */
#pragma once

// The item behind the track map pane. It paints nothing: it turns what the log data presenter
// knows about the shown laps into the data of the pane's 3-D scene, in one local frame about a
// geographic origin (x east, y up, z south, metres): the track surface between the two track
// edges, the visible stretch of each shown lap's path, the cars at the cursors, and the extents
// from which the view places its camera. Sections: 0 the reference lap (Reference), 1 and 2 the
// compared laps (Marker1, Marker2).

#include "cartesiancarpath.h"
#include "plot.h"
#include "plotpresenter.h"
#include "trackdefinition.h"
#include "tracktriangulation.h"

#include "analysistypes.h"
#include "geometry.h"

#include <QPointer>
#include <QVector3D>

#include <memory>
#include <span>

class LogsDataPresenter;
class SingleShotTimer;

class TrackMap : public Plot
{
    Q_OBJECT
    Q_PROPERTY(QObject *dataSource READ dataSource WRITE set_dataSource NOTIFY dataSourceChanged)
    Q_PROPERTY(PlotPresenter *trackMapSettingsPresenter READ trackMapSettingsPresenter WRITE
                   set_trackMapSettingsPresenter NOTIFY trackMapSettingsPresenterChanged)
    Q_PROPERTY(TrackMapInformation trackMapInformation READ trackMapInformation WRITE set_trackMapInformation NOTIFY
                   trackMapInformationChanged)
    Q_PROPERTY(CartesianCarPath cartesianCarPathReference READ cartesianCarPathReference WRITE
                   set_cartesianCarPathReference NOTIFY cartesianCarPathReferenceChanged)
    Q_PROPERTY(CartesianCarPath cartesianCarPathMarker1 READ cartesianCarPathMarker1 WRITE set_cartesianCarPathMarker1
                   NOTIFY cartesianCarPathMarker1Changed)
    Q_PROPERTY(CartesianCarPath cartesianCarPathMarker2 READ cartesianCarPathMarker2 WRITE set_cartesianCarPathMarker2
                   NOTIFY cartesianCarPathMarker2Changed)
    Q_PROPERTY(QVector3D carPositionReference READ carPositionReference NOTIFY carPositionReferenceChanged)
    Q_PROPERTY(float carHeadingReference READ carHeadingReference NOTIFY carHeadingReferenceChanged)
    Q_PROPERTY(bool carReferenceValid READ carReferenceValid NOTIFY carReferenceValidChanged)
    Q_PROPERTY(QVector3D carPositionCursor2Reference READ carPositionCursor2Reference NOTIFY
                   carPositionCursor2ReferenceChanged)
    Q_PROPERTY(
        float carHeadingCursor2Reference READ carHeadingCursor2Reference NOTIFY carHeadingCursor2ReferenceChanged)
    Q_PROPERTY(bool carReferenceCursor2Valid READ carReferenceCursor2Valid NOTIFY carReferenceCursor2ValidChanged)
    Q_PROPERTY(QVector3D carPositionMarker1 READ carPositionMarker1 NOTIFY carPositionMarker1Changed)
    Q_PROPERTY(float carHeadingMarker1 READ carHeadingMarker1 NOTIFY carHeadingMarker1Changed)
    Q_PROPERTY(bool carMarker1Valid READ carMarker1Valid NOTIFY carMarker1ValidChanged)
    Q_PROPERTY(QVector3D carPositionMarker2 READ carPositionMarker2 NOTIFY carPositionMarker2Changed)
    Q_PROPERTY(float carHeadingMarker2 READ carHeadingMarker2 NOTIFY carHeadingMarker2Changed)
    Q_PROPERTY(bool carMarker2Valid READ carMarker2Valid NOTIFY carMarker2ValidChanged)
    Q_PROPERTY(double vehicleDimensionWidth READ vehicleDimensionWidth WRITE set_vehicleDimensionWidth NOTIFY
                   vehicleDimensionWidthChanged)
    Q_PROPERTY(double vehicleDimensionLength READ vehicleDimensionLength WRITE set_vehicleDimensionLength NOTIFY
                   vehicleDimensionLengthChanged)
    Q_PROPERTY(double vehicleDimensionHeight READ vehicleDimensionHeight WRITE set_vehicleDimensionHeight NOTIFY
                   vehicleDimensionHeightChanged)
    Q_PROPERTY(QVector3D smallestCartesianExtents READ smallestCartesianExtents NOTIFY smallestCartesianExtentsChanged)
    Q_PROPERTY(QVector3D largestCartesianExtents READ largestCartesianExtents NOTIFY largestCartesianExtentsChanged)

public:
    // A bare nullptr argument picks this constructor, because a plain pointer conversion ranks
    // above building a unique_ptr from it.
    explicit TrackMap(QQuickItem *parent = nullptr);
    // A test hands in the path timer it fires by hand; null gives the precise 50 ms timer.
    explicit TrackMap(std::unique_ptr<SingleShotTimer> pathUpdateTimer, QQuickItem *parent = nullptr);
    // Needs a definition in a source file that sees the whole SingleShotTimer: it is only
    // forward-declared here, and unique_ptr cannot delete an incomplete type. Defaulting the
    // destructor in this header would not compile without the timer's header.
    ~TrackMap() override;

    void paint(QPainter *painter) override;

    QObject *dataSource() const { return m_dataSource; }
    PlotPresenter *trackMapSettingsPresenter() const { return m_trackMapSettingsPresenter; }
    TrackMapInformation trackMapInformation() const { return m_trackMapInformation; }
    CartesianCarPath cartesianCarPathReference() const { return m_cartesianCarPathReference; }
    CartesianCarPath cartesianCarPathMarker1() const { return m_cartesianCarPathMarker1; }
    CartesianCarPath cartesianCarPathMarker2() const { return m_cartesianCarPathMarker2; }
    QVector3D carPositionReference() const { return m_carPositionReference; }
    float carHeadingReference() const { return m_carHeadingReference; }
    bool carReferenceValid() const { return m_carReferenceValid; }
    QVector3D carPositionCursor2Reference() const { return m_carPositionCursor2Reference; }
    float carHeadingCursor2Reference() const { return m_carHeadingCursor2Reference; }
    bool carReferenceCursor2Valid() const { return m_carReferenceCursor2Valid; }
    QVector3D carPositionMarker1() const { return m_carPositionMarker1; }
    float carHeadingMarker1() const { return m_carHeadingMarker1; }
    bool carMarker1Valid() const { return m_carMarker1Valid; }
    QVector3D carPositionMarker2() const { return m_carPositionMarker2; }
    float carHeadingMarker2() const { return m_carHeadingMarker2; }
    bool carMarker2Valid() const { return m_carMarker2Valid; }
    double vehicleDimensionWidth() const { return m_vehicleDimensionWidth; }
    double vehicleDimensionLength() const { return m_vehicleDimensionLength; }
    double vehicleDimensionHeight() const { return m_vehicleDimensionHeight; }
    QVector3D smallestCartesianExtents() const { return m_smallestCartesianExtents; }
    QVector3D largestCartesianExtents() const { return m_largestCartesianExtents; }

    // Returns a reference into the item, so it shows later changes and dies with the item. A
    // caller that wants to keep the triangles takes a copy of the list, which is cheap until one
    // side modifies it.
    const QList<TrackTriangulation::Triangle> &trackSurfaceTriangles() const { return m_trackSurfaceTriangles; }
    TrackCoordinate origin() const { return m_origin; }

    struct GeographicBounds
    {
        TrackCoordinate mean;
        TrackCoordinate maximum;
        TrackCoordinate minimum;
    };
    // Static, like the two helpers after it: none of them can read an item's state, so a test can
    // call them without a data source or a scene.
    static GeographicBounds computeGeographicBounds(const QList<TrackCoordinate> &first,
                                                    const QList<TrackCoordinate> &second,
                                                    const QList<CarPathCoordinate> &path);
    // Sets every point down on the surface, 2 m above it (50 m where the surface gives no
    // height); without a surface every placed point sits at 1 m.
    static void liftOntoSurface(CartesianCarPath &path, const QList<TrackTriangulation::Triangle> &triangles);
    // Compares only the first, middle and last points, so an unchanged path is cheap to keep.
    static bool quickPathEquals(const CartesianCarPath &a, const CartesianCarPath &b);

public slots:
    bool set_dataSource(QObject *dataSource);
    bool set_trackMapSettingsPresenter(PlotPresenter *trackMapSettingsPresenter);
    bool set_trackMapInformation(const TrackMapInformation &trackMapInformation);
    bool set_cartesianCarPathReference(const CartesianCarPath &cartesianCarPathReference);
    bool set_cartesianCarPathMarker1(const CartesianCarPath &cartesianCarPathMarker1);
    bool set_cartesianCarPathMarker2(const CartesianCarPath &cartesianCarPathMarker2);
    bool set_vehicleDimensionWidth(double vehicleDimensionWidth);
    bool set_vehicleDimensionLength(double vehicleDimensionLength);
    bool set_vehicleDimensionHeight(double vehicleDimensionHeight);
    void trackMapInformationUpdated();

signals:
    void dataSourceChanged(QObject *dataSource);
    void trackMapSettingsPresenterChanged(PlotPresenter *trackMapSettingsPresenter);
    void trackMapInformationChanged(const TrackMapInformation &trackMapInformation);
    void cartesianCarPathReferenceChanged(const CartesianCarPath &cartesianCarPathReference);
    void cartesianCarPathMarker1Changed(const CartesianCarPath &cartesianCarPathMarker1);
    void cartesianCarPathMarker2Changed(const CartesianCarPath &cartesianCarPathMarker2);
    void carPositionReferenceChanged(const QVector3D &carPositionReference);
    void carHeadingReferenceChanged(float carHeadingReference);
    void carReferenceValidChanged(bool carReferenceValid);
    void carPositionCursor2ReferenceChanged(const QVector3D &carPositionCursor2Reference);
    void carHeadingCursor2ReferenceChanged(float carHeadingCursor2Reference);
    void carReferenceCursor2ValidChanged(bool carReferenceCursor2Valid);
    void carPositionMarker1Changed(const QVector3D &carPositionMarker1);
    void carHeadingMarker1Changed(float carHeadingMarker1);
    void carMarker1ValidChanged(bool carMarker1Valid);
    void carPositionMarker2Changed(const QVector3D &carPositionMarker2);
    void carHeadingMarker2Changed(float carHeadingMarker2);
    void carMarker2ValidChanged(bool carMarker2Valid);
    void vehicleDimensionWidthChanged(double vehicleDimensionWidth);
    void vehicleDimensionLengthChanged(double vehicleDimensionLength);
    void vehicleDimensionHeightChanged(double vehicleDimensionHeight);
    void smallestCartesianExtentsChanged(const QVector3D &smallestCartesianExtents);
    void largestCartesianExtentsChanged(const QVector3D &largestCartesianExtents);
    // The surface is not a Q_PROPERTY, so bindings cannot follow it: a consumer connects to this
    // signal or calls the getter. The list goes by value, which only shares its storage.
    void trackSurfaceTrianglesChanged(QList<TrackTriangulation::Triangle> trackSurfaceTriangles);

private:
    // One car of the scene: the properties it drives and their signals.
    struct Car
    {
        // A pointer to member names a field without an object; it is applied as
        // this->*car.position. One table entry thus tells setCar which field to write and which
        // signal belongs to it.
        QVector3D TrackMap::*position;
        float TrackMap::*heading;
        bool TrackMap::*valid;
        // The pointer types must match the signal signatures exactly. Changing the parameter of
        // one car's signal, say from const QVector3D & to a value, breaks the table entry for that
        // car at compile time.
        void (TrackMap::*positionChanged)(const QVector3D &);
        void (TrackMap::*headingChanged)(float);
        void (TrackMap::*validChanged)(bool);
    };
    static const Car kReferenceCar;
    // A second car on the reference lap, at the other cursor. That is why there are four cars for
    // three sections.
    static const Car kCursor2Car;
    static const Car kMarker1Car;
    static const Car kMarker2Car;

    void attachDataSource(QObject *dataSource);
    // Starting a running single-shot timer again begins its interval anew, so a burst of changes
    // ends in one timeout: with 50 ms, restarts at 0, 20 and 40 ms give one at about 90 ms.
    void restartPathTimer();
    // Has to come before the path and car updates when the origin moves, or points of the old and
    // the new frame would be mixed in one scene.
    void updateOriginAndExtents();
    void updateCartesianCarPaths();
    void updateCarPositions();
    void clearCarPositions();
    void setCar(const Car &car, bool valid, const QVector3D &position, float heading);
    // The section number follows the list at the top of this header. Both section and cursor need
    // a range check before they index a list, since QList::at does not tolerate a bad index.
    void updateCarAtCursor(const Car &car, const QList<QList<CarPathCoordinate>> &coordinates, int section, int cursor);
    QVector3D carCoordinateToScene(const CarPathCoordinate &coordinate) const;
    // NaN is unequal even to itself, so == cannot find it. Coordinates computed from such an
    // origin would be NaN too.
    bool originIsNaN() const;
    // In this frame a point 10 m east and 30 m north of the origin has x = 10 and z = -30, because
    // z grows to the south.
    QVector3D toLocal(const TrackCoordinate &point) const;
    QList<QVector3D> toLocalPoints(const QList<TrackCoordinate> &points) const;
    // The span lets a stretch of a lap be passed without copying it. It owns nothing, so the list
    // behind it must stay alive and unchanged during the call.
    CartesianCarPath toCartesianCarPath(std::span<const CarPathCoordinate> path) const;
    void setExtents(const QVector3D &smallest, const QVector3D &largest);

    // Not owned. A QPointer turns null when its object is destroyed, so it has to be tested before
    // use even after it was once set.
    QPointer<LogsDataPresenter> m_presenter;
    QPointer<PlotPresenter> m_trackMapSettingsPresenter;
    TrackMapInformation m_trackMapInformation;
    CartesianCarPath m_cartesianCarPathReference;
    CartesianCarPath m_cartesianCarPathMarker1;
    CartesianCarPath m_cartesianCarPathMarker2;
    QVector3D m_carPositionReference;
    float m_carHeadingReference = 0;
    // A separate flag is needed because (0, 0, 0), the initial position, is also a real place in
    // the scene: the origin itself.
    bool m_carReferenceValid = false;
    QVector3D m_carPositionCursor2Reference;
    float m_carHeadingCursor2Reference = 0;
    bool m_carReferenceCursor2Valid = false;
    QVector3D m_carPositionMarker1;
    float m_carHeadingMarker1 = 0;
    bool m_carMarker1Valid = false;
    QVector3D m_carPositionMarker2;
    float m_carHeadingMarker2 = 0;
    bool m_carMarker2Valid = false;
    double m_vehicleDimensionWidth = 0;
    double m_vehicleDimensionLength = 0;
    double m_vehicleDimensionHeight = 0;
    QVector3D m_smallestCartesianExtents;
    QVector3D m_largestCartesianExtents;

    // A nearby origin preserves precision, as QVector3D stores floats. At 2000 m from the origin
    // neighbouring floats lie about 0.0001 m apart; measured from the centre of the earth, at some
    // 6 400 000 m, they would lie 0.5 m apart.
    TrackCoordinate m_origin;
    // Both edges are relative to m_origin and must be rebuilt with it. triangulateBetween wants at
    // least two points in each and otherwise returns an empty list.
    QList<QVector3D> m_trackInnerLocal;
    QList<QVector3D> m_trackOuterLocal;
    QList<TrackTriangulation::Triangle> m_trackSurfaceTriangles;
    // Declared last and therefore destroyed first among the members, while the data that a path
    // update works on still exists.
    std::unique_ptr<SingleShotTimer> m_pathUpdateTimer;
};
