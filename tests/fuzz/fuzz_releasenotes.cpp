// The release service's answer: any bytes as the body of a finished reply, handed to the
// release-notes presenter as the network would. A body is never an error: one that is not an
// object with an array of items is a history without items. The model has a row for each item,
// the stored digest is the items' digest, and new notes are raised exactly when it changed. The
// rows, written back as a history, read as the same rows with the same digest.
#include "fuzzsupport.h"

#include "releasenotespresenter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QSettings>

namespace {

// A reply that has arrived whole, without an error.
class ArrivedReply : public QNetworkReply
{
public:
    explicit ArrivedReply(const QByteArray &body) : m_body(body)
    {
        setOpenMode(QIODevice::ReadOnly);
        setFinished(true);
    }
    void abort() override { }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_body.size() - m_read + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = qMin(maxSize, qint64(m_body.size()) - m_read);
        if (n <= 0)
            return -1;
        memcpy(data, m_body.constData() + m_read, size_t(n));
        m_read += n;
        return n;
    }

private:
    QByteArray m_body;
    qint64 m_read = 0;
};

QByteArray storedDigest()
{
    return QSettings().value(QLatin1String(ReleaseNotesPresenter::manifestHashKey)).toByteArray();
}

void deliver(ReleaseNotesPresenter &presenter, const QByteArray &body)
{
    auto *reply = new ArrivedReply(body);
    QObject::connect(reply, SIGNAL(finished()), &presenter, SLOT(onReplyFinished()));
    emit reply->finished();
    delete reply;
}

QList<QStringList> rows(const ReleaseNotesModel &model)
{
    QList<QStringList> list;
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList fields;
        for (int role = Qt::UserRole + 1; role <= Qt::UserRole + 5; ++role)
            fields << model.data(model.index(row), role).toString();
        list << fields;
    }
    return list;
}

// The rows as the service would send them.
QByteArray history(const QList<QStringList> &rows)
{
    QJsonArray items;
    for (const QStringList &row : rows)
        items.append(QJsonObject{{"version", row.at(0)},
                                 {"channel", row.at(1)},
                                 {"published_at", row.at(2)},
                                 {"release_notes", row.at(3)},
                                 {"known_issues", row.at(4)}});
    return QJsonDocument(QJsonObject{{"items", items}}).toJson(QJsonDocument::Compact);
}

// Reads body into a fresh presenter over what is stored; its rows.
QList<QStringList> read(const QByteArray &body, QByteArray *digest)
{
    const QByteArray before = storedDigest();
    ReleaseNotesPresenter presenter(QStringLiteral("pellaris"), false);
    deliver(presenter, body);
    FuzzSupport::require(!presenter.loading() && presenter.errorString().isEmpty(), "a body is never an error");
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonArray items = document.object().value(QLatin1String("items")).toArray();
    FuzzSupport::require(presenter.model()->rowCount() == items.size(), "every item is a row");
    *digest = storedDigest();
    FuzzSupport::require(*digest == ReleaseNotesPresenter::manifestDigest(items) && digest->size() == 64,
                         "the items' digest is stored");
    FuzzSupport::require(presenter.hasNewNotes() == (before != *digest),
                         "new notes are raised when the history changed");
    return rows(*presenter.model());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise();
    QCoreApplication::setOrganizationName(QStringLiteral("Kavori"));
    QCoreApplication::setApplicationName(QStringLiteral("PellarisFuzz"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray digest;
    const QList<QStringList> first = read(FuzzSupport::bytes(data, size), &digest);
    QByteArray again;
    FuzzSupport::require(read(history(first), &again) == first, "the rows written back read as the same rows");
    FuzzSupport::require(again == digest, "the rows written back have the same digest");
    return 0;
}
