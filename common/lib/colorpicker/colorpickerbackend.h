#pragma once

#include <QColor>
#include <QObject>

// The colour a picker dialog is editing; the sliders, wheel and swatches all write through it.
class ColorPickerBackend : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QColor currentColor READ currentColor WRITE set_currentColor NOTIFY colorChanged FINAL)

public:
    explicit ColorPickerBackend(QObject *parent = nullptr);

    QColor currentColor() const { return m_currentColor; }
    bool set_currentColor(const QColor &color);

signals:
    void colorChanged();

private:
    QColor m_currentColor = QColor(255, 255, 255);
};
