/*
 * Handles the GUI side of the surface plot: it copies a table model into the shared grid, keeps
 * the camera, selection and captions there, and turns mouse input into camera moves, clicks and
 * value drags. The renderer and the overlay read the same shared data, so it is accessed under the
 * mutex, and redraws and signals follow after the lock is released. A left press near a vertex
 * starts a timer; holding still until it fires begins a value drag, while moving turns the
 * surface. A value drag changes the shared grid and reports each step by signal, and the grid is
 * read from the model again on release.
 */
#include "tablesurfaceplot.h"

#include "surfaceplotrenderer.h"
#include "tablesurfaceplotoverlay.h"

#include <QCursor>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QWheelEvent>

#include <algorithm>

namespace {

constexpr int longPressMs = 250;
constexpr int rebuildMs = 16;
// Pick radii are in item pixels. A press finds a vertex from farther away than a click does, so a
// long press can start a drag where a short click would select nothing.
constexpr float pressPickRadius = 28.0f;
constexpr float clickPickRadius = 18.0f;

} // namespace

TableSurfacePlot::TableSurfacePlot(QQuickItem *parent)
    : GlPlotItem(parent), m_shared(std::make_shared<SurfacePlotSharedData>())
{
    // The overlay holds the shared data as well and is a child of this item; it takes no mouse
    // buttons, so presses over it reach the plot.
    m_overlay = new TableSurfacePlotOverlay(m_shared, this);
    setAcceptedMouseButtons(Qt::AllButtons);
    setAcceptHoverEvents(false);
    setAlphaBlending(true);
    m_overlay->setAcceptedMouseButtons(Qt::NoButton);
    // Single shot: one press starts at most one value drag, and one burst of model changes ends in
    // one rebuild.
    m_longPress.setSingleShot(true);
    m_longPress.setInterval(longPressMs);
    connect(&m_longPress, &QTimer::timeout, this, &TableSurfacePlot::beginValueDrag);
    m_rebuild.setSingleShot(true);
    m_rebuild.setInterval(rebuildMs);
    connect(&m_rebuild, &QTimer::timeout, this, &TableSurfacePlot::rebuildFromModel);
}

TableSurfacePlot::~TableSurfacePlot()
{
    setModel(nullptr);
}

QQuickFramebufferObject::Renderer *TableSurfacePlot::createRenderer() const
{
    // Qt Quick owns the renderer and calls this on the render thread. Nothing is handed over here;
    // the renderer fetches its state in synchronize.
    return new SurfacePlotRenderer;
}

// The value is copied into the return slot before the lock is destroyed, so the caller gets a
// consistent copy, strings included.
#define SURFACE_READ(expression)                                                                                       \
    QMutexLocker lock(&m_shared->mutex);                                                                               \
    return expression

double TableSurfacePlot::rotation() const { SURFACE_READ(m_shared->view.rotation); }
// Elevation is the tilt shifted by 90: the default tilt of -30 reads as 60.
double TableSurfacePlot::elevation() const { SURFACE_READ(m_shared->view.tilt + 90.0); }
double TableSurfacePlot::zoom() const { SURFACE_READ(m_shared->view.zoom); }
int TableSurfacePlot::selX1() const { SURFACE_READ(m_shared->selX1); }
int TableSurfacePlot::selY1() const { SURFACE_READ(m_shared->selY1); }
int TableSurfacePlot::selX2() const { SURFACE_READ(m_shared->selX2); }
int TableSurfacePlot::selY2() const { SURFACE_READ(m_shared->selY2); }
QString TableSurfacePlot::captionX() const { SURFACE_READ(m_shared->captionX); }
QString TableSurfacePlot::captionY() const { SURFACE_READ(m_shared->captionY); }
double TableSurfacePlot::activeX() const { SURFACE_READ(m_shared->activeX); }
double TableSurfacePlot::activeY() const { SURFACE_READ(m_shared->activeY); }

#undef SURFACE_READ

