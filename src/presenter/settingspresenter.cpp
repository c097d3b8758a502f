/*
 * Holds the application's settings as Qt properties and mirrors them to the settings file by
 * walking the meta-object, so no list of keys is kept by hand. The constructor sets defaults, then
 * loadAndConnect lays the stored values over them and links the properties' notify signals to
 * propertyChanged. From then on a setter's signal leads to changed(), which marks the state
 * unsaved and either starts the save timer or, without one, saves at once. saveAll writes the
 * whole set, and saveNow does so only when something is pending.
 */
#include "settingspresenter.h"

#include "datafolders.h"
#include "propertysetter.h"
#include "settingsfile.h"
#include "singleshottimer.h"
#include "startuptables.h"

#include <QDir>
#include <QFile>
#include <QMetaProperty>
#include <QSettings>

namespace {

// The rest of the key is the property's name, so renaming a property cuts it off from the value
// saved under the old name.
const QString kKeyPrefix = QStringLiteral("settings/");

// Enumerations as their number and urls as their text, so the file reads back without the
// meta-type names a binary form would need.
QVariant storedForm(const QMetaProperty &property, const QVariant &value)
{
    // Because the number is stored and not the name, renumbering an enumeration changes what
    // existing settings files mean. Whatever form is written here must be one that propertyForm
    // can read back.
    if (property.isEnumType())
        return value.toInt();
    if (value.metaType() == QMetaType::fromType<QUrl>())
        return value.toUrl().toString();
    return value;
}

// The stored value converted to the property's type; invalid when it does not convert, which
// leaves the current value in place.
QVariant propertyForm(const QMetaProperty &property, const QVariant &stored)
{
    if (property.isEnumType()) {
        // Only a value the enumeration names: any other number is no value of the type at all.
        bool ok = false;
        const int number = stored.toInt(&ok);
        // Two checks in one: ok rejects text such as "abc", and valueToKey gives null for a number
        // without a name. With names for 0 and 1 only, a stored "1" is taken and a stored "7" is
        // refused.
        return ok && property.enumerator().valueToKey(number) ? QVariant(number) : QVariant();
    }
    // convert() changes its object in place, so it works on a copy and the stored text stays
    // available for the check below. A text-based store hands back "200.5" as text, which becomes
    // the number 200.5 for a property of type double.
    QVariant converted = stored;
    if (converted.metaType() != property.metaType() && !converted.convert(property.metaType()))
        return {};
    // A text that is no address converts to an invalid one, which would stand where the folder or
    // the unit's address belongs and save as an empty text.
    if (converted.metaType() == QMetaType::fromType<QUrl>() && !converted.toUrl().isValid()
        && !stored.toString().isEmpty())
        return {};
    // An empty text gets past the check above, so an address that was saved empty loads as empty
    // and does not fall back to the default.
    return converted;
}

} // namespace

// The values in the initializer list are the defaults; each one stands unless loadAndConnect finds
// a usable stored value. saveTimer may be null, and then each change is saved at once. The object
// owns the timer it is given.
SettingsPresenter::SettingsPresenter(std::unique_ptr<SingleShotTimer> saveTimer)
    : m_saveTimer(std::move(saveTimer)), m_xAxisMode(XAxis::Time), m_circuitSpeedChannelId(0x0100078C),
      m_dragSpeedChannelId(0x01000090), m_dragEventTriggerChannelId(0x21010A83), m_navigatorChannelId(0x01000090),
      m_plotGridlineDensity(1.0), m_vehicleDimensionWidth(1.93), m_vehicleDimensionLength(4.08),
      m_vehicleDimensionHeight(1.32), m_plotNavigationDebounce(0.05), m_plotNavigationInitialSpeed(0.015),
      m_plotNavigationFinalSpeed(0.5), m_plotNavigationAcceleration(0.05), m_plotNavigationScrollBoostFactor(20.0),
      m_plotNavigationZoomBoostFactor(20.0), m_viewFileDrawerWidth(200.0), m_viewMeasurementsDrawerClosed(false),
      m_viewMeasurementsDrawerWidth(220.0), m_currentWorkspaceName(QStringLiteral("default")), m_fileSortColumn(0),
      m_fileSortAscending(true), m_logPath(QUrl::fromLocalFile(pellarisLogsFolder())),
      m_rootPath(StartupTables::documentsLocation() + QStringLiteral("/Kavori")), m_rootPageLayoutPath(QString()),
      m_windowCount(1), m_zoomOnTrackOnly(false), m_logsPath(QUrl::fromLocalFile(pellarisLogsFolder())),
      m_pagesPath(QUrl::fromLocalFile(pellarisPagesFolder())),
      m_displayUnitUrl(QUrl(QStringLiteral("http://kavori-display.local:8081/"))), m_mathGroupIndex(0),
      m_mathExpressionIndex(0)
{
    qRegisterMetaType<XAxisMode>("SettingsPresenter::XAxisMode");
    if (m_saveTimer)
        connect(m_saveTimer.get(), &SingleShotTimer::timeout, this, &SettingsPresenter::saveAll);
    // Comes last because it writes over the defaults. metaObject() is virtual and, during
    // construction, answers for this class, so properties added by a subclass would not be loaded
    // here.
    loadAndConnect();
}

