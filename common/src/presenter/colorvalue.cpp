#include "colorvalue.h"

ColorValue::ColorValue(QObject *parent) : QObject(parent) { }

bool ColorValue::set_value(const QColor &value)
{
    // The same colour in another colour model is the same colour.
    if (m_value.isValid() == value.isValid() && m_value.rgba64() == value.rgba64())
        return false;
    m_value = value;
    emit valueChanged(m_value);
    return true;
}