void TableSurfacePlot::setModel(QAbstractItemModel *model)
{
    if (model == m_model)
        return;
    // Drops every connection from the old model to this item, so its later changes no longer
    // schedule rebuilds.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (model != nullptr) {
        connect(model, &QAbstractItemModel::dataChanged, this, &TableSurfacePlot::scheduleRebuild);
        connect(model, &QAbstractItemModel::modelReset, this, &TableSurfacePlot::scheduleRebuild);
        connect(model, &QAbstractItemModel::layoutChanged, this, &TableSurfacePlot::scheduleRebuild);
        connect(model, &QAbstractItemModel::rowsInserted, this, &TableSurfacePlot::scheduleRebuild);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &TableSurfacePlot::scheduleRebuild);
        connect(model, &QAbstractItemModel::columnsInserted, this, &TableSurfacePlot::scheduleRebuild);
        connect(model, &QAbstractItemModel::columnsRemoved, this, &TableSurfacePlot::scheduleRebuild);
    }
    // Runs at once rather than through the timer, so the grid already matches the new model when
    // modelChanged is emitted. With a null model it stores an invalid grid, which clears the
    // surface.
    rebuildFromModel();
    emit modelChanged();
}

// Builds the whole grid locally and takes the lock only to move it in, so the render thread does
// not wait while the model is read. A missing or empty model leaves the grid invalid. Header or
// cell data that does not convert to a number becomes 0, as toFloat returns.
void TableSurfacePlot::rebuildFromModel()
{
    SurfaceGrid grid;
    if (m_model) {
        const int columns = m_model->columnCount();
        const int rows = m_model->rowCount();
        if (columns > 0 && rows > 0) {
            grid.columnHeaders.reserve(columns);
            for (int c = 0; c < columns; ++c)
                grid.columnHeaders.append(m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toFloat());
            grid.rowHeaders.reserve(rows);
            for (int r = 0; r < rows; ++r)
                grid.rowHeaders.append(m_model->headerData(r, Qt::Vertical, Qt::DisplayRole).toFloat());
            grid.values = QList<QList<float>>(columns, QList<float>(rows, 0.0f));
            for (int c = 0; c < columns; ++c) {
                QList<float> &column = grid.values[c];
                for (int r = 0; r < rows; ++r)
                    column[r] = m_model->data(m_model->index(r, c), Qt::DisplayRole).toFloat();
            }
            // The range has to follow the cell loop, because it is computed from the values just
            // read.
            updateSurfaceRange(grid);
            grid.valid = true;
        }
    }
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->view.grid = std::move(grid);
    }
    redrawBoth();
}

// Changes during a value drag are ignored, as the grid then holds the dragged value; the release
// rebuilds from the model. Otherwise each change restarts the 16 ms wait, so a burst of
// dataChanged signals costs one rebuild after the last of them.
void TableSurfacePlot::scheduleRebuild()
{
    if (m_dragging)
        return;
    m_rebuild.start();
}

void TableSurfacePlot::redrawBoth()
{
    update();
    redrawOverlay();
}

void TableSurfacePlot::redrawOverlay()
{
    m_overlay->update();
}

// Compares and stores under one lock and returns whether the value changed, leaving redraw and
// signal to the caller. NaN counts as equal to NaN, so clearing an active position twice signals
// once.
bool TableSurfacePlot::setDouble(double SurfacePlotSharedData::*field, double value)
{
    QMutexLocker lock(&m_shared->mutex);
    if (surfaceFuzzyEqual(m_shared.get()->*field, value))
        return false;
    m_shared.get()->*field = value;
    return true;
}

bool TableSurfacePlot::setInt(int SurfacePlotSharedData::*field, int value)
{
    QMutexLocker lock(&m_shared->mutex);
    if (m_shared.get()->*field == value)
        return false;
    m_shared.get()->*field = value;
    return true;
}

bool TableSurfacePlot::setString(QString SurfacePlotSharedData::*field, const QString &value)
{
    QMutexLocker lock(&m_shared->mutex);
    if (m_shared.get()->*field == value)
        return false;
    m_shared.get()->*field = value;
    return true;
}

// The inner block ends the lock before the signal goes out: a slot that reads rotation() locks the
// same mutex, which is not recursive, and would deadlock.
void TableSurfacePlot::setRotation(double rotation)
{
    {
        QMutexLocker lock(&m_shared->mutex);
        if (surfaceFuzzyEqual(m_shared->view.rotation, rotation))
            return;
        m_shared->view.rotation = rotation;
    }
    redrawBoth();
    emit rotationChanged();
}

