#pragma once

#include <QColor>
#include <QObject>

// One colour that QML binds to and offers changes to: an offer of the colour already held is
// refused without a signal, so a colour field's edits and its bound value do not loop.
class ColorValue : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QColor value READ value WRITE set_value NOTIFY valueChanged)

public:
    explicit ColorValue(QObject *parent = nullptr);

    QColor value() const { return m_value; }

public slots:
    bool set_value(const QColor &value);

signals:
    void valueChanged(const QColor &value);

private:
    QColor m_value;
};