SettingsPresenter::~SettingsPresenter() = default;

void SettingsPresenter::loadAndConnect()
{
    const QMetaObject *meta = metaObject();
    // Looked up by its text signature, which the compiler does not check: if the signal is
    // renamed, the index is -1 and the connections below fail at run time with no more than a
    // warning.
    const QMetaMethod propertyChangedSignal = meta->method(meta->indexOfSignal("propertyChanged()"));
    {
        QSettings store;
        // Counting from 0 takes in the properties inherited from QObject too. saveAll walks the
        // same range, so both sides use the same keys.
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            const QString key = kKeyPrefix + QString::fromLatin1(property.name());
            if (store.contains(key)) {
                // A value that does not fit its property is passed over alone; the default stays
                // and the remaining properties still load.
                const QVariant value = propertyForm(property, store.value(key));
                if (value.isValid())
                    property.write(this, value);
            }
            // A property without a notify signal is loaded and saved with the others, but changing
            // it does not start a save. The notify signals may carry arguments, since Qt lets a
            // signal connect to one that takes fewer.
            if (property.hasNotifySignal())
                connect(this, property.notifySignal(), this, propertyChangedSignal);
        }
    }
    // Loading comes first, so what it sets is never written back.
    connect(this, &SettingsPresenter::propertyChanged, this, &SettingsPresenter::changed);
}

void SettingsPresenter::changed()
{
    // Set before the timer starts, so a saveNow() during the wait knows there is something to
    // write.
    m_unsaved = true;
    // Changes made before the timeout share one write, because saveAll stores the current value of
    // each property and not a single change.
    if (m_saveTimer)
        m_saveTimer->start();
    else
        saveAll();
}

// Returns a text for the first problem found, or an empty one for none. The checks run from a file
// that cannot be read, through one that cannot be parsed, to one that merely cannot be written, so
// the user hears of the most far-reaching trouble first.
QString SettingsPresenter::storeProblem() const
{
    const QSettings store;
    const QString name = QDir::toNativeSeparators(store.fileName());
    // Tried, not asked: a file that cannot be opened reads as an empty store without an error, and
    // the store's access error also comes of a lock another instance held for a moment.
    QFile file(store.fileName());
    // A missing file is no problem: it is the normal state before the first save.
    if (file.exists() && !file.open(QIODevice::ReadOnly))
        return tr("The settings file %1 cannot be read: the settings saved before are not used, and changes made "
                  "now are not kept.")
            .arg(name);
    if (store.status() == QSettings::FormatError)
        return tr("The settings file %1 is damaged: the settings saved before are not used.").arg(name);
    if (!store.isWritable())
        return tr("The settings file %1 cannot be written: changes made now are not kept.").arg(name);
    return {};
}

// Serves as the timer's slot and as a direct call. Properties still at their default are written
// too, so after the first successful save a default changed in the constructor no longer reaches
// that user.
bool SettingsPresenter::saveAll()
{
    // A direct call may come while the timer is running; stopping it keeps the timeout from
    // writing the same values again.
    if (m_saveTimer)
        m_saveTimer->stop();
    const QMetaObject *meta = metaObject();
    // After a failed save the mark stays set, so the next saveNow() or the next change tries
    // again.
    m_unsaved = !SettingsFile::instance().save([&](QSettings &store) {
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            store.setValue(kKeyPrefix + QString::fromLatin1(property.name()),
                           storedForm(property, property.read(this)));
        }
    });
    return !m_unsaved;
}

bool SettingsPresenter::saveNow()
{
    // With nothing pending this answers true without touching the file; otherwise it writes at
    // once and does not wait for the timer.
    return !m_unsaved || saveAll();
}