void TableSurfacePlot::setElevation(double elevation)
{
    // Clamping comes before the comparison, so asking for 120 when the elevation is already 90
    // changes nothing and emits nothing. An elevation of 30 is stored as a tilt of -60.
    const double tilt = std::clamp(elevation, 0.0, 90.0) - 90.0;
    {
        QMutexLocker lock(&m_shared->mutex);
        if (surfaceFuzzyEqual(m_shared->view.tilt, tilt))
            return;
        m_shared->view.tilt = tilt;
    }
    redrawBoth();
    emit elevationChanged();
}

void TableSurfacePlot::setZoom(double zoom)
{
    const double clamped = std::clamp(zoom, 0.5, 3.0);
    {
        QMutexLocker lock(&m_shared->mutex);
        if (surfaceFuzzyEqual(m_shared->view.zoom, clamped))
            return;
        m_shared->view.zoom = clamped;
    }
    redrawBoth();
    emit zoomChanged();
}

void TableSurfacePlot::setSelX1(int value)
{
    if (setInt(&SurfacePlotSharedData::selX1, value)) {
        redrawBoth();
        emit selX1Changed();
    }
}

void TableSurfacePlot::setSelY1(int value)
{
    if (setInt(&SurfacePlotSharedData::selY1, value)) {
        redrawBoth();
        emit selY1Changed();
    }
}

void TableSurfacePlot::setSelX2(int value)
{
    if (setInt(&SurfacePlotSharedData::selX2, value)) {
        redrawBoth();
        emit selX2Changed();
    }
}

void TableSurfacePlot::setSelY2(int value)
{
    if (setInt(&SurfacePlotSharedData::selY2, value)) {
        redrawBoth();
        emit selY2Changed();
    }
}

// Captions and active positions redraw only the overlay, since the surface does not depend on
// them.
void TableSurfacePlot::setCaptionX(const QString &caption)
{
    if (setString(&SurfacePlotSharedData::captionX, caption)) {
        redrawOverlay();
        emit captionXChanged();
    }
}

void TableSurfacePlot::setCaptionY(const QString &caption)
{
    if (setString(&SurfacePlotSharedData::captionY, caption)) {
        redrawOverlay();
        emit captionYChanged();
    }
}

void TableSurfacePlot::setActiveX(double value)
{
    if (setDouble(&SurfacePlotSharedData::activeX, value)) {
        redrawOverlay();
        emit activeXChanged();
    }
}

void TableSurfacePlot::setActiveY(double value)
{
    if (setDouble(&SurfacePlotSharedData::activeY, value)) {
        redrawOverlay();
        emit activeYChanged();
    }
}

void TableSurfacePlot::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    GlPlotItem::geometryChange(newGeometry, oldGeometry);
    m_overlay->setSize(newGeometry.size());
}

