/*
 * Downloads a product's release history as JSON, turns it into notes for a list model and decides
 * whether the user has been told of it before. refresh() starts one request at a time, and the
 * answer arrives through the event loop in onReplyFinished, which sets the error text or fills the
 * model. Whether notes are new rests on a digest of the items kept in the settings, so the
 * comparison lasts across runs. A failed request leaves the model and the stored digest as they
 * were.
 */
#include "releasenotespresenter.h"

#include "propertysetter.h"
#include "settingsfile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>

#ifndef PELLARIS_RELEASE_SERVICE_URL
#define PELLARIS_RELEASE_SERVICE_URL "https://releases.kavori.com"
#endif

namespace {

// Gives an empty text when the member is missing or is not a string.
QString memberText(const QJsonObject &item, const char *name)
{
    return item.value(QLatin1String(name)).toString();
}

} // namespace

ReleaseNotesPresenter::ReleaseNotesPresenter(const QString &productKey, bool beta, QObject *parent)
    : QObject(parent), m_model(new ReleaseNotesModel(this)), m_productKey(productKey), m_beta(beta),
      m_serviceUrl(QUrl(QStringLiteral(PELLARIS_RELEASE_SERVICE_URL)))
{ }

QUrl ReleaseNotesPresenter::requestUrl() const
{
    const QString channel = m_beta ? QStringLiteral("beta") : QStringLiteral("stable");
    QString base = m_serviceUrl.toString(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // Both values go into one arg() call, so a "%2" inside the product key is not taken for the
    // channel's place.
    const QString path = QStringLiteral("/api/v1/products/%1/release-history?channel=%2").arg(m_productKey, channel);
    return QUrl(base + path, QUrl::TolerantMode);
}

void ReleaseNotesPresenter::refresh()
{
    // Keeps a second call from starting a parallel request; onReplyFinished lowers the flag after
    // success and failure alike.
    if (m_loading)
        return;
    set_loading(true);
    set_errorString(QString());

    QNetworkRequest request(requestUrl());
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setTransferTimeout(m_transferTimeoutMs);
    QNetworkReply *reply = m_network.get(request);
    connect(reply, &QNetworkReply::finished, this, &ReleaseNotesPresenter::onReplyFinished);
}

void ReleaseNotesPresenter::onReplyFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    // The reply is still emitting its signal here, so it is only queued for deletion and stays
    // readable until this slot returns.
    reply->deleteLater();
    set_loading(false);

    if (reply->error() != QNetworkReply::NoError) {
        set_errorString(reply->errorString());
        return;
    }

    // A body that is not the expected document counts as a history without items.
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
    const QJsonArray items = document.object().value(QLatin1String("items")).toArray();

    const QByteArray digest = manifestDigest(items);
    // With nothing stored the left side is empty and differs from the 64 digits, so the first
    // successful answer counts as new.
    if (QSettings().value(QLatin1String(manifestHashKey)).toByteArray() != digest) {
        // Told new either way: a digest the disk refused only means telling again next time.
        SettingsFile::instance().save(
            [&](QSettings &settings) { settings.setValue(QLatin1String(manifestHashKey), digest); });
        set_hasNewNotes(true);
    }
    m_model->setNotes(notesFromItems(items));
}

void ReleaseNotesPresenter::dismissNewNotes()
{
    // onReplyFinished has already handed the digest to the settings, so dismissing changes the
    // flag alone.
    set_hasNewNotes(false);
}

// published_at is left out of the digest, so a changed date alone does not count as new notes.
QByteArray ReleaseNotesPresenter::manifestDigest(const QJsonArray &items)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QJsonValue &value : items) {
        if (!value.isObject())
            continue;
        const QJsonObject item = value.toObject();
        for (const char *name : {"version", "channel", "release_notes", "known_issues"})
            hash.addData(memberText(item, name).toUtf8());
    }
    return hash.result().toHex();
}

QList<ReleaseNote> ReleaseNotesPresenter::notesFromItems(const QJsonArray &items)
{
    QList<ReleaseNote> notes;
    notes.reserve(items.size());
    for (const QJsonValue &value : items) {
        const QJsonObject item = value.toObject();
        notes.append(ReleaseNote{memberText(item, "version"), memberText(item, "channel"),
                                 formatPublishedAt(memberText(item, "published_at")), memberText(item, "release_notes"),
                                 memberText(item, "known_issues")});
    }
    return notes;
}

QString ReleaseNotesPresenter::formatPublishedAt(const QString &text)
{
    // A text for 23:30 on the 5th at offset -05:00 shows the 5th, although that moment is the 6th
    // in UTC.
    const QDateTime published = QDateTime::fromString(text, Qt::ISODate);
    if (!published.isValid())
        return text;
    // The date as the text carries it: converting to local time could move it by a day.
    return QLocale::c().toString(published.date(), QStringLiteral("d MMM yyyy"));
}

bool ReleaseNotesPresenter::set_errorString(const QString &errorString)
{
    return assignAndNotify(this, m_errorString, errorString, &ReleaseNotesPresenter::errorStringChanged);
}

bool ReleaseNotesPresenter::set_hasNewNotes(bool hasNewNotes)
{
    return assignAndNotify(this, m_hasNewNotes, hasNewNotes, &ReleaseNotesPresenter::hasNewNotesChanged);
}

void ReleaseNotesPresenter::set_loading(bool loading)
{
    assignAndNotify(this, m_loading, loading, &ReleaseNotesPresenter::loadingChanged);
}
