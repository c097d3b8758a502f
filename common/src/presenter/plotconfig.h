/*
 * Holds the settings of a plot view as QObjects that QML can bind to. A PlotConfig points at three
 * axis objects and three series lists, and each row of a list is a PlotSeriesConfig. Every setting
 * follows one pattern: a private member with its default, a getter, a setter slot that returns a
 * bool, and a change signal carrying the new value, tied together by a Q_PROPERTY. PlotConfig
 * saves to and loads from a single string, while a series list exchanges a QJsonArray in which
 * position decides which entry an element belongs to.
 */
#pragma once

#include "listmodel.h"

#include <QJsonArray>
#include <QObject>
#include <QString>

// One axis of a plot: its divisions and what of it is shown.
class PlotAxisConfig : public QObject
{
    Q_OBJECT
    Q_PROPERTY(unsigned int majorDivisions READ majorDivisions WRITE set_majorDivisions NOTIFY majorDivisionsChanged)
    Q_PROPERTY(unsigned int minorDivisions READ minorDivisions WRITE set_minorDivisions NOTIFY minorDivisionsChanged)
    Q_PROPERTY(bool isVisible READ isVisible WRITE set_isVisible NOTIFY isVisibleChanged)
    Q_PROPERTY(bool additionalScaleVisible READ additionalScaleVisible WRITE set_additionalScaleVisible NOTIFY
                   additionalScaleVisibleChanged)

public:
    // The axis is deleted together with its parent; created without one, it has to be deleted by
    // its creator.
    explicit PlotAxisConfig(QObject *parent = nullptr);

    unsigned int majorDivisions() const { return m_majorDivisions; }
    unsigned int minorDivisions() const { return m_minorDivisions; }
    bool isVisible() const { return m_isVisible; }
    bool additionalScaleVisible() const { return m_additionalScaleVisible; }

signals:
    // Each of the four change signals is the NOTIFY of a property. Changing a member without
    // emitting its signal would leave QML bindings on the old value.
    void majorDivisionsChanged(unsigned int majorDivisions);
    void minorDivisionsChanged(unsigned int minorDivisions);
    void isVisibleChanged(bool isVisible);
    void additionalScaleVisibleChanged(bool additionalScaleVisible);
    // Not the NOTIFY of any property, so no binding is evaluated again because of it; a listener
    // has to connect to it explicitly.
    void updated();

public slots:
    // A write through the property system drops the returned bool, so only a direct call gets to
    // see it. The unsigned type rules out negative counts but not 0, which matters to code that
    // divides by the count.
    bool set_majorDivisions(unsigned int majorDivisions);
    bool set_minorDivisions(unsigned int minorDivisions);
    bool set_isVisible(bool isVisible);
    bool set_additionalScaleVisible(bool additionalScaleVisible);

private:
    // A fresh axis has 10 major and 5 minor divisions. No signal announces these defaults, because
    // member initialisers run before anyone can connect; a new listener has to read the current
    // values once.
    unsigned int m_majorDivisions = 10;
    unsigned int m_minorDivisions = 5;
    bool m_isVisible = true;
    // On by default here, whereas the flag of the same name in PlotSeriesConfig starts off.
    bool m_additionalScaleVisible = true;
};

