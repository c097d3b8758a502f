/*
 * Declares the object that holds the application's settings in memory and offers them as typed Qt
 * properties. A setting is spread over five places that have to agree: the Q_PROPERTY line, a
 * getter, a change signal, a setter slot and a field. Getters answer from the field and never
 * touch the store, so reading is cheap and works even when the store does not. Because the
 * property's name is also its key, renaming windowCount means that a value kept under
 * "settings/windowCount" is no longer found. The saving functions work on the whole set, so no
 * setting can be written alone.
 */
#pragma once

#include "kavoriid.h"
#include "singleshottimer.h"
#include "xaxismode.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

// The user's application-wide settings. Each is a property kept in the platform settings store
// under "settings/" and its name; a save rewrites every key at once, so the store always holds
// one consistent set. Given a timer, the saves of a burst of changes (a drawer's edge dragged, a
// slider moved) are one, made once the timer runs out after the last change; saveNow() makes the
// one still due, at quit. A save the disk refused leaves the change here, written by the next save.
class SettingsPresenter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(XAxis::XAxisMode xAxisMode READ xAxisMode WRITE set_xAxisMode NOTIFY xAxisModeChanged)
    Q_PROPERTY(KavoriId::Raw circuitSpeedChannelId READ circuitSpeedChannelId WRITE set_circuitSpeedChannelId NOTIFY
                   circuitSpeedChannelIdChanged)
    Q_PROPERTY(KavoriId::Raw dragSpeedChannelId READ dragSpeedChannelId WRITE set_dragSpeedChannelId NOTIFY
                   dragSpeedChannelIdChanged)
    Q_PROPERTY(KavoriId::Raw dragEventTriggerChannelId READ dragEventTriggerChannelId WRITE
                   set_dragEventTriggerChannelId NOTIFY dragEventTriggerChannelIdChanged)
    Q_PROPERTY(KavoriId::Raw navigatorChannelId READ navigatorChannelId WRITE set_navigatorChannelId NOTIFY
                   navigatorChannelIdChanged)
    Q_PROPERTY(double plotGridlineDensity READ plotGridlineDensity WRITE set_plotGridlineDensity NOTIFY
                   plotGridlineDensityChanged)
    Q_PROPERTY(double vehicleDimensionWidth READ vehicleDimensionWidth WRITE set_vehicleDimensionWidth NOTIFY
                   vehicleDimensionWidthChanged)
    Q_PROPERTY(double vehicleDimensionLength READ vehicleDimensionLength WRITE set_vehicleDimensionLength NOTIFY
                   vehicleDimensionLengthChanged)
    Q_PROPERTY(double vehicleDimensionHeight READ vehicleDimensionHeight WRITE set_vehicleDimensionHeight NOTIFY
                   vehicleDimensionHeightChanged)
    Q_PROPERTY(double plotNavigationDebounce READ plotNavigationDebounce WRITE set_plotNavigationDebounce NOTIFY
                   plotNavigationDebounceChanged)
    Q_PROPERTY(double plotNavigationInitialSpeed READ plotNavigationInitialSpeed WRITE set_plotNavigationInitialSpeed
                   NOTIFY plotNavigationInitialSpeedChanged)
    Q_PROPERTY(double plotNavigationFinalSpeed READ plotNavigationFinalSpeed WRITE set_plotNavigationFinalSpeed NOTIFY
                   plotNavigationFinalSpeedChanged)
    Q_PROPERTY(double plotNavigationAcceleration READ plotNavigationAcceleration WRITE set_plotNavigationAcceleration
                   NOTIFY plotNavigationAccelerationChanged)
    Q_PROPERTY(double plotNavigationScrollBoostFactor READ plotNavigationScrollBoostFactor WRITE
                   set_plotNavigationScrollBoostFactor NOTIFY plotNavigationScrollBoostFactorChanged)
    Q_PROPERTY(double plotNavigationZoomBoostFactor READ plotNavigationZoomBoostFactor WRITE
                   set_plotNavigationZoomBoostFactor NOTIFY plotNavigationZoomBoostFactorChanged)
    Q_PROPERTY(double viewFileDrawerWidth READ viewFileDrawerWidth WRITE set_viewFileDrawerWidth NOTIFY
                   viewFileDrawerWidthChanged)
    Q_PROPERTY(bool viewMeasurementsDrawerClosed READ viewMeasurementsDrawerClosed WRITE
                   set_viewMeasurementsDrawerClosed NOTIFY viewMeasurementsDrawerClosedChanged)
    Q_PROPERTY(double viewMeasurementsDrawerWidth READ viewMeasurementsDrawerWidth WRITE set_viewMeasurementsDrawerWidth
                   NOTIFY viewMeasurementsDrawerWidthChanged)
    Q_PROPERTY(QString currentWorkspaceName READ currentWorkspaceName WRITE set_currentWorkspaceName NOTIFY
                   currentWorkspaceNameChanged)
    Q_PROPERTY(int fileSortColumn READ fileSortColumn WRITE set_fileSortColumn NOTIFY fileSortColumnChanged)
    Q_PROPERTY(
        bool fileSortAscending READ fileSortAscending WRITE set_fileSortAscending NOTIFY fileSortAscendingChanged)
    Q_PROPERTY(QUrl logPath READ logPath WRITE set_logPath NOTIFY logPathChanged)
    Q_PROPERTY(QString rootPath READ rootPath WRITE set_rootPath NOTIFY rootPathChanged)
    Q_PROPERTY(QString rootPageLayoutPath READ rootPageLayoutPath WRITE set_rootPageLayoutPath NOTIFY
                   rootPageLayoutPathChanged)
    Q_PROPERTY(int windowCount READ windowCount WRITE set_windowCount NOTIFY windowCountChanged)
    Q_PROPERTY(bool zoomOnTrackOnly READ zoomOnTrackOnly WRITE set_zoomOnTrackOnly NOTIFY zoomOnTrackOnlyChanged)
    Q_PROPERTY(QUrl logsPath READ logsPath WRITE set_logsPath NOTIFY logsPathChanged)
    Q_PROPERTY(QUrl pagesPath READ pagesPath WRITE set_pagesPath NOTIFY pagesPathChanged)
    Q_PROPERTY(QUrl displayUnitUrl READ displayUnitUrl WRITE set_displayUnitUrl NOTIFY displayUnitUrlChanged)
    Q_PROPERTY(int mathGroupIndex READ mathGroupIndex WRITE set_mathGroupIndex NOTIFY mathGroupIndexChanged)
    Q_PROPERTY(int mathExpressionIndex READ mathExpressionIndex WRITE set_mathExpressionIndex NOTIFY
                   mathExpressionIndexChanged)