// Finds the vertex nearest to an item position within radius by projecting every vertex with the
// matrix that drawing uses. Returns false, leaving the outputs untouched, if the grid is invalid
// or nothing is in reach. Either output may be null when only the hit matters.
bool TableSurfacePlot::pickCell(int x, int y, float radius, int *column, int *row) const
{
    SurfaceViewState view;
    {
        QMutexLocker lock(&m_shared->mutex);
        // Copying the view is cheap because its lists are shared, and the search then runs without
        // holding the lock.
        view = m_shared->view;
    }
    if (!view.grid.valid)
        return false;
    const int columns0 = int(view.grid.columnHeaders.size());
    const int rows0 = int(view.grid.rowHeaders.size());
    const SurfaceGrid grid = expandedSurfaceGrid(view.grid);
    const int columns = int(grid.columnHeaders.size());
    const int rows = int(grid.rowHeaders.size());
    if (columns < 2)
        return false;
    const SurfaceSpans spans = surfaceSpans(grid);
    const double w = width();
    const double h = height();
    const QMatrix4x4 matrix = buildViewMatrix(view.zoom, view.tilt, view.rotation, h > 0 ? w / h : 1.0);
    const float r = std::max(radius, 0.0f);
    // Distances stay squared throughout, so a radius of 18 gives a limit of 324.
    const float limit = r * r;
    float bestDistance = std::numeric_limits<float>::max();
    float bestDepth = std::numeric_limits<float>::max();
    int bestColumn = -1;
    int bestRow = -1;
    for (int c = 0; c < columns; ++c) {
        for (int rr = 0; rr < rows; ++rr) {
            const QVector3D p = projectToItem(matrix, surfaceVertex(grid, spans, c, rr), w, h);
            const float dx = p.x() - float(x);
            const float dy = p.y() - float(y);
            const float d = dx * dx + dy * dy;
            // The negated test also rejects a NaN distance, which a NaN cell produces.
            if (!(d <= limit))
                continue;
            const float a = d + 1.0f;
            const float b = bestDistance + 1.0f;
            // Distances within about one part in 100000 count as equal, and the vertex nearer to
            // the viewer wins. At d = 100 the tolerance is about 0.001, so of two vertices
            // projected onto the same pixel the front one is picked.
            const bool tie = std::abs(a - b) * 100000.0f <= std::min(std::abs(a), std::abs(b));
            if (d < bestDistance || (tie && p.z() < bestDepth)) {
                bestDistance = d;
                bestDepth = p.z();
                bestColumn = c;
                bestRow = rr;
            }
        }
    }
    if (bestColumn < 0)
        return false;
    // A single column was doubled by the expansion, so both of its copies map back to index 0;
    // rows are handled alike.
    if (column != nullptr)
        *column = columns0 == 1 ? 0 : bestColumn;
    if (row != nullptr)
        *row = rows0 == 1 ? 0 : bestRow;
    return true;
}

void TableSurfacePlot::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press makes this item receive the moves and the release that follow.
    event->accept();
    const QPoint at(int(event->position().x()), int(event->position().y()));
    m_lastX = m_pressX = at.x();
    m_lastY = m_pressY = at.y();
    m_moved = false;
    m_dragging = false;
    m_dragColumn = m_dragRow = -1;
    // The long press is armed only near a vertex; elsewhere a held button can only turn the
    // surface.
    if (event->button() == Qt::LeftButton && pickCell(m_pressX, m_pressY, pressPickRadius, nullptr, nullptr))
        m_longPress.start();
}

void TableSurfacePlot::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    const int previousX = m_lastX;
    const int previousY = m_lastY;
    m_lastX = int(event->position().x());
    m_lastY = int(event->position().y());
    if (m_longPress.isActive()) {
        const int dx = m_lastX - m_pressX;
        const int dy = m_lastY - m_pressY;
        // Moving more than 6 pixels from the press (36 squared) cancels the long press. An offset
        // of (4, 4) gives 32 and keeps it, (5, 4) gives 41 and stops it.
        if (dx * dx + dy * dy > 36)
            m_longPress.stop();
    }
    const Qt::MouseButtons buttons = event->buttons();
    if (m_dragging && m_dragColumn >= 0 && (buttons & Qt::LeftButton)) {
        valueDragStep(previousY, m_lastY);
    } else if (buttons & Qt::LeftButton) {
        // More than 4 pixels along either axis makes this a drag, so the release will not count as
        // a click.
        if (std::abs(m_lastX - m_pressX) > 4 || std::abs(m_lastY - m_pressY) > 4)
            m_moved = true;
        {
            QMutexLocker lock(&m_shared->mutex);
            SurfaceViewState &view = m_shared->view;
            // Each pixel turns the view by 0.35 degrees, so 100 pixels make 35. The step is taken
            // from the previous event, not from the press.
            view.rotation += (m_lastX - previousX) * 0.35;
            view.tilt = std::clamp(view.tilt + (m_lastY - previousY) * 0.35, -90.0, 0.0);
            // Keeps the angle within one turn either way without changing the picture: 360.35
            // becomes 0.35.
            if (view.rotation < -360.0)
                view.rotation += 360.0;
            else if (view.rotation > 360.0)
                view.rotation -= 360.0;
        }
        redrawBoth();
        emit rotationChanged();
        emit elevationChanged();
    } else if (buttons & Qt::RightButton) {
        {
            QMutexLocker lock(&m_shared->mutex);
            // Dragging up enlarges: 100 pixels add 0.4, within the limits that setZoom uses.
            m_shared->view.zoom = std::clamp(m_shared->view.zoom - (m_lastY - previousY) * 0.004, 0.5, 3.0);
        }
        redrawBoth();
        emit zoomChanged();
    }
}