// One plotted channel: its identity, texts, colour, ranges, reference lines and additional scale.
class PlotSeriesConfig : public QObject
{
    Q_OBJECT
    Q_PROPERTY(unsigned int seriesId READ seriesId WRITE set_seriesId NOTIFY seriesIdChanged)
    Q_PROPERTY(bool overrideChannelManager READ overrideChannelManager WRITE set_overrideChannelManager NOTIFY
                   overrideChannelManagerChanged)
    Q_PROPERTY(QString nameOverride READ nameOverride WRITE set_nameOverride NOTIFY nameOverrideChanged)
    Q_PROPERTY(QString unitsOverride READ unitsOverride WRITE set_unitsOverride NOTIFY unitsOverrideChanged)
    Q_PROPERTY(unsigned int decPlaces READ decPlaces WRITE set_decPlaces NOTIFY decPlacesChanged)
    Q_PROPERTY(QString tag READ tag WRITE set_tag NOTIFY tagChanged)
    Q_PROPERTY(QString displayColor READ displayColor WRITE set_displayColor NOTIFY displayColorChanged)
    Q_PROPERTY(double displayMin READ displayMin WRITE set_displayMin NOTIFY displayMinChanged)
    Q_PROPERTY(double displayMax READ displayMax WRITE set_displayMax NOTIFY displayMaxChanged)
    Q_PROPERTY(double warningMin READ warningMin WRITE set_warningMin NOTIFY warningMinChanged)
    Q_PROPERTY(double warningMax READ warningMax WRITE set_warningMax NOTIFY warningMaxChanged)
    Q_PROPERTY(double referenceLineMin READ referenceLineMin WRITE set_referenceLineMin NOTIFY referenceLineMinChanged)
    Q_PROPERTY(double referenceLineMax READ referenceLineMax WRITE set_referenceLineMax NOTIFY referenceLineMaxChanged)
    Q_PROPERTY(bool referenceLineMinVisible READ referenceLineMinVisible WRITE set_referenceLineMinVisible NOTIFY
                   referenceLineMinVisibleChanged)
    Q_PROPERTY(bool referenceLineMaxVisible READ referenceLineMaxVisible WRITE set_referenceLineMaxVisible NOTIFY
                   referenceLineMaxVisibleChanged)
    Q_PROPERTY(bool additionalScaleVisible READ additionalScaleVisible WRITE set_additionalScaleVisible NOTIFY
                   additionalScaleVisibleChanged)
    Q_PROPERTY(double additionalScaleMultiplier READ additionalScaleMultiplier WRITE set_additionalScaleMultiplier
                   NOTIFY additionalScaleMultiplierChanged)
    Q_PROPERTY(QString additionalScaleName READ additionalScaleName WRITE set_additionalScaleName NOTIFY
                   additionalScaleNameChanged)
    Q_PROPERTY(QString additionalScaleUnits READ additionalScaleUnits WRITE set_additionalScaleUnits NOTIFY
                   additionalScaleUnitsChanged)

public:
    // The numbers are written out, so reordering the names does not change the value behind a
    // name.
    enum ScalingMode {
        Manual = 0,
        Dynamic = 1,
        PlotDefined = 2
    };
    // Has to come after the enum's declaration. It registers the names with the meta-object
    // system, which lets them be converted to and from text.
    Q_ENUM(ScalingMode)

    explicit PlotSeriesConfig(QObject *parent = nullptr);

