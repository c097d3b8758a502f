/*
 * Stores the edited colour and passes each write to assignAndNotify along with the colorChanged
 * signal.
 */
#include "colorpickerbackend.h"

#include "propertysetter.h"

ColorPickerBackend::ColorPickerBackend(QObject *parent) : QObject(parent) { }

bool ColorPickerBackend::set_currentColor(const QColor &color)
{
    return assignAndNotify(this, m_currentColor, color, &ColorPickerBackend::colorChanged);
}
