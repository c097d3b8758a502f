/*
 * Keeps the settings shared by the plots as Qt properties, each backed by a protected member with
 * an inline getter, a setter slot and a signal carrying the new value. Writes from QML and direct
 * C++ calls reach the same setters. A subclass can read the members directly, but should change
 * them through the setters: a write straight into a member sends no signal and, for a colour,
 * schedules no paint.
 */
#pragma once

// The painted plot base: the properties every analysis plot shares (data source, plotted
// channels, four colours, two font sizes). It paints nothing; a subclass paints and follows the
// data source, the channel list and the font sizes through the changed signals.

#include "plotchannelsettings.h"

#include <QColor>
#include <QObject>
#include <QQuickPaintedItem>

// Abstract: paint() stays pure virtual from QQuickPaintedItem, so a subclass has to implement it
// before an item can be created.
class Plot : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QObject *dataSource READ dataSource WRITE set_dataSource NOTIFY dataSourceChanged)
    Q_PROPERTY(PlotChannelSettingsList channelSettings READ channelSettings WRITE set_channelSettings NOTIFY
                   channelSettingsChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE set_backgroundColor NOTIFY backgroundColorChanged)
    Q_PROPERTY(QColor cursorColor READ cursorColor WRITE set_cursorColor NOTIFY cursorColorChanged)
    Q_PROPERTY(QColor foregroundColor READ foregroundColor WRITE set_foregroundColor NOTIFY foregroundColorChanged)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE set_borderColor NOTIFY borderColorChanged)
    Q_PROPERTY(int legendFontSizePx READ legendFontSizePx WRITE set_legendFontSizePx NOTIFY legendFontSizePxChanged)
    Q_PROPERTY(int axisLabelFontSizePx READ axisLabelFontSizePx WRITE set_axisLabelFontSizePx NOTIFY
                   axisLabelFontSizePxChanged)

public:
    explicit Plot(QQuickItem *parent = nullptr);
    ~Plot() override;

    QObject *dataSource() const { return m_dataSource; }
    PlotChannelSettingsList channelSettings() const { return m_channelSettings; }
    QColor backgroundColor() const { return m_backgroundColor; }
    QColor cursorColor() const { return m_cursorColor; }
    QColor foregroundColor() const { return m_foregroundColor; }
    QColor borderColor() const { return m_borderColor; }
    int legendFontSizePx() const { return m_legendFontSizePx; }
    int axisLabelFontSizePx() const { return m_axisLabelFontSizePx; }

public slots:
    // The property system drops the setters' bool results; only code that calls a setter directly
    // sees them.
    bool set_dataSource(QObject *dataSource);
    bool set_channelSettings(const PlotChannelSettingsList &channelSettings);
    bool set_backgroundColor(const QColor &backgroundColor);
    bool set_cursorColor(const QColor &cursorColor);
    bool set_foregroundColor(const QColor &foregroundColor);
    bool set_borderColor(const QColor &borderColor);
    bool set_legendFontSizePx(int legendFontSizePx);
    bool set_axisLabelFontSizePx(int axisLabelFontSizePx);

signals:
    void dataSourceChanged(QObject *dataSource);
    void channelSettingsChanged(const PlotChannelSettingsList &channelSettings);
    void backgroundColorChanged(const QColor &backgroundColor);
    void cursorColorChanged(const QColor &cursorColor);
    void foregroundColorChanged(const QColor &foregroundColor);
    void borderColorChanged(const QColor &borderColor);
    void legendFontSizePxChanged(int legendFontSizePx);
    void axisLabelFontSizePxChanged(int axisLabelFontSizePx);

protected:
    // Not owned.
    QObject *m_dataSource = nullptr;
    PlotChannelSettingsList m_channelSettings;
    QColor m_backgroundColor;
    // This and the border colour stay invalid QColors until set; the constructor gives values to
    // the background and foreground only.
    QColor m_cursorColor;
    QColor m_foregroundColor;
    QColor m_borderColor;
    // Both font sizes are 0 until set, so a subclass must expect 0 before the first change signal.
    int m_legendFontSizePx = 0;
    int m_axisLabelFontSizePx = 0;

private slots:
    // Private, and connected in the constructor to the colour signals; a subclass that needs a
    // paint for another reason calls update().
    void repaint();
};
