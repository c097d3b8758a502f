#pragma once

#include "dataloggerpresenter.h"
#include "glplotitem.h"
#include "kavoriid.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QtQml/qqmlregistration.h>



using IdList = QList<KavoriId::Raw>;
using ColorList = QList<QColor>;

// A live time plot of data-logger channels over the presenter's window, which ends at the newest
// data: value and time grids, the traces, a loaded overlay log's reference traces and the cursor.
// The item keeps the settings and turns input into presenter calls; its renderer reads both while
// Qt Quick synchronises and draws everything as one line strip.
class GpuTimePlot : public GlPlotItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(DataLoggerPresenter *presenter READ presenter WRITE set_presenter NOTIFY presenterChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE set_backgroundColor NOTIFY backgroundColorChanged)
    Q_PROPERTY(QColor gridlineColor READ gridlineColor WRITE set_gridlineColor NOTIFY gridlineColorChanged)
    Q_PROPERTY(IdList plottedIds READ plottedIds WRITE set_plottedIds NOTIFY plottedIdsChanged)
    Q_PROPERTY(ColorList plottedColors READ plottedColors WRITE set_plottedColors NOTIFY plottedColorsChanged)
    Q_PROPERTY(double valueMin READ valueMin WRITE set_valueMin NOTIFY valueMinChanged)
    Q_PROPERTY(double valueMax READ valueMax WRITE set_valueMax NOTIFY valueMaxChanged)
    Q_PROPERTY(int autoscaleIndex READ autoscaleIndex WRITE set_autoscaleIndex NOTIFY autoscaleIndexChanged)
    Q_PROPERTY(bool disableRendering READ disableRendering WRITE set_disableRendering NOTIFY disableRenderingChanged)

public:
    GpuTimePlot();
    ~GpuTimePlot() override;

    // Held weakly: a presenter destroyed while set reads as none.
    DataLoggerPresenter *presenter() const { return m_presenter; }
    QColor backgroundColor() const { return m_backgroundColor; }
    QColor gridlineColor() const { return m_gridlineColor; }
    IdList plottedIds() const { return m_plottedIds; }
    ColorList plottedColors() const { return m_plottedColors; }
    double valueMin() const { return m_valueMin; }
    double valueMax() const { return m_valueMax; }
    int autoscaleIndex() const { return m_autoscaleIndex; }
    bool disableRendering() const { return m_disableRendering; }
    bool dragging() const { return m_dragging; }

    // The time a pointer x in item pixels stands for in the presenter's window.
    double timeAtX(double x) const;

signals:
    void presenterChanged(DataLoggerPresenter *presenter);
    void backgroundColorChanged(QColor backgroundColor);
    void gridlineColorChanged(QColor gridlineColor);
    void plottedIdsChanged(IdList plottedIds);
    void plottedColorsChanged(ColorList plottedColors);
    void valueMinChanged(double valueMin);
    void valueMaxChanged(double valueMax);
    void autoscaleIndexChanged(int autoscaleIndex);
    void disableRenderingChanged(bool disableRendering);

public slots:
    bool set_presenter(DataLoggerPresenter *presenter);
    bool set_backgroundColor(QColor backgroundColor);
    bool set_gridlineColor(QColor gridlineColor);
    bool set_plottedIds(IdList plottedIds);
    bool set_plottedColors(ColorList plottedColors);
    bool set_valueMin(double valueMin);
    bool set_valueMax(double valueMax);
    bool set_autoscaleIndex(int autoscaleIndex);
    bool set_disableRendering(bool disableRendering);

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    Renderer *createRenderer() const override;

private:
    void onPresenterChanged(DataLoggerPresenter *presenter);
    void setCursorAt(double x);

    QPointer<DataLoggerPresenter> m_presenter;
    QColor m_backgroundColor;
    QColor m_gridlineColor;
    IdList m_plottedIds;
    ColorList m_plottedColors;
    double m_valueMin = 0;
    double m_valueMax = 0;
    int m_autoscaleIndex = 0;
    bool m_disableRendering = false;
    bool m_dragging = false;
    float m_dragLastX = 0;
};