// Moves the dragged cell by the vertical mouse step, where 600 pixels cover the whole value range.
// With a range of 300, moving up 10 pixels adds 5. The range is read anew for each step, since the
// previous one may have widened it.
void TableSurfacePlot::valueDragStep(int previousY, int y)
{
    m_moved = true;
    float range = 0.0f;
    {
        QMutexLocker lock(&m_shared->mutex);
        range = m_shared->view.grid.maxValue - m_shared->view.grid.minValue;
    }
    // A range of practically zero would make the drag do nothing, so 1 stands in for it.
    if (range < 0.000001f)
        range = 1.0f;
    const double delta = double(previousY - y) * double(range) / 600.0;
    {
        QMutexLocker lock(&m_shared->mutex);
        SurfaceGrid &grid = m_shared->view.grid;
        // The grid may have been replaced by a smaller one since the drag began, so the indices
        // are checked again under the lock.
        if (grid.valid && m_dragColumn < grid.values.size() && m_dragRow >= 0
            && m_dragRow < grid.values.at(m_dragColumn).size()) {
            // Writing through the non-const index detaches the lists from the renderer's copy, so
            // its comparison finds the change and rebuilds the strip.
            grid.values[m_dragColumn][m_dragRow] += float(delta);
            updateSurfaceRange(grid);
        }
    }
    redrawBoth();
    // Passes on the step, not the new value; the model is not written here.
    emit cellValueDragged(m_dragColumn, m_dragRow, delta);
}

void TableSurfacePlot::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    m_longPress.stop();
    if (m_dragging) {
        unsetCursor();
        // Ends the drag before the rebuild, so model changes from here on schedule rebuilds again.
        // The drag cell keeps its indices until the next press, which lets the signal below name
        // it.
        m_dragging = false;
        rebuildFromModel();
        emit cellValueDragFinished(m_dragColumn, m_dragRow);
        return;
    }
    if (m_moved || event->button() != Qt::LeftButton)
        return;
    int column = -1;
    int row = -1;
    // The click is judged at the press position, so a tremor below the drag threshold does not
    // shift it to another cell.
    if (!pickCell(m_pressX, m_pressY, clickPickRadius, &column, &row))
        return;
    // A shift click spans from the anchor and leaves it in place, so further shift clicks extend
    // from the same cell. Anchor (4, 1) and a click on (2, 3) report columns 2 to 4 and rows 1 to
    // 3.
    if ((event->modifiers() & Qt::ShiftModifier) && m_anchorColumn >= 0 && m_anchorRow >= 0) {
        emit cellRangeClicked(std::min(m_anchorColumn, column), std::min(m_anchorRow, row),
                              std::max(m_anchorColumn, column), std::max(m_anchorRow, row));
        return;
    }
    m_anchorColumn = column;
    m_anchorRow = row;
    emit cellClicked(column, row);
}

void TableSurfacePlot::wheelEvent(QWheelEvent *event)
{
    event->accept();
    {
        QMutexLocker lock(&m_shared->mutex);
        // One notch of a common wheel is 120 units and changes the zoom by 0.1.
        m_shared->view.zoom = std::clamp(m_shared->view.zoom + (event->angleDelta().y() / 120.0) * 0.1, 0.5, 3.0);
    }
    redrawBoth();
    emit zoomChanged();
}

// Runs when the long press timer fires. It picks again because the grid or the camera may have
// changed since the press, and without a hit the press stays an ordinary one.
void TableSurfacePlot::beginValueDrag()
{
    int column = -1;
    int row = -1;
    if (!pickCell(m_pressX, m_pressY, pressPickRadius, &column, &row))
        return;
    m_dragging = true;
    m_dragColumn = column;
    m_dragRow = row;
    setCursor(QCursor(Qt::SplitVCursor));
    emit cellValueDragStarted(column, row);
}