    unsigned int seriesId() const { return m_seriesId; }
    bool overrideChannelManager() const { return m_overrideChannelManager; }
    // Strings are returned by value. QString shares its data until one side writes, so the copy is
    // cheap, and a later change of the entry does not alter a string already handed out.
    QString nameOverride() const { return m_nameOverride; }
    QString unitsOverride() const { return m_unitsOverride; }
    unsigned int decPlaces() const { return m_decPlaces; }
    QString tag() const { return m_tag; }
    QString displayColor() const { return m_displayColor; }
    double displayMin() const { return m_displayMin; }
    double displayMax() const { return m_displayMax; }
    double warningMin() const { return m_warningMin; }
    double warningMax() const { return m_warningMax; }
    double referenceLineMin() const { return m_referenceLineMin; }
    double referenceLineMax() const { return m_referenceLineMax; }
    bool referenceLineMinVisible() const { return m_referenceLineMinVisible; }
    bool referenceLineMaxVisible() const { return m_referenceLineMaxVisible; }
    bool additionalScaleVisible() const { return m_additionalScaleVisible; }
    double additionalScaleMultiplier() const { return m_additionalScaleMultiplier; }
    QString additionalScaleName() const { return m_additionalScaleName; }
    QString additionalScaleUnits() const { return m_additionalScaleUnits; }

signals:
    // As with the axis, these signals drive the bindings. A new setting needs all five parts: the
    // Q_PROPERTY line, the getter, the signal, the setter slot and a member with a default.
    void seriesIdChanged(unsigned int seriesId);
    void overrideChannelManagerChanged(bool overrideChannelManager);
    void nameOverrideChanged(const QString &nameOverride);
    void unitsOverrideChanged(const QString &unitsOverride);
    void decPlacesChanged(unsigned int decPlaces);
    void tagChanged(const QString &tag);
    void displayColorChanged(const QString &displayColor);
    void displayMinChanged(double displayMin);
    void displayMaxChanged(double displayMax);
    void warningMinChanged(double warningMin);
    void warningMaxChanged(double warningMax);
    void referenceLineMinChanged(double referenceLineMin);
    void referenceLineMaxChanged(double referenceLineMax);
    void referenceLineMinVisibleChanged(bool referenceLineMinVisible);
    void referenceLineMaxVisibleChanged(bool referenceLineMaxVisible);
    void additionalScaleVisibleChanged(bool additionalScaleVisible);
    void additionalScaleMultiplierChanged(double additionalScaleMultiplier);
    void additionalScaleNameChanged(const QString &additionalScaleName);
    void additionalScaleUnitsChanged(const QString &additionalScaleUnits);

public slots:
    bool set_seriesId(unsigned int seriesId);
    bool set_overrideChannelManager(bool overrideChannelManager);
    bool set_nameOverride(const QString &nameOverride);
    bool set_unitsOverride(const QString &unitsOverride);
    bool set_decPlaces(unsigned int decPlaces);
    bool set_tag(const QString &tag);
    bool set_displayColor(const QString &displayColor);
    bool set_displayMin(double displayMin);
    bool set_displayMax(double displayMax);
    bool set_warningMin(double warningMin);
    bool set_warningMax(double warningMax);
    bool set_referenceLineMin(double referenceLineMin);
    bool set_referenceLineMax(double referenceLineMax);
    bool set_referenceLineMinVisible(bool referenceLineMinVisible);
    bool set_referenceLineMaxVisible(bool referenceLineMaxVisible);
    bool set_additionalScaleVisible(bool additionalScaleVisible);
    bool set_additionalScaleMultiplier(double additionalScaleMultiplier);
    bool set_additionalScaleName(const QString &additionalScaleName);
    bool set_additionalScaleUnits(const QString &additionalScaleUnits);

private:
    // 0 is also what a fresh entry holds, so the id alone cannot tell an entry that was never
    // given one from an entry set to 0.
    unsigned int m_seriesId = 0;
    bool m_overrideChannelManager = false;
    // Null until set. isEmpty() is true for a null string as well as for an empty one, so it
    // covers both cases.
    QString m_nameOverride;
    QString m_unitsOverride;
    unsigned int m_decPlaces = 3;
    QString m_tag;
    // Kept as text, unlike the QColor pairs of PlotDataSource, so a consumer has to parse it. The
    // null string of a fresh entry gives an invalid QColor.
    QString m_displayColor;
    // The two ends have separate setters and signals. Moving the range from 0..100 to 200..300
    // with the minimum first can show a listener a minimum of 200 beside a maximum of 100, so
    // listeners should tolerate a reversed range for a moment.
    double m_displayMin = 0;
    double m_displayMax = 100;
    // Both ends start at 0, unlike the display and reference ranges with their 0 to 100, so a
    // fresh entry has a warning range of zero width.
    double m_warningMin = 0;
    double m_warningMax = 0;
    double m_referenceLineMin = 0;
    double m_referenceLineMax = 100;
    // Visibility is stored apart from the position, so a hidden line still has a value: a fresh
    // entry has lines at 0 and 100, both hidden.
    bool m_referenceLineMinVisible = false;
    bool m_referenceLineMaxVisible = false;
    bool m_additionalScaleVisible = false;
    // Starts at 0, not 1. Used as a plain factor it turns a value of 50 into 0, so showing the
    // additional scale calls for a multiplier as well as the visibility flag.
    double m_additionalScaleMultiplier = 0;
    QString m_additionalScaleName;
    QString m_additionalScaleUnits;
};

// A list of series entries with the entries' properties as roles; the list owns its entries.
class PlotSeriesConfigs : public ListModel<PlotSeriesConfig, false>
{
    Q_OBJECT

public:
    // This parent is that of the list object; the parent of the entries is passed separately as
    // entryParent to the methods that can create them.
    explicit PlotSeriesConfigs(QObject *parent = nullptr);

    // Grows or shrinks the list to count entries inside one reset; entries below count stay, new
    // ones are default entries whose QObject parent is entryParent.
    void resize(int count, QObject *entryParent);
    // Resizes the list to the array and applies element i to entry i, inside one reset.
    void apply(const QJsonArray &array, QObject *entryParent);
    // The counterpart of apply. Since apply gives element i to entry i, the order of the array is
    // the order of the rows, and reordering a saved array reorders the series.
    QJsonArray save() const;

private:
    // resize and apply each promise a single reset, and model resets must not be nested. The
    // change of rows therefore has to be available to apply without going through resize.
    void resizeRows(int count, QObject *entryParent);
};