// Like the setters below, hands the field and its signal to assignAndNotify and passes the result
// on. The signal has to be the property's notify signal, because loadAndConnect links just those:
// a setter that wrote the field alone would change the value without starting a save.
bool SettingsPresenter::set_xAxisMode(XAxis::XAxisMode xAxisMode)
{
    return assignAndNotify(this, m_xAxisMode, xAxisMode, &SettingsPresenter::xAxisModeChanged);
}

bool SettingsPresenter::set_circuitSpeedChannelId(KavoriId::Raw circuitSpeedChannelId)
{
    return assignAndNotify(this, m_circuitSpeedChannelId, circuitSpeedChannelId,
                           &SettingsPresenter::circuitSpeedChannelIdChanged);
}

bool SettingsPresenter::set_dragSpeedChannelId(KavoriId::Raw dragSpeedChannelId)
{
    return assignAndNotify(this, m_dragSpeedChannelId, dragSpeedChannelId,
                           &SettingsPresenter::dragSpeedChannelIdChanged);
}

bool SettingsPresenter::set_dragEventTriggerChannelId(KavoriId::Raw dragEventTriggerChannelId)
{
    return assignAndNotify(this, m_dragEventTriggerChannelId, dragEventTriggerChannelId,
                           &SettingsPresenter::dragEventTriggerChannelIdChanged);
}

bool SettingsPresenter::set_navigatorChannelId(KavoriId::Raw navigatorChannelId)
{
    return assignAndNotify(this, m_navigatorChannelId, navigatorChannelId,
                           &SettingsPresenter::navigatorChannelIdChanged);
}

bool SettingsPresenter::set_plotGridlineDensity(double plotGridlineDensity)
{
    return assignAndNotify(this, m_plotGridlineDensity, plotGridlineDensity,
                           &SettingsPresenter::plotGridlineDensityChanged);
}

bool SettingsPresenter::set_vehicleDimensionWidth(double vehicleDimensionWidth)
{
    return assignAndNotify(this, m_vehicleDimensionWidth, vehicleDimensionWidth,
                           &SettingsPresenter::vehicleDimensionWidthChanged);
}

bool SettingsPresenter::set_vehicleDimensionLength(double vehicleDimensionLength)
{
    return assignAndNotify(this, m_vehicleDimensionLength, vehicleDimensionLength,
                           &SettingsPresenter::vehicleDimensionLengthChanged);
}

bool SettingsPresenter::set_vehicleDimensionHeight(double vehicleDimensionHeight)
{
    return assignAndNotify(this, m_vehicleDimensionHeight, vehicleDimensionHeight,
                           &SettingsPresenter::vehicleDimensionHeightChanged);
}

bool SettingsPresenter::set_plotNavigationDebounce(double plotNavigationDebounce)
{
    return assignAndNotify(this, m_plotNavigationDebounce, plotNavigationDebounce,
                           &SettingsPresenter::plotNavigationDebounceChanged);
}

bool SettingsPresenter::set_plotNavigationInitialSpeed(double plotNavigationInitialSpeed)
{
    return assignAndNotify(this, m_plotNavigationInitialSpeed, plotNavigationInitialSpeed,
                           &SettingsPresenter::plotNavigationInitialSpeedChanged);
}

bool SettingsPresenter::set_plotNavigationFinalSpeed(double plotNavigationFinalSpeed)
{
    return assignAndNotify(this, m_plotNavigationFinalSpeed, plotNavigationFinalSpeed,
                           &SettingsPresenter::plotNavigationFinalSpeedChanged);
}

bool SettingsPresenter::set_plotNavigationAcceleration(double plotNavigationAcceleration)
{
    return assignAndNotify(this, m_plotNavigationAcceleration, plotNavigationAcceleration,
                           &SettingsPresenter::plotNavigationAccelerationChanged);
}

bool SettingsPresenter::set_plotNavigationScrollBoostFactor(double plotNavigationScrollBoostFactor)
{
    return assignAndNotify(this, m_plotNavigationScrollBoostFactor, plotNavigationScrollBoostFactor,
                           &SettingsPresenter::plotNavigationScrollBoostFactorChanged);
}

bool SettingsPresenter::set_plotNavigationZoomBoostFactor(double plotNavigationZoomBoostFactor)
{
    return assignAndNotify(this, m_plotNavigationZoomBoostFactor, plotNavigationZoomBoostFactor,
                           &SettingsPresenter::plotNavigationZoomBoostFactorChanged);
}

