/*
 * Turns a configuration message into a kept set of channel conflicts and into toasts. An accepted
 * message, given to scanConfig directly or through scheduleScan and the timer, goes to
 * applyScanResult, which replaces the lookup tables and the list model, and then to
 * announceConflicts. Questions about conflicts are answered from those tables, so the answers are
 * as old as the last applied scan. When the channel manager reports changed properties, names are
 * refreshed without a new scan and toasts held back for missing names are released.
 */
#include "outputchannelconflictpresenter.h"

#include "toastmanager.h"

#include <channelmanagercommon.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

constexpr int toastDurationMs = 6000;
constexpr int toastedConflicts = 3;

// Identifies a conflict by its channel and the set of its writers' paths. Sorting makes the order
// of the writers irrelevant: channel 161 written by "b" and then "a" gives "161:a|b" either way.
// Names and locations stay out, so a renamed channel is no new conflict.
QString conflictSignature(const OutputChannelConflict &conflict)
{
    QStringList paths;
    for (const OutputChannelWriter &writer : conflict.writers)
        paths.append(writer.fieldPath);
    std::sort(paths.begin(), paths.end());
    return QString::number(conflict.channelId) + u':' + paths.join(u'|');
}

} // namespace

OutputChannelConflictPresenter::OutputChannelConflictPresenter(ChannelManagerCommon *channelManager,
                                                               const QString &profilesPath, const QString &writersPath,
                                                               const QString &messageType, QObject *parent)
    : OutputChannelConflictPresenter(channelManager, profilesPath, writersPath, messageType, SingleShotTimer::create(),
                                     parent)
{ }

OutputChannelConflictPresenter::OutputChannelConflictPresenter(ChannelManagerCommon *channelManager,
                                                               const QString &profilesPath, const QString &writersPath,
                                                               const QString &messageType,
                                                               std::unique_ptr<SingleShotTimer> scanTimer,
                                                               QObject *parent)
    : QObject(parent), m_messageType(messageType), m_channelManager(channelManager), m_scanTimer(std::move(scanTimer))
{
    qRegisterMetaType<std::shared_ptr<google::protobuf::Message>>("std::shared_ptr<google::protobuf::Message>");
    // A failed load leaves the tables empty, so every scan then finds nothing.
    m_validator.buildWriterTables(profilesPath, writersPath, messageType);
    m_model = &m_listModel;
    if (!m_scanTimer)
        m_scanTimer = SingleShotTimer::create();
    m_scanTimer->setInterval(300ms);
    connect(m_scanTimer.get(), &SingleShotTimer::timeout, this, &OutputChannelConflictPresenter::onScanTimeout);
    if (m_channelManager)
        connect(m_channelManager, &ChannelManagerCommon::channelPropertiesChanged, this,
                &OutputChannelConflictPresenter::onChannelPropertiesChanged);
}

OutputChannelConflictPresenter::~OutputChannelConflictPresenter() = default;

// Compares the message name without its package. With an empty configured type no message is
// accepted.
bool OutputChannelConflictPresenter::accepts(const google::protobuf::Message &config) const
{
    return !m_messageType.isEmpty() && QString::fromStdString(config.GetDescriptor()->name()) == m_messageType;
}

// Scans at once. Null wipes the result, while a message of another type is ignored and leaves the
// last result standing.
void OutputChannelConflictPresenter::scanConfig(std::shared_ptr<google::protobuf::Message> config)
{
    if (!config) {
        clearConflicts();
        return;
    }
    if (!accepts(*config))
        return;
    const QList<OutputChannelWriter> writers = m_validator.collectAllWriters(*config);
    // The conflicts are the grouping of the writers just collected; walking the message twice
    // would give the same list.
    applyScanResult(OutputChannelConflictValidator::conflictsAmong(writers), writers);
    // Takes m_conflicts, not the plain grouping, because applyScanResult has put in the display
    // names that the toasts print.
    announceConflicts(m_conflicts, true);
}

