#pragma once

#include <QObject>
#include <QPointF>

// Gives QML the mouse position on the virtual desktop, which the shell's own title bar drags windows by.
class CursorPositionProvider : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE QPointF cursorPos() const;
};
