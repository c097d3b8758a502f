#pragma once

#include "kavoriid.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QVariantMap>

struct ChannelModsRow
{
    int channelId = 0; // the KavoriId::Raw bit pattern
    QString name;
    QString units;
    int decPlaces = 3;
    double scale = 1.0;
    double offset = 0.0;
};

// The log adjustments dialog: the notes of one log and each channel's scale and offset, listed by
// name and filtered by it. Edits leave as signals; the presenter takes them to the worker.
class ChannelModsModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QString logPath READ logPath NOTIFY logPathChanged)
    Q_PROPERTY(QString overlayPath READ overlayPath NOTIFY overlayPathChanged)
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY notesChanged)
    Q_PROPERTY(bool notesReady READ notesReady NOTIFY notesReadyChanged)

public:
    enum Roles {
        ChannelIdRole = Qt::UserRole,
        NameRole,
        UnitsRole,
        DecPlacesRole,
        ScaleRole,
        OffsetRole,
        ModifiedRole,
    };
    Q_ENUM(Roles)

    explicit ChannelModsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString logPath() const { return m_logPath; }
    QString overlayPath() const { return m_overlayPath; }
    QString filter() const { return m_filter; }
    QString notes() const { return m_notes; }
    bool notesReady() const { return m_notesReady; }

    void setFilter(const QString &filter);
    // Ignored until the log's stored notes have arrived, so they are never overwritten unseen.
    void setNotes(const QString &notes);

    // The log's channels before its overlay is known: nothing is modified and notes wait.
    void setLogChannels(const QString &logPath, const QList<KavoriId::Raw> &channelIds,
                        const QVariantMap &channelProperties);
    void applyOverlaySnapshot(const QString &logPath, const QString &overlayPath,
                              const QList<KavoriId::Raw> &channelIds, const QVariantMap &channelProperties,
                              const QVariantMap &overlayChannels, const QString &notes);

    Q_INVOKABLE void setScale(int row, double scale);
    Q_INVOKABLE void setOffset(int row, double offset);
    Q_INVOKABLE void resetRow(int row);
    Q_INVOKABLE void resetAll();

signals:
    void logPathChanged();
    void overlayPathChanged();
    void filterChanged();
    void notesChanged();
    void notesReadyChanged();
    void channelOverlayEdited(const QString &logPath, KavoriId::Raw channelId, double scale, double offset);
    void notesEdited(const QString &logPath, const QString &notes);

private:
    void rebuildRows(const QList<KavoriId::Raw> &channelIds, const QVariantMap &channelProperties,
                     const QVariantMap &overlayChannels);
    void applyFilter();
    void setLogPath(const QString &logPath);
    bool validIndex(const QModelIndex &index) const;
    static bool isModified(const ChannelModsRow &row);
    static bool isAtRest(const ChannelModsRow &row);

    QString m_logPath;
    QString m_overlayPath;
    QString m_filter;
    QString m_notes;
    bool m_notesReady = false;
    QList<ChannelModsRow> m_rows;
    QList<int> m_visibleRows;
};