public:
    using XAxisMode = XAxis::XAxisMode;

    // Without a timer every change is saved at once.
    explicit SettingsPresenter(std::unique_ptr<SingleShotTimer> saveTimer = nullptr);
    ~SettingsPresenter() override;

    // What is wrong with the settings store, in a sentence for the user; empty when it reads and
    // takes writes. Asked once at start-up: a store that cannot be written loses the session's changes.
    QString storeProblem() const;

    // Writes every property, objectName included, to the store; false when the store refused.
    bool saveAll();
    // Makes the save a change still waits for, or one the store refused before: at quit. True
    // when nothing is left unsaved.
    bool saveNow();

    // The getters return their fields by value. For QString and QUrl that is still cheap, since
    // both share their data until one copy is changed, and a caller who alters the copy does not
    // alter the setting. A change has to go through the setter to be announced and saved.
    XAxis::XAxisMode xAxisMode() const { return m_xAxisMode; }
    // These four ids share one type, so the compiler does not notice one passed in place of
    // another. Only the names keep them apart, here and in the setters, signals and fields.
    KavoriId::Raw circuitSpeedChannelId() const { return m_circuitSpeedChannelId; }
    KavoriId::Raw dragSpeedChannelId() const { return m_dragSpeedChannelId; }
    KavoriId::Raw dragEventTriggerChannelId() const { return m_dragEventTriggerChannelId; }
    KavoriId::Raw navigatorChannelId() const { return m_navigatorChannelId; }
    double plotGridlineDensity() const { return m_plotGridlineDensity; }
    double vehicleDimensionWidth() const { return m_vehicleDimensionWidth; }
    double vehicleDimensionLength() const { return m_vehicleDimensionLength; }
    double vehicleDimensionHeight() const { return m_vehicleDimensionHeight; }
    double plotNavigationDebounce() const { return m_plotNavigationDebounce; }
    double plotNavigationInitialSpeed() const { return m_plotNavigationInitialSpeed; }
    double plotNavigationFinalSpeed() const { return m_plotNavigationFinalSpeed; }
    double plotNavigationAcceleration() const { return m_plotNavigationAcceleration; }
    double plotNavigationScrollBoostFactor() const { return m_plotNavigationScrollBoostFactor; }
    double plotNavigationZoomBoostFactor() const { return m_plotNavigationZoomBoostFactor; }
    double viewFileDrawerWidth() const { return m_viewFileDrawerWidth; }
    // Closed or open is kept apart from the width, so closing the drawer need not overwrite the
    // width it had. A width therefore says nothing about whether the drawer is showing.
    bool viewMeasurementsDrawerClosed() const { return m_viewMeasurementsDrawerClosed; }
    double viewMeasurementsDrawerWidth() const { return m_viewMeasurementsDrawerWidth; }
    QString currentWorkspaceName() const { return m_currentWorkspaceName; }
    int fileSortColumn() const { return m_fileSortColumn; }
    bool fileSortAscending() const { return m_fileSortAscending; }
    // Differs from logsPath by one letter and has the same type, so a mix-up of the two compiles.
    // Check the spelling wherever either is read, set or connected.
    QUrl logPath() const { return m_logPath; }
    // A plain string, unlike the QUrl settings around it. A local path turned into a QUrl by the
    // string constructor gets no file scheme; QUrl::fromLocalFile() adds it.
    QString rootPath() const { return m_rootPath; }
    QString rootPageLayoutPath() const { return m_rootPageLayoutPath; }
    int windowCount() const { return m_windowCount; }
    bool zoomOnTrackOnly() const { return m_zoomOnTrackOnly; }
    QUrl logsPath() const { return m_logsPath; }
    QUrl pagesPath() const { return m_pagesPath; }
    QUrl displayUnitUrl() const { return m_displayUnitUrl; }
    // Both indexes are bare ints that are kept between sessions, apart from whatever they point
    // into. Their type does not hold them within a list's length or above zero, so compare them
    // with the current list before using them to look something up.
    int mathGroupIndex() const { return m_mathGroupIndex; }
    int mathExpressionIndex() const { return m_mathExpressionIndex; }

