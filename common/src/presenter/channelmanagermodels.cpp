/*
 * Builds a small graph of models over one channel manager and keeps it current. Two base lists
 * read the fixed and the user records in place, filters pick channels, events or writable channels
 * from them, and concatenators join the fixed and user sides. Signals from the manager touch just
 * the base lists and the enumeration lists; the filters and concatenators sit on top of the base
 * lists and follow them as their sources.
 */
#include "channelmanagermodels.h"

#include "channelmanager.h"

namespace {

// The manager keys enumerations as unsigned words; the enumeration list takes ints.
QMap<int, EnumListModel::ValueTexts> byIntKey(const ChannelManager::EnumValueNames &maps)
{
    QMap<int, EnumListModel::ValueTexts> result;
    for (auto it = maps.cbegin(); it != maps.cend(); ++it)
        result.insert(int(it.key()), it.value());
    return result;
}

// Distinct keys stay distinct, but those above the int range turn negative and sort first:
// 4294967295 becomes -1.
QMap<int, QString> byIntKey(const QMap<uint, QString> &names)
{
    QMap<int, QString> result;
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        result.insert(int(it.key()), it.value());
    return result;
}

// The filter belongs to parent; the source is only referenced, so it has to be kept alive
// elsewhere.
template<typename Filter>
Filter *filterOf(QAbstractItemModel *source, QObject *parent)
{
    auto *filter = new Filter(parent);
    filter->setSourceModel(source);
    return filter;
}

ListModelConcatenator *concatenation(QAbstractItemModel *first, QAbstractItemModel *second, QObject *parent)
{
    auto *concatenator = new ListModelConcatenator(parent);
    concatenator->addSourceModel(first);
    concatenator->addSourceModel(second);
    return concatenator;
}

} // namespace

ChannelManagerModels *ChannelManagerModels::of(ChannelManager *manager)
{
    if (!manager)
        return nullptr;
    // The constructor makes the object a direct child of the manager, so this search finds it on
    // later calls, and callers share one set of models. The empty name matches a child of any
    // name.
    if (auto *models = manager->findChild<ChannelManagerModels *>(QString(), Qt::FindDirectChildrenOnly))
        return models;
    return new ChannelManagerModels(manager);
}

ChannelManagerModels::ChannelManagerModels(ChannelManager *manager) : QObject(manager), m_manager(manager)
{
    m_fixedChannelsAndEvents = new ChannelListModel(this);
    // The address of the manager's own list is kept, not a copy, so the list must stay where it is
    // until the next setChannels.
    m_fixedChannelsAndEvents->setChannels(&manager->fixedChannelRecords());
    m_userChannelsAndEvents = new ChannelListModel(this);
    m_userChannelsAndEvents->setChannels(&manager->userChannelRecords());
    // Each model needs its source to exist already: base lists first, then filters, then the
    // writable filters stacked on the channel filters, then the concatenators.
    m_fixedChannels = filterOf<ChannelOnlyFilter>(m_fixedChannelsAndEvents, this);
    m_fixedEvents = filterOf<EventOnlyFilter>(m_fixedChannelsAndEvents, this);
    m_persistentChannels = filterOf<PersistentFilter>(m_fixedChannelsAndEvents, this);
    m_userChannels = filterOf<ChannelOnlyFilter>(m_userChannelsAndEvents, this);
    m_userEvents = filterOf<EventOnlyFilter>(m_userChannelsAndEvents, this);
    m_fixedWritableChannels = filterOf<WritableChannelFilter>(m_fixedChannels, this);
    m_userWritableChannels = filterOf<WritableChannelFilter>(m_userChannels, this);
    m_allChannelsAndEvents = concatenation(m_fixedChannelsAndEvents, m_userChannelsAndEvents, this);
    m_allChannels = concatenation(m_fixedChannels, m_userChannels, this);
    m_allEvents = concatenation(m_fixedEvents, m_userEvents, this);
    m_writableChannels = concatenation(m_fixedWritableChannels, m_userWritableChannels, this);
    m_fixedEnums = new EnumListModel(this);
    m_userEnums = new EnumListModel(this);
    // Fills the lists once by hand, as the signals connected below report later changes only.
    resetFixedEnums();
    resetUserEnums();

    connect(manager, &ChannelManager::fixedChannelRecordsReset, m_fixedChannelsAndEvents,
            [this] { m_fixedChannelsAndEvents->setChannels(&m_manager->fixedChannelRecords()); });
    connect(manager, &ChannelManager::fixedChannelRecordChanged, m_fixedChannelsAndEvents,
            &ChannelListModel::channelChanged);
    // The export flag is no field of the records, but the rows that show it change with it.
    connect(manager, &ChannelManagerCommon::channelExportedChanged, m_fixedChannelsAndEvents, [this](KavoriId id) {
        const QList<ChannelRecord> &records = m_manager->fixedChannelRecords();
        // The signal carries an identifier while the model wants a row, so the records are
        // searched; an identifier that is not among them announces nothing.
        for (int row = 0; row < records.size(); ++row) {
            if (records.at(row).channelId == id.raw())
                m_fixedChannelsAndEvents->channelChanged(row);
        }
    });
    connect(manager, &ChannelManager::userChannelRecordsReset, m_userChannelsAndEvents,
            [this] { m_userChannelsAndEvents->setChannels(&m_manager->userChannelRecords()); });
    connect(manager, &ChannelManager::fixedEnumsReset, this, &ChannelManagerModels::resetFixedEnums);
    connect(manager, &ChannelManager::userEnumsReset, this, &ChannelManagerModels::resetUserEnums);
    // QObject emits destroyed from its own destructor, before it deletes its children, so this
    // object is still alive to receive it.
    connect(manager, &QObject::destroyed, this, &ChannelManagerModels::releaseRecords);
}

void ChannelManagerModels::resetFixedEnums()
{
    m_fixedEnums->setEnums(byIntKey(m_manager->fixedEnumValueNames()), byIntKey(m_manager->fixedEnumNames()),
                           byIntKey(m_manager->fixedEnumShortNames()));
}

void ChannelManagerModels::resetUserEnums()
{
    m_userEnums->setEnums(byIntKey(m_manager->userEnumValueNames()), byIntKey(m_manager->userEnumNames()),
                          byIntKey(m_manager->userEnumShortNames()));
}

// By now the ChannelManager part of the manager has been destroyed, so nothing here may read
// through m_manager.
void ChannelManagerModels::releaseRecords()
{
    m_fixedChannelsAndEvents->setChannels(nullptr);
    m_userChannelsAndEvents->setChannels(nullptr);
}