// The configuration of one plot view: three axes, three series lists, a title and one scaling
// flag, saved as JSON; updated tells the bound views to repaint.
class PlotConfig : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE set_title NOTIFY titleChanged)
    Q_PROPERTY(PlotAxisConfig *xAxis READ xAxis WRITE set_xAxis NOTIFY xAxisChanged)
    Q_PROPERTY(PlotAxisConfig *yAxis READ yAxis WRITE set_yAxis NOTIFY yAxisChanged)
    Q_PROPERTY(PlotAxisConfig *zAxis READ zAxis WRITE set_zAxis NOTIFY zAxisChanged)
    Q_PROPERTY(PlotSeriesConfigs *xSeries READ xSeries WRITE set_xSeries NOTIFY xSeriesChanged)
    Q_PROPERTY(PlotSeriesConfigs *ySeries READ ySeries WRITE set_ySeries NOTIFY ySeriesChanged)
    Q_PROPERTY(PlotSeriesConfigs *zSeries READ zSeries WRITE set_zSeries NOTIFY zSeriesChanged)
    Q_PROPERTY(bool scaleAllYSeriesOffFirstChannel READ scaleAllYSeriesOffFirstChannel WRITE
                   set_scaleAllYSeriesOffFirstChannel NOTIFY scaleAllYSeriesOffFirstChannelChanged)

public:
    explicit PlotConfig(QObject *parent = nullptr);

    QString title() const { return m_title; }
    // The getter is const but the pointer is not, so even a holder of a const PlotConfig can
    // change the axis behind it. The same goes for the other axes and the lists.
    PlotAxisConfig *xAxis() const { return m_xAxis; }
    PlotAxisConfig *yAxis() const { return m_yAxis; }
    PlotAxisConfig *zAxis() const { return m_zAxis; }
    PlotSeriesConfigs *xSeries() const { return m_xSeries; }
    PlotSeriesConfigs *ySeries() const { return m_ySeries; }
    PlotSeriesConfigs *zSeries() const { return m_zSeries; }
    bool scaleAllYSeriesOffFirstChannel() const { return m_scaleAllYSeriesOffFirstChannel; }

    Q_INVOKABLE QString save() const;
    Q_INVOKABLE bool load(const QString &config);
    Q_INVOKABLE void notifyPlotsOfChange();
    // QML takes ownership of an object returned by an invokable method if it has no QObject parent
    // and no ownership was set explicitly, and may then garbage-collect it. Entries returned here
    // therefore need a parent, which is what the entryParent of the list methods provides.
    Q_INVOKABLE PlotSeriesConfig *getXSeriesConfig(int index) const;
    // The Z series have no such shortcut and are reached through the zSeries property.
    Q_INVOKABLE PlotSeriesConfig *getYSeriesConfig(int index) const;

signals:
    void titleChanged(const QString &title);
    // Belongs to the pointer, not to what it points at: a change inside an axis is announced by
    // the signals of that PlotAxisConfig.
    void xAxisChanged(PlotAxisConfig *xAxis);
    void yAxisChanged(PlotAxisConfig *yAxis);
    void zAxisChanged(PlotAxisConfig *zAxis);
    void xSeriesChanged(PlotSeriesConfigs *xSeries);
    void ySeriesChanged(PlotSeriesConfigs *ySeries);
    void zSeriesChanged(PlotSeriesConfigs *zSeries);
    void scaleAllYSeriesOffFirstChannelChanged(bool scaleAllYSeriesOffFirstChannel);
    void updated();

public slots:
    bool set_title(const QString &title);
    bool set_xAxis(PlotAxisConfig *xAxis);
    bool set_yAxis(PlotAxisConfig *yAxis);
    bool set_zAxis(PlotAxisConfig *zAxis);
    bool set_xSeries(PlotSeriesConfigs *xSeries);
    bool set_ySeries(PlotSeriesConfigs *ySeries);
    bool set_zSeries(PlotSeriesConfigs *zSeries);
    bool set_scaleAllYSeriesOffFirstChannel(bool scaleAllYSeriesOffFirstChannel);

private:
    QString m_title;
    // Plain pointers without ownership of their own. The class declares no destructor, so an axis
    // or list is deleted with the PlotConfig only if it is its QObject child; an object assigned
    // from outside with another parent can disappear earlier and leave the pointer dangling.
    PlotAxisConfig *m_xAxis = nullptr;
    PlotAxisConfig *m_yAxis = nullptr;
    PlotAxisConfig *m_zAxis = nullptr;
    PlotSeriesConfigs *m_xSeries = nullptr;
    PlotSeriesConfigs *m_ySeries = nullptr;
    PlotSeriesConfigs *m_zSeries = nullptr;
    // Sits beside the lists and not in PlotSeriesConfig, so one value applies to the Y list as a
    // whole.
    bool m_scaleAllYSeriesOffFirstChannel = false;
};
