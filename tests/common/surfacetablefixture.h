#pragma once

#include <QStandardItemModel>

#include <memory>

// A columns × rows breakpoint table whose cells rise by one along each row and on down the rows
// (0 … columns × rows - 1), with column breakpoints columnStep, 2 × columnStep, … and row
// breakpoints rowStep, 2 × rowStep, ….
inline std::unique_ptr<QStandardItemModel> gradientTableModel(int columns, int rows, double columnStep = 10.0,
                                                              double rowStep = 10.0)
{
    auto model = std::make_unique<QStandardItemModel>(rows, columns);
    for (int c = 0; c < columns; ++c)
        model->setHeaderData(c, Qt::Horizontal, columnStep * (c + 1));
    for (int r = 0; r < rows; ++r)
        model->setHeaderData(r, Qt::Vertical, rowStep * (r + 1));
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r)
            model->setData(model->index(r, c), double(r * columns + c));
    return model;
}
