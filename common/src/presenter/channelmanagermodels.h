/*
 * Declares the one object that holds all list models of a channel manager and offers them to QML
 * as constant properties. The static accessor creates it, the constructor builds and connects the
 * models, and from then on the pointers stay the same while the contents change. The models are
 * children of this object, which is itself a child of the manager, so they all go when the manager
 * goes.
 */
#pragma once

#include "channellistmodel.h"
#include "channelonlyfilter.h"
#include "enumlistmodel.h"
#include "eventonlyfilter.h"
#include "listmodelconcatenator.h"
#include "persistentfilter.h"
#include "writablechannelfilter.h"

#include <QObject>

// The manager is named here only as a pointer, so its own header is needed just in the source
// file.
class ChannelManager;

// The list models over the channel manager's records and enumerations. The manager sits below
// the models' layer and only announces its changes; this object, a child of the manager, keeps
// the models in step with those announcements.
class ChannelManagerModels : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ChannelListModel *fixedChannelsAndEvents READ fixedChannelsAndEvents CONSTANT)
    Q_PROPERTY(ChannelOnlyFilter *fixedChannels READ fixedChannels CONSTANT)
    Q_PROPERTY(EventOnlyFilter *fixedEvents READ fixedEvents CONSTANT)
    Q_PROPERTY(PersistentFilter *persistentChannels READ persistentChannels CONSTANT)
    Q_PROPERTY(ChannelListModel *userChannelsAndEvents READ userChannelsAndEvents CONSTANT)
    Q_PROPERTY(ChannelOnlyFilter *userChannels READ userChannels CONSTANT)
    Q_PROPERTY(EventOnlyFilter *userEvents READ userEvents CONSTANT)
    Q_PROPERTY(ListModelConcatenator *allChannelsAndEvents READ allChannelsAndEvents CONSTANT)
    Q_PROPERTY(ListModelConcatenator *allChannels READ allChannels CONSTANT)
    Q_PROPERTY(ListModelConcatenator *allEvents READ allEvents CONSTANT)
    Q_PROPERTY(WritableChannelFilter *fixedWritableChannels READ fixedWritableChannels CONSTANT)
    Q_PROPERTY(WritableChannelFilter *userWritableChannels READ userWritableChannels CONSTANT)
    Q_PROPERTY(ListModelConcatenator *writableChannels READ writableChannels CONSTANT)
    Q_PROPERTY(EnumListModel *fixedEnums READ fixedEnums CONSTANT)
    Q_PROPERTY(EnumListModel *userEnums READ userEnums CONSTANT)

public:
    // The models of manager, made on first use as its child; null for a null manager.
    static ChannelManagerModels *of(ChannelManager *manager);

    // The getters lend out models owned by this object; callers must not delete them, nor use them
    // after the manager is gone.
    ChannelListModel *fixedChannelsAndEvents() const { return m_fixedChannelsAndEvents; }
    ChannelOnlyFilter *fixedChannels() const { return m_fixedChannels; }
    EventOnlyFilter *fixedEvents() const { return m_fixedEvents; }
    PersistentFilter *persistentChannels() const { return m_persistentChannels; }
    ChannelListModel *userChannelsAndEvents() const { return m_userChannelsAndEvents; }
    ChannelOnlyFilter *userChannels() const { return m_userChannels; }
    EventOnlyFilter *userEvents() const { return m_userEvents; }
    ListModelConcatenator *allChannelsAndEvents() const { return m_allChannelsAndEvents; }
    ListModelConcatenator *allChannels() const { return m_allChannels; }
    ListModelConcatenator *allEvents() const { return m_allEvents; }
    WritableChannelFilter *fixedWritableChannels() const { return m_fixedWritableChannels; }
    WritableChannelFilter *userWritableChannels() const { return m_userWritableChannels; }
    ListModelConcatenator *writableChannels() const { return m_writableChannels; }
    EnumListModel *fixedEnums() const { return m_fixedEnums; }
    EnumListModel *userEnums() const { return m_userEnums; }

private:
    // Private, so that models are made through of() alone and a manager does not get a second set.
    explicit ChannelManagerModels(ChannelManager *manager);
    // Each of these two copies the three enumeration maps anew, in the constructor and again
    // whenever the manager announces a reset.
    void resetFixedEnums();
    void resetUserEnums();
    // The manager's records die before its children: the lists let go of them first.
    void releaseRecords();

    // Also the QObject parent. It is read again at each reset, so it must not be null; of() sees
    // to that.
    ChannelManager *m_manager;
    // Source of the fixed channel, event and persistent filters; a reset here reaches them all.
    ChannelListModel *m_fixedChannelsAndEvents;
    ChannelOnlyFilter *m_fixedChannels;
    EventOnlyFilter *m_fixedEvents;
    // Filters the fixed list alone; there is no counterpart for user records.
    PersistentFilter *m_persistentChannels;
    // Source of the user channel and event filters. It is refreshed as a whole, where the fixed
    // list can also announce a single row.
    ChannelListModel *m_userChannelsAndEvents;
    ChannelOnlyFilter *m_userChannels;
    EventOnlyFilter *m_userEvents;
    // The concatenators take the fixed side as their first source and the user side as their
    // second.
    ListModelConcatenator *m_allChannelsAndEvents;
    ListModelConcatenator *m_allChannels;
    ListModelConcatenator *m_allEvents;
    // Placed on m_fixedChannels rather than on the base list, so events are already gone before
    // writability is tested.
    WritableChannelFilter *m_fixedWritableChannels;
    WritableChannelFilter *m_userWritableChannels;
    ListModelConcatenator *m_writableChannels;
    // Holds converted copies of the manager's maps, not pointers into them, so releaseRecords
    // leaves both enumeration lists alone.
    EnumListModel *m_fixedEnums;
    EnumListModel *m_userEnums;
};
