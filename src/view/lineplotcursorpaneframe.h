#pragma once

#include <QRect>

#include <vector>

// What the line plot's cursor pane builds on each rebuild and turns into its scene nodes: one line
// strip (cursor line, the second cursor's dashes, the bar between the cursors) and one triangle
// list (the x-zoom box), both of line vertices.
struct LinePlotCursorPaneFrame
{
    std::vector<float> lineVertices;
    std::vector<float> triangleVertices;
    QRect clipRect;
    int itemWidth = 0;
    int itemHeight = 0;
    int generation = 0;

    // The bar between the cursors and its label lie above and below the data area: what is drawn
    // is clipped to the data area widened by these many item pixels.
    static constexpr int kClipAbove = 10;
    static constexpr int kClipBelow = 30;
};