// Keeps the newest message until the timer fires; one that is replaced before then is not scanned.
// The pointer is shared and the message not copied, so changes made to it before the timeout are
// seen by the scan. Unlike in scanConfig, null is ignored here.
void OutputChannelConflictPresenter::scheduleScan(std::shared_ptr<google::protobuf::Message> config)
{
    if (!config || !accepts(*config))
        return;
    m_pendingConfig = std::move(config);
    m_scanTimer->start();
}

void OutputChannelConflictPresenter::onScanTimeout()
{
    if (!m_pendingConfig)
        return;
    const std::shared_ptr<google::protobuf::Message> config = m_pendingConfig;
    scanConfig(config);
    m_pendingConfig.reset();
}

// Stops the timer and drops the waiting message, otherwise a scheduled scan would bring conflicts
// back. With the announced signatures forgotten, the same conflicts are toasted again when a later
// scan finds them.
void OutputChannelConflictPresenter::clearConflicts()
{
    m_scanTimer->stop();
    m_pendingConfig.reset();
    m_announcedSignatures.clear();
    m_pendingAnnouncement.clear();
    applyScanResult({}, {});
}

// Replaces the whole result of the last scan. The state is complete before this object's first
// signal, so a slot that calls isOutputConflict or writersForChannel gets answers from the new
// scan.
void OutputChannelConflictPresenter::applyScanResult(QList<OutputChannelConflict> conflicts,
                                                     const QList<OutputChannelWriter> &writers)
{
    m_writersByChannel.clear();
    m_channelByFieldPath.clear();
    m_conflictedChannels.clear();
    for (const OutputChannelWriter &writer : writers) {
        m_writersByChannel[writer.channelId].append(writer);
        m_channelByFieldPath.insert(writer.fieldPath, writer.channelId);
    }
    for (OutputChannelConflict &conflict : conflicts) {
        conflict.channelName = channelDisplayName(conflict.channelId);
        m_conflictedChannels.insert(conflict.channelId);
    }
    m_conflicts = conflicts;
    m_listModel.setConflicts(m_conflicts);

    const bool hasConflicts = !m_conflicts.isEmpty();
    const int count = static_cast<int>(m_conflicts.size());
    // Either difference sends both signals. Two scans with one conflict each, on different
    // channels, send neither and are told apart by the revision below.
    const bool changed = hasConflicts != m_hasConflicts || count != m_conflictCount;
    m_hasConflicts = hasConflicts;
    m_conflictCount = count;
    if (changed) {
        emit hasConflictsChanged(m_hasConflicts);
        emit conflictCountChanged(m_conflictCount);
    }
    ++m_scanRevision;
    emit scanRevisionChanged(m_scanRevision);
    emit conflictsChanged();
}

// Shows toasts for a set of conflicts that differs from the set shown last. With waitForNames set,
// one nameless channel holds back the entire list until onChannelPropertiesChanged calls again
// with the flag off.
void OutputChannelConflictPresenter::announceConflicts(const QList<OutputChannelConflict> &conflicts, bool waitForNames)
{
    if (conflicts.isEmpty()) {
        m_pendingAnnouncement.clear();
        return;
    }
    // Without a channel manager no name will ever arrive, so there is nothing to wait for.
    if (waitForNames && m_channelManager) {
        const bool allNamed = std::all_of(conflicts.cbegin(), conflicts.cend(),
                                          [this](const auto &conflict) { return isChannelNamed(conflict.channelId); });
        if (!allNamed) {
            m_pendingAnnouncement = conflicts;
            return;
        }
    }
    m_pendingAnnouncement.clear();
    QSet<QString> signatures;
    for (const OutputChannelConflict &conflict : conflicts)
        signatures.insert(conflictSignature(conflict));
    if (signatures == m_announcedSignatures)
        return;
    m_announcedSignatures = signatures;

    ToastManager &toasts = ToastManager::instance();
    for (qsizetype i = 0; i < std::min<qsizetype>(toastedConflicts, conflicts.size()); ++i) {
        const OutputChannelConflict &conflict = conflicts.at(i);
        QStringList lines;
        for (const OutputChannelWriter &writer : conflict.writers)
            lines.append(QStringLiteral("\u2022 ") + writer.location);
        toasts.show(tr("Output channel conflict: \"%1\"\n%2").arg(conflict.channelName, lines.join(u'\n')),
                    ToastManager::Warning, toastDurationMs);
    }
    // Five conflicts give three toasts of their own and this one, which says +2.
    if (conflicts.size() > toastedConflicts) {
        toasts.show(tr("+%1 more output channel conflicts. Click the warning indicator to view all.")
                        .arg(conflicts.size() - toastedConflicts),
                    ToastManager::Warning, toastDurationMs);
    }
}

