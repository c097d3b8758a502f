/*
 * Reads Qt's global cursor position at each call and widens it to QPointF.
 */
#include "cursorpositionprovider.h"

#include <QCursor>

QPointF CursorPositionProvider::cursorPos() const
{
    return QPointF(QCursor::pos());
}
