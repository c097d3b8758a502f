/*
 * Answers the QML gestures from the stored layout and presenter, leaving pixel conversion and
 * milestone selection to the shared plot functions.
 */
#include "lineplotinputhandler.h"

#include "lineplot.h"
#include "logsdatapresenter.h"
#include "plotfunctions.h"
#include "propertysetter.h"

LinePlotInputHandler::LinePlotInputHandler(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    // It draws nothing: no texture is made for it.
    setFlag(ItemHasContents, false);
}

LinePlotInputHandler::~LinePlotInputHandler() = default;

// The base class declares paint() pure virtual, so an empty body is needed even without contents.
void LinePlotInputHandler::paint(QPainter *)
{
}

bool LinePlotInputHandler::set_plotDrawingInformation(const LinePlotDrawing::PlotDrawingInformation &v)
{
    return assignAndNotify(this, m_plotDrawingInformation, v, &LinePlotInputHandler::plotDrawingInformationChanged);
}

bool LinePlotInputHandler::set_logsDataPresenter(LogsDataPresenter *v)
{
    return assignAndNotify(this, m_logsDataPresenter, v, &LinePlotInputHandler::logsDataPresenterChanged);
}

double LinePlotInputHandler::mouseXToDataX(int mouseX) const
{
    return plotXToDataX(mouseX, m_plotDrawingInformation);
}

double LinePlotInputHandler::mouseDistanceToDataDistance(int mouseX) const
{
    return plotDistanceToDataDistance(mouseX, m_plotDrawingInformation);
}

double LinePlotInputHandler::currentCentreDataX() const
{
    if (!m_logsDataPresenter)
        return LinePlotDrawing::kNaN;
    // The midpoint of the presenter's navigation range: 20 to 60 gives 40.
    return (m_logsDataPresenter->navigationLeftX() + m_logsDataPresenter->navigationRightX()) * 0.5;
}

void LinePlotInputHandler::raceMilestoneSelect(int mouseX, int mouseY)
{
    selectMilestonesAt(m_logsDataPresenter, m_plotDrawingInformation.milestoneElements, mouseX, mouseY);
}

bool LinePlotInputHandler::raceMilestoneAt(int mouseX, int mouseY) const
{
    const QPoint point(mouseX, mouseY);
    // Tests the visible part of each box, not fullRect, so a milestone's clipped-off extent does
    // not take the press. The first hit is enough, since the caller learns only whether there is
    // one.
    for (const LinePlotDrawing::RaceMilestonUIElement &element : m_plotDrawingInformation.milestoneElements) {
        if (element.rect.contains(point))
            return true;
    }
    return false;
}
