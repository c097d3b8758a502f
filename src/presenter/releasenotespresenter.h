#pragma once

#include "releasenotesmodel.h"

#include <QByteArray>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

// Fetches the product's release history from the maker's release service and tells the shell when
// it differs from the history seen last, so the release-notes popup opens once after a change.
class ReleaseNotesPresenter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString errorString READ errorString NOTIFY errorStringChanged)
    Q_PROPERTY(bool hasNewNotes READ hasNewNotes NOTIFY hasNewNotesChanged)
    Q_PROPERTY(ReleaseNotesModel *model READ model NOTIFY modelChanged)

public:
    static constexpr char manifestHashKey[] = "releaseNotes/manifestHash";
    static constexpr int defaultTransferTimeoutMs = 30000;

    ReleaseNotesPresenter(const QString &productKey, bool beta, QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    QString errorString() const { return m_errorString; }
    bool hasNewNotes() const { return m_hasNewNotes; }
    ReleaseNotesModel *model() const { return m_model; }

    // Scheme and host of the release service; the build's address unless changed here.
    QUrl serviceUrl() const { return m_serviceUrl; }
    void setServiceUrl(const QUrl &url) { m_serviceUrl = url; }
    // A silent service ends the request with an error after this long without traffic.
    void setTransferTimeout(int milliseconds) { m_transferTimeoutMs = milliseconds; }

    QUrl requestUrl() const;

    // SHA-256 of the items' version, channel, notes and known issues, in item order, as 64 lower-case hex digits.
    static QByteArray manifestDigest(const QJsonArray &items);
    static QList<ReleaseNote> notesFromItems(const QJsonArray &items);
    // The date of an ISO 8601 date and time as "d MMM yyyy" in its own offset; other texts unchanged.
    static QString formatPublishedAt(const QString &text);

signals:
    void loadingChanged(bool loading);
    void errorStringChanged(QString errorString);
    void hasNewNotesChanged(bool hasNewNotes);
    void modelChanged(ReleaseNotesModel *model);

private slots:
    void onReplyFinished();

public:
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void dismissNewNotes();

private:
    bool set_errorString(const QString &errorString);
    bool set_hasNewNotes(bool hasNewNotes);
    void set_loading(bool loading);

    bool m_loading = false;
    QString m_errorString;
    bool m_hasNewNotes = false;
    ReleaseNotesModel *m_model = nullptr;
    QNetworkAccessManager m_network;
    QString m_productKey;
    bool m_beta = false;
    QUrl m_serviceUrl;
    int m_transferTimeoutMs = defaultTransferTimeoutMs;
};