// Brings names up to date without scanning. One change ends the wait for names: a channel still
// nameless by then is announced by its hex identity.
void OutputChannelConflictPresenter::onChannelPropertiesChanged()
{
    if (!m_conflicts.isEmpty()) {
        bool changed = false;
        for (OutputChannelConflict &conflict : m_conflicts) {
            const QString name = channelDisplayName(conflict.channelId);
            if (name != conflict.channelName) {
                conflict.channelName = name;
                changed = true;
            }
        }
        if (changed) {
            m_listModel.setConflicts(m_conflicts);
            emit conflictsChanged();
        }
    }
    if (!m_pendingAnnouncement.isEmpty()) {
        // Works on a copy, because announceConflicts clears m_pendingAnnouncement while it still
        // needs its argument; passing the member itself would empty the list before it is shown.
        QList<OutputChannelConflict> pending = m_pendingAnnouncement;
        for (OutputChannelConflict &conflict : pending)
            conflict.channelName = channelDisplayName(conflict.channelId);
        announceConflicts(pending, false);
    }
}

// A name that is empty or begins with "Unknown" counts as not yet known. Without a channel manager
// no channel is named.
bool OutputChannelConflictPresenter::isChannelNamed(KavoriId::Raw channelId) const
{
    if (!m_channelManager)
        return false;
    const QString name = m_channelManager->name(channelId);
    return !name.isEmpty() && !name.startsWith(QStringLiteral("Unknown"));
}

// Falls back to the identity in hex: 16777377 becomes "0x10000a1". The null check of the manager
// lies in isChannelNamed, so that has to be asked first.
QString OutputChannelConflictPresenter::channelDisplayName(KavoriId::Raw channelId) const
{
    if (isChannelNamed(channelId))
        return m_channelManager->name(channelId);
    return QStringLiteral("0x%1").arg(QString::number(channelId, 16));
}

bool OutputChannelConflictPresenter::isOutputConflict(KavoriId::Raw channelId) const
{
    return m_conflictedChannels.contains(channelId);
}

QStringList OutputChannelConflictPresenter::writersForChannel(KavoriId::Raw channelId) const
{
    QStringList locations;
    for (const OutputChannelWriter &writer : m_writersByChannel.value(channelId))
        locations.append(writer.location);
    return locations;
}

// An unknown path yields 0, which is no valid channel identity, so a field that the last scan did
// not collect is reported as not conflicted.
bool OutputChannelConflictPresenter::isFieldConflicted(const QString &fieldPath) const
{
    const KavoriId::Raw id = m_channelByFieldPath.value(fieldPath, 0);
    return id != 0 && m_conflictedChannels.contains(id);
}

bool OutputChannelConflictPresenter::isWriterField(const QString &fieldPath) const
{
    return m_validator.isWriterField(fieldPath);
}

bool OutputChannelConflictPresenter::isConfiguredChannel(KavoriId::Raw channelId) const
{
    return OutputChannelConflictValidator::isValidChannelId(channelId);
}

// Tells whether giving this channel to the field would add a further writer. The field's own entry
// is left out: with "a" as the sole writer of 16777377, the answer is false for "a" and true for
// "b".
bool OutputChannelConflictPresenter::wouldConflict(KavoriId::Raw channelId, const QString &excludeFieldPath) const
{
    if (!isConfiguredChannel(channelId))
        return false;
    const auto it = m_writersByChannel.constFind(channelId);
    if (it == m_writersByChannel.cend())
        return false;
    return std::any_of(it->cbegin(), it->cend(),
                       [&](const OutputChannelWriter &writer) { return writer.fieldPath != excludeFieldPath; });
}
