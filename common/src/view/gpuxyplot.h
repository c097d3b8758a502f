/*
 * Declares a plot item for QML as a set of properties, each made of a member, a getter, a set_
 * slot and a change signal. QML bindings and C++ callers write through the slots; the signals
 * update bindings and drive the item's own repaint requests. The presenter is the one
 * collaborator, and it is not owned: its updates trigger repaints, and key and wheel input goes
 * back to it.
 */
#pragma once

#include "dataloggerpresenter.h"
#include "glplotitem.h"
#include "kavoriid.h"

#include <QColor>
#include <QList>
#include <QPointer>

// Names are enough here because the handlers take these events by reference; the source file
// includes the full types before it casts to them.
class QKeyEvent;
class QWheelEvent;

// Live logged channels plotted against another channel of the data logger, drawn by an
// XYPlotRenderer as connected lines or soft points over a 10 by 10 grid with the cursor as a
// yellow vertical line. The arrow keys and the wheel zoom and pan the presenter's time window and
// move its cursor.
class GpuXyPlot : public GlPlotItem
{
    Q_OBJECT
    Q_CLASSINFO("QML.Element", "GpuXyPlot")
    Q_PROPERTY(DataLoggerPresenter *presenter READ presenter WRITE set_presenter NOTIFY presenterChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE set_backgroundColor NOTIFY backgroundColorChanged)
    Q_PROPERTY(QColor gridlineColor READ gridlineColor WRITE set_gridlineColor NOTIFY gridlineColorChanged)
    Q_PROPERTY(IdList plottedIds READ plottedIds WRITE set_plottedIds NOTIFY plottedIdsChanged)
    Q_PROPERTY(ColorList plottedColors READ plottedColors WRITE set_plottedColors NOTIFY plottedColorsChanged)
    Q_PROPERTY(KavoriId::Raw xChannelId READ xChannelId WRITE set_xChannelId NOTIFY xChannelIdChanged)
    Q_PROPERTY(double xValueMin READ xValueMin WRITE set_xValueMin NOTIFY xValueMinChanged)
    Q_PROPERTY(double xValueMax READ xValueMax WRITE set_xValueMax NOTIFY xValueMaxChanged)
    Q_PROPERTY(bool autoScaleX READ autoScaleX WRITE set_autoScaleX NOTIFY autoScaleXChanged)
    Q_PROPERTY(double valueMin READ valueMin WRITE set_valueMin NOTIFY valueMinChanged)
    Q_PROPERTY(double valueMax READ valueMax WRITE set_valueMax NOTIFY valueMaxChanged)
    Q_PROPERTY(int autoscaleIndex READ autoscaleIndex WRITE set_autoscaleIndex NOTIFY autoscaleIndexChanged)
    Q_PROPERTY(bool connectPoints READ connectPoints WRITE set_connectPoints NOTIFY connectPointsChanged)
    Q_PROPERTY(bool disableRendering READ disableRendering WRITE set_disableRendering NOTIFY disableRenderingChanged)

public:
    using IdList = QList<KavoriId::Raw>;
    using ColorList = QList<QColor>;

    explicit GpuXyPlot(QQuickItem *parent = nullptr);
    ~GpuXyPlot() override;

    // Null until a presenter is set, and again once that presenter has been destroyed. The guard
    // clears itself without emitting presenterChanged, so test the result at each use.
    DataLoggerPresenter *presenter() const { return m_presenter; }
    QColor backgroundColor() const { return m_backgroundColor; }
    QColor gridlineColor() const { return m_gridlineColor; }
    // Returned by value: QList shares its data until a copy is written to, so a caller can change
    // its copy without touching the plot.
    IdList plottedIds() const { return m_plottedIds; }
    ColorList plottedColors() const { return m_plottedColors; }
    KavoriId::Raw xChannelId() const { return m_xChannelId; }
    double xValueMin() const { return m_xValueMin; }
    double xValueMax() const { return m_xValueMax; }
    bool autoScaleX() const { return m_autoScaleX; }
    double valueMin() const { return m_valueMin; }
    double valueMax() const { return m_valueMax; }
    int autoscaleIndex() const { return m_autoscaleIndex; }
    bool connectPoints() const { return m_connectPoints; }
    bool disableRendering() const { return m_disableRendering; }

    Renderer *createRenderer() const override;

public slots:
    // The slots return the result of assignAndNotify, which a property write from QML drops. Each
    // takes the type its matching signal carries, so one plot's xValueMinChanged can be connected
    // straight to another's set_xValueMin.
    bool set_presenter(DataLoggerPresenter *presenter);
    bool set_backgroundColor(const QColor &backgroundColor);
    bool set_gridlineColor(const QColor &gridlineColor);
    bool set_plottedIds(const IdList &plottedIds);
    bool set_plottedColors(const ColorList &plottedColors);
    bool set_xChannelId(KavoriId::Raw xChannelId);
    bool set_xValueMin(double xValueMin);
    bool set_xValueMax(double xValueMax);
    bool set_autoScaleX(bool autoScaleX);
    bool set_valueMin(double valueMin);
    bool set_valueMax(double valueMax);
    bool set_autoscaleIndex(int autoscaleIndex);
    bool set_connectPoints(bool connectPoints);
    bool set_disableRendering(bool disableRendering);

signals:
    // May carry null when the presenter is taken away, so receivers have to check, as the
    // constructor's handler does.
    void presenterChanged(DataLoggerPresenter *presenter);
    void backgroundColorChanged(const QColor &backgroundColor);
    void gridlineColorChanged(const QColor &gridlineColor);
    void plottedIdsChanged(const IdList &plottedIds);
    void plottedColorsChanged(const ColorList &plottedColors);
    void xChannelIdChanged(KavoriId::Raw xChannelId);
    void xValueMinChanged(double xValueMin);
    void xValueMaxChanged(double xValueMax);
    void autoScaleXChanged(bool autoScaleX);
    void valueMinChanged(double valueMin);
    void valueMaxChanged(double valueMax);
    void autoscaleIndexChanged(int autoscaleIndex);
    void connectPointsChanged(bool connectPoints);
    void disableRenderingChanged(bool disableRendering);

protected:
    bool event(QEvent *event) override;

private:
    void keyPressed(const QKeyEvent &key);
    void wheelTurned(const QWheelEvent &wheel);
    // Takes no arguments, which lets signals with differing parameters connect to it.
    void scheduleRepaint();

    // Guarded: a presenter that goes away leaves the plot without one, never with a dangling one.
    QPointer<DataLoggerPresenter> m_presenter;
    // A default QColor is invalid, so both colours start without a usable value until they are
    // set.
    QColor m_backgroundColor;
    QColor m_gridlineColor;
    // The two lists arrive through separate setters, so they can differ in length between the
    // calls.
    IdList m_plottedIds;
    ColorList m_plottedColors;
    KavoriId::Raw m_xChannelId = 0;
    // Both ends start at 0, so the x range has no width until one of them is set; the value range
    // below starts the same way.
    double m_xValueMin = 0;
    double m_xValueMax = 0;
    bool m_autoScaleX = false;
    double m_valueMin = 0;
    double m_valueMax = 0;
    int m_autoscaleIndex = 0;
    bool m_connectPoints = false;
    bool m_disableRendering = false;
};
