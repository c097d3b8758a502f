#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

// One published release of the product's history.
struct ReleaseNote
{
    QString version;
    QString channel;
    QString publishedAt;
    QString releaseNotes;
    QString knownIssues;

    bool operator==(const ReleaseNote &) const = default;
};

// The release history as the release-notes view lists it, newest first as the service sends it.
class ReleaseNotesModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        VersionRole = Qt::UserRole + 1,
        ChannelRole,
        PublishedAtRole,
        ReleaseNotesRole,
        KnownIssuesRole,
    };

    explicit ReleaseNotesModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces every row in one model reset, also when the list is the same.
    void setNotes(const QList<ReleaseNote> &notes);
    const QList<ReleaseNote> &notes() const { return m_notes; }

private:
    QList<ReleaseNote> m_notes;
};
