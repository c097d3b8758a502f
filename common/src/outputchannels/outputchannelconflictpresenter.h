/*
 * Offers QML the result of conflict scans as properties, a list model and invokable questions. The
 * scan slots fill one shared state that all of these read. The invokables have no change signal of
 * their own, so a binding that calls them has to read scanRevision too, which moves with each
 * applied scan, to be evaluated again.
 */
#pragma once

#include "outputchannelconflictlistmodel.h"

#include <kavoriid.h>
#include <outputchannelconflictvalidator.h>
#include <singleshottimer.h>

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <memory>

class ChannelManagerCommon;

namespace google::protobuf {
class Message;
}

// A shared pointer to a merely declared class is itself a complete type, so the protobuf headers
// can stay out of this one.
Q_DECLARE_METATYPE(std::shared_ptr<google::protobuf::Message>)

// Scans configurations handed in for channels that several writers drive, keeps the answer for
// the QML editors' questions, and warns by toasts when the set of conflicts changes.
class OutputChannelConflictPresenter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasConflicts READ hasConflicts NOTIFY hasConflictsChanged)
    Q_PROPERTY(int conflictCount READ conflictCount NOTIFY conflictCountChanged)
    Q_PROPERTY(int scanRevision READ scanRevision NOTIFY scanRevisionChanged)
    Q_PROPERTY(OutputChannelConflictListModel *model READ model NOTIFY modelChanged)

public:
    OutputChannelConflictPresenter(ChannelManagerCommon *channelManager, const QString &profilesPath,
                                   const QString &writersPath, const QString &messageType, QObject *parent = nullptr);
    // The same with the debounce timer given (tests drive it by hand).
    OutputChannelConflictPresenter(ChannelManagerCommon *channelManager, const QString &profilesPath,
                                   const QString &writersPath, const QString &messageType,
                                   std::unique_ptr<SingleShotTimer> scanTimer, QObject *parent = nullptr);
    ~OutputChannelConflictPresenter() override;

    bool hasConflicts() const { return m_hasConflicts; }
    int conflictCount() const { return m_conflictCount; }
    int scanRevision() const { return m_scanRevision; }
    OutputChannelConflictListModel *model() const { return m_model; }
    const QList<OutputChannelConflict> &conflicts() const { return m_conflicts; }

    Q_INVOKABLE bool isOutputConflict(KavoriId::Raw channelId) const;
    Q_INVOKABLE QStringList writersForChannel(KavoriId::Raw channelId) const;
    Q_INVOKABLE bool isFieldConflicted(const QString &fieldPath) const;
    Q_INVOKABLE bool isWriterField(const QString &fieldPath) const;
    Q_INVOKABLE bool isConfiguredChannel(KavoriId::Raw channelId) const;
    Q_INVOKABLE bool wouldConflict(KavoriId::Raw channelId, const QString &excludeFieldPath) const;

public slots:
    void scanConfig(std::shared_ptr<google::protobuf::Message> config);
    void scheduleScan(std::shared_ptr<google::protobuf::Message> config);
    void clearConflicts();

signals:
    void hasConflictsChanged(bool hasConflicts);
    void conflictCountChanged(int conflictCount);
    void scanRevisionChanged(int scanRevision);
    void modelChanged(OutputChannelConflictListModel *model);
    void conflictsChanged();

private slots:
    void onChannelPropertiesChanged();

private:
    bool accepts(const google::protobuf::Message &config) const;
    void onScanTimeout();
    void applyScanResult(QList<OutputChannelConflict> conflicts, const QList<OutputChannelWriter> &writers);
    void announceConflicts(const QList<OutputChannelConflict> &conflicts, bool waitForNames);
    QString channelDisplayName(KavoriId::Raw channelId) const;
    bool isChannelNamed(KavoriId::Raw channelId) const;

    // Kept beside m_conflicts so that applyScanResult can compare a new result with what was
    // signalled last.
    bool m_hasConflicts = false;
    int m_conflictCount = 0;
    int m_scanRevision = 0;
    // Points at m_listModel from construction on and owns nothing.
    OutputChannelConflictListModel *m_model = nullptr;
    QString m_messageType;
    QList<OutputChannelConflict> m_conflicts;
    // Conflicts whose toasts wait for channel names; empty when nothing is held back.
    QList<OutputChannelConflict> m_pendingAnnouncement;
    // Not owned. It may be null, and then channels appear by their hex identity.
    ChannelManagerCommon *m_channelManager = nullptr;
    OutputChannelConflictValidator m_validator;
    OutputChannelConflictListModel m_listModel;
    std::unique_ptr<SingleShotTimer> m_scanTimer;
    // This table and the two below describe the same scan: applyScanResult rebuilds them together,
    // with the system writers included.
    QHash<KavoriId::Raw, QList<OutputChannelWriter>> m_writersByChannel;
    QHash<QString, KavoriId::Raw> m_channelByFieldPath;
    QSet<KavoriId::Raw> m_conflictedChannels;
    // Signatures of the set toasted last, replaced as a whole and not added to.
    QSet<QString> m_announcedSignatures;
    // Message waiting for the timer; the shared ownership keeps it alive until then.
    std::shared_ptr<google::protobuf::Message> m_pendingConfig;
};