signals:
    // Each property names its own signal as NOTIFY, and Qt lets such a signal carry at most one
    // argument, of the property's type. Change a property's type and its signal has to change too.
    // Over a queued connection the argument is the value at the time of the emit, while the getter
    // gives the value at the time of handling; after two quick changes, from 1 to 2 to 3, the
    // first delivery can carry 2 while the getter already returns 3.
    void xAxisModeChanged(XAxis::XAxisMode xAxisMode);
    void circuitSpeedChannelIdChanged(KavoriId::Raw circuitSpeedChannelId);
    void dragSpeedChannelIdChanged(KavoriId::Raw dragSpeedChannelId);
    void dragEventTriggerChannelIdChanged(KavoriId::Raw dragEventTriggerChannelId);
    void navigatorChannelIdChanged(KavoriId::Raw navigatorChannelId);
    void plotGridlineDensityChanged(double plotGridlineDensity);
    void vehicleDimensionWidthChanged(double vehicleDimensionWidth);
    void vehicleDimensionLengthChanged(double vehicleDimensionLength);
    void vehicleDimensionHeightChanged(double vehicleDimensionHeight);
    void plotNavigationDebounceChanged(double plotNavigationDebounce);
    void plotNavigationInitialSpeedChanged(double plotNavigationInitialSpeed);
    void plotNavigationFinalSpeedChanged(double plotNavigationFinalSpeed);
    void plotNavigationAccelerationChanged(double plotNavigationAcceleration);
    void plotNavigationScrollBoostFactorChanged(double plotNavigationScrollBoostFactor);
    void plotNavigationZoomBoostFactorChanged(double plotNavigationZoomBoostFactor);
    void viewFileDrawerWidthChanged(double viewFileDrawerWidth);
    void viewMeasurementsDrawerClosedChanged(bool viewMeasurementsDrawerClosed);
    void viewMeasurementsDrawerWidthChanged(double viewMeasurementsDrawerWidth);
    void currentWorkspaceNameChanged(const QString &currentWorkspaceName);
    // Column and direction are announced separately. A receiver that sorts on both and listens to
    // both signals can run twice for one user action, the first time with the new column and the
    // old direction.
    void fileSortColumnChanged(int fileSortColumn);
    void fileSortAscendingChanged(bool fileSortAscending);
    void logPathChanged(const QUrl &logPath);
    void rootPathChanged(const QString &rootPath);
    void rootPageLayoutPathChanged(const QString &rootPageLayoutPath);
    void windowCountChanged(int windowCount);
    void zoomOnTrackOnlyChanged(bool zoomOnTrackOnly);
    void logsPathChanged(const QUrl &logsPath);
    void pagesPathChanged(const QUrl &pagesPath);
    void displayUnitUrlChanged(const QUrl &displayUnitUrl);
    void mathGroupIndexChanged(int mathGroupIndex);
    void mathExpressionIndexChanged(int mathExpressionIndex);
    void propertyChanged();