bool SettingsPresenter::set_viewFileDrawerWidth(double viewFileDrawerWidth)
{
    return assignAndNotify(this, m_viewFileDrawerWidth, viewFileDrawerWidth,
                           &SettingsPresenter::viewFileDrawerWidthChanged);
}

bool SettingsPresenter::set_viewMeasurementsDrawerClosed(bool viewMeasurementsDrawerClosed)
{
    return assignAndNotify(this, m_viewMeasurementsDrawerClosed, viewMeasurementsDrawerClosed,
                           &SettingsPresenter::viewMeasurementsDrawerClosedChanged);
}

bool SettingsPresenter::set_viewMeasurementsDrawerWidth(double viewMeasurementsDrawerWidth)
{
    return assignAndNotify(this, m_viewMeasurementsDrawerWidth, viewMeasurementsDrawerWidth,
                           &SettingsPresenter::viewMeasurementsDrawerWidthChanged);
}

bool SettingsPresenter::set_currentWorkspaceName(const QString &currentWorkspaceName)
{
    return assignAndNotify(this, m_currentWorkspaceName, currentWorkspaceName,
                           &SettingsPresenter::currentWorkspaceNameChanged);
}

bool SettingsPresenter::set_fileSortColumn(int fileSortColumn)
{
    return assignAndNotify(this, m_fileSortColumn, fileSortColumn, &SettingsPresenter::fileSortColumnChanged);
}

// Column and direction have separate setters and signals. With a timer, changing both in a row
// leads to one save; without one, each change writes the file.
bool SettingsPresenter::set_fileSortAscending(bool fileSortAscending)
{
    return assignAndNotify(this, m_fileSortAscending, fileSortAscending, &SettingsPresenter::fileSortAscendingChanged);
}

bool SettingsPresenter::set_logPath(const QUrl &logPath)
{
    return assignAndNotify(this, m_logPath, logPath, &SettingsPresenter::logPathChanged);
}

// A plain text, unlike the url settings around it, so storedForm and propertyForm pass it through
// without the address check.
bool SettingsPresenter::set_rootPath(const QString &rootPath)
{
    return assignAndNotify(this, m_rootPath, rootPath, &SettingsPresenter::rootPathChanged);
}

bool SettingsPresenter::set_rootPageLayoutPath(const QString &rootPageLayoutPath)
{
    return assignAndNotify(this, m_rootPageLayoutPath, rootPageLayoutPath,
                           &SettingsPresenter::rootPageLayoutPathChanged);
}

bool SettingsPresenter::set_windowCount(int windowCount)
{
    return assignAndNotify(this, m_windowCount, windowCount, &SettingsPresenter::windowCountChanged);
}

bool SettingsPresenter::set_zoomOnTrackOnly(bool zoomOnTrackOnly)
{
    return assignAndNotify(this, m_zoomOnTrackOnly, zoomOnTrackOnly, &SettingsPresenter::zoomOnTrackOnlyChanged);
}

// Separate from logPath although both start at the same folder; setting one does not move the
// other.
bool SettingsPresenter::set_logsPath(const QUrl &logsPath)
{
    return assignAndNotify(this, m_logsPath, logsPath, &SettingsPresenter::logsPathChanged);
}

bool SettingsPresenter::set_pagesPath(const QUrl &pagesPath)
{
    return assignAndNotify(this, m_pagesPath, pagesPath, &SettingsPresenter::pagesPathChanged);
}

// Stored as text. If that text is not a valid address when it is next loaded, the constructor's
// default stays in place.
bool SettingsPresenter::set_displayUnitUrl(const QUrl &displayUnitUrl)
{
    return assignAndNotify(this, m_displayUnitUrl, displayUnitUrl, &SettingsPresenter::displayUnitUrlChanged);
}

bool SettingsPresenter::set_mathGroupIndex(int mathGroupIndex)
{
    return assignAndNotify(this, m_mathGroupIndex, mathGroupIndex, &SettingsPresenter::mathGroupIndexChanged);
}

// Setting the group index does not reset this one, so a caller that moves to another group sets
// both.
bool SettingsPresenter::set_mathExpressionIndex(int mathExpressionIndex)
{
    return assignAndNotify(this, m_mathExpressionIndex, mathExpressionIndex,
                           &SettingsPresenter::mathExpressionIndexChanged);
}
