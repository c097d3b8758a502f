#pragma once

// The item the line plot's QML gestures are written on: it converts between item pixels and data
// x with the plot's layout, gives the centre of the visible window and applies milestone clicks.

#include "lineplotdrawing.h"
#include "logsdatapresenter.h"

#include <QPointer>
#include <QQuickPaintedItem>

class LinePlotInputHandler : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(LinePlotDrawing::PlotDrawingInformation plotDrawingInformation READ plotDrawingInformation WRITE
                   set_plotDrawingInformation NOTIFY plotDrawingInformationChanged)
    Q_PROPERTY(LogsDataPresenter *logsDataPresenter READ logsDataPresenter WRITE set_logsDataPresenter NOTIFY
                   logsDataPresenterChanged)

public:
    explicit LinePlotInputHandler(QQuickItem *parent = nullptr);
    ~LinePlotInputHandler() override;

    void paint(QPainter *painter) override;

    LinePlotDrawing::PlotDrawingInformation plotDrawingInformation() const { return m_plotDrawingInformation; }
    LogsDataPresenter *logsDataPresenter() const { return m_logsDataPresenter; }

    Q_INVOKABLE double mouseXToDataX(int mouseX) const;
    Q_INVOKABLE double mouseDistanceToDataDistance(int mouseX) const;
    // NaN without a presenter: there is no window to take the centre of.
    Q_INVOKABLE double currentCentreDataX() const;
    Q_INVOKABLE void raceMilestoneSelect(int mouseX, int mouseY);
    // Whether a press there lands on a milestone box, so that it is a milestone click and not a
    // cursor move or a drag.
    Q_INVOKABLE bool raceMilestoneAt(int mouseX, int mouseY) const;

public slots:
    bool set_plotDrawingInformation(const LinePlotDrawing::PlotDrawingInformation &plotDrawingInformation);
    bool set_logsDataPresenter(LogsDataPresenter *logsDataPresenter);

signals:
    void plotDrawingInformationChanged(const LinePlotDrawing::PlotDrawingInformation &plotDrawingInformation);
    void logsDataPresenterChanged(LogsDataPresenter *logsDataPresenter);

private:
    LinePlotDrawing::PlotDrawingInformation m_plotDrawingInformation;
    QPointer<LogsDataPresenter> m_logsDataPresenter;
};