public slots:
    // The setters are the WRITE functions of the properties, and a write through the property
    // system drops the returned bool. Only a direct call of the slot gets it. As public slots they
    // can also be called by name or connected to a signal, where the result is dropped as well.
    bool set_xAxisMode(XAxis::XAxisMode xAxisMode);
    bool set_circuitSpeedChannelId(KavoriId::Raw circuitSpeedChannelId);
    bool set_dragSpeedChannelId(KavoriId::Raw dragSpeedChannelId);
    bool set_dragEventTriggerChannelId(KavoriId::Raw dragEventTriggerChannelId);
    bool set_navigatorChannelId(KavoriId::Raw navigatorChannelId);
    bool set_plotGridlineDensity(double plotGridlineDensity);
    bool set_vehicleDimensionWidth(double vehicleDimensionWidth);
    bool set_vehicleDimensionLength(double vehicleDimensionLength);
    bool set_vehicleDimensionHeight(double vehicleDimensionHeight);
    bool set_plotNavigationDebounce(double plotNavigationDebounce);
    bool set_plotNavigationInitialSpeed(double plotNavigationInitialSpeed);
    bool set_plotNavigationFinalSpeed(double plotNavigationFinalSpeed);
    bool set_plotNavigationAcceleration(double plotNavigationAcceleration);
    bool set_plotNavigationScrollBoostFactor(double plotNavigationScrollBoostFactor);
    bool set_plotNavigationZoomBoostFactor(double plotNavigationZoomBoostFactor);
    // A dragged edge can call this many times a second. With a timer those calls end in one save,
    // while without one each change is written with the full set of keys, so pass a timer wherever
    // such a control is bound.
    bool set_viewFileDrawerWidth(double viewFileDrawerWidth);
    bool set_viewMeasurementsDrawerClosed(bool viewMeasurementsDrawerClosed);
    bool set_viewMeasurementsDrawerWidth(double viewMeasurementsDrawerWidth);
    bool set_currentWorkspaceName(const QString &currentWorkspaceName);
    // Column and direction take two calls. Between them the object holds the new column with the
    // old direction, so code that needs the pair should wait until both are set.
    bool set_fileSortColumn(int fileSortColumn);
    bool set_fileSortAscending(bool fileSortAscending);
    bool set_logPath(const QUrl &logPath);
    bool set_rootPath(const QString &rootPath);
    bool set_rootPageLayoutPath(const QString &rootPageLayoutPath);
    bool set_windowCount(int windowCount);
    bool set_zoomOnTrackOnly(bool zoomOnTrackOnly);
    bool set_logsPath(const QUrl &logsPath);
    bool set_pagesPath(const QUrl &pagesPath);
    bool set_displayUnitUrl(const QUrl &displayUnitUrl);
    bool set_mathGroupIndex(int mathGroupIndex);
    bool set_mathExpressionIndex(int mathExpressionIndex);

private:
    void loadAndConnect();
    // Declared outside the slots section, so a string-based SLOT() connection cannot find it.
    // Connect to it by member pointer or through a lambda.
    void changed();

    // Owned here and destroyed together with the presenter, so a save still waiting on the timer
    // has to be made through saveNow() while the presenter exists. It may be null, so test it
    // before use.
    std::unique_ptr<SingleShotTimer> m_saveTimer;
    // Kept apart from the timer because a timer at rest does not prove that everything is stored:
    // once it has run out and the store has refused the write, nothing is scheduled and yet a
    // change is outstanding. saveNow() has to tell that case from the one where nothing is due.
    bool m_unsaved = false;

    // From here on the fields mirror the properties, in the same order. The enum, ids and numbers
    // have no initialiser, so construction has to give each one a value before a getter reads it;
    // a new field needs the same care. The QString and QUrl fields start out empty by themselves.
    XAxis::XAxisMode m_xAxisMode;
    KavoriId::Raw m_circuitSpeedChannelId;
    KavoriId::Raw m_dragSpeedChannelId;
    KavoriId::Raw m_dragEventTriggerChannelId;
    KavoriId::Raw m_navigatorChannelId;
    double m_plotGridlineDensity;
    double m_vehicleDimensionWidth;
    double m_vehicleDimensionLength;
    double m_vehicleDimensionHeight;
    double m_plotNavigationDebounce;
    double m_plotNavigationInitialSpeed;
    double m_plotNavigationFinalSpeed;
    double m_plotNavigationAcceleration;
    double m_plotNavigationScrollBoostFactor;
    double m_plotNavigationZoomBoostFactor;
    double m_viewFileDrawerWidth;
    bool m_viewMeasurementsDrawerClosed;
    double m_viewMeasurementsDrawerWidth;
    QString m_currentWorkspaceName;
    int m_fileSortColumn;
    bool m_fileSortAscending;
    QUrl m_logPath;
    QString m_rootPath;
    QString m_rootPageLayoutPath;
    int m_windowCount;
    bool m_zoomOnTrackOnly;
    QUrl m_logsPath;
    QUrl m_pagesPath;
    QUrl m_displayUnitUrl;
    int m_mathGroupIndex;
    int m_mathExpressionIndex;
};
