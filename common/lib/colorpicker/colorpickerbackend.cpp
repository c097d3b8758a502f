#include "colorpickerbackend.h"

ColorPickerBackend::ColorPickerBackend(QObject *parent) : QObject(parent) { }

bool ColorPickerBackend::set_currentColor(const QColor &color)
{
    if (color == m_currentColor)
        return false;
    m_currentColor = color;
    emit colorChanged();
    return true;
}
