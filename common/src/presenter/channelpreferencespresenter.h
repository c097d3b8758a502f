#pragma once

#include <QAbstractItemModel>
#include <QObject>
#include <QString>
#include <QStringList>

class ChannelManager;
class ChannelPreferencesListModel;

// Behind the unit preferences view: the catalogue's channels with their preferences, and the
// user's requests, each logged and handed to the channel manager's preference store.
class ChannelPreferencesPresenter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QAbstractItemModel *channels READ channels NOTIFY channelsChanged)

public:
    ChannelPreferencesPresenter(ChannelManager *manager, QObject *parent = nullptr);

    QAbstractItemModel *channels() const { return m_channels; }
    ChannelManager *channelManager() const { return m_manager; }

public slots:
    void overrideChannelUnit(uint channelId, QString newUnitName);
    void overrideUnit(QString oldUnitName, QString newUnitName);
    QStringList conversionsForUnitName(QString unit);
    void overrideLowpassFilterHz(uint channelId, double hz);
    void clearLowpassFilterHz(uint channelId);
    void resetAllFilters();
    void overrideDecimalPlaces(uint channelId, int places);
    void resetDecimalPlaces(uint channelId);
    void setExportEnabled(uint channelId, bool enabled);

signals:
    void channelsChanged(QAbstractItemModel *channels);

private:
    ChannelManager *m_manager;
    ChannelPreferencesListModel *m_list;
    QAbstractItemModel *m_channels = nullptr;
};
