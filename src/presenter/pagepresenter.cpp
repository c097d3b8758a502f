/*
 * Keeps a page and its JSON file in step. A page is built from a JSON object or a file path; after
 * that, its pane tree's layoutChanged and its own previewSettingsChanged both lead to saveToDisk,
 * and a successful write makes the other live pages with the same path read the file again. Two
 * flags, m_reloading and m_unreadable, block writing, and a third, m_unsaved, remembers a failed
 * write for retrySave. The list of live pages is shared by the process without a lock, so pages
 * must be created, saved and destroyed on one thread.
 */
#include "pagepresenter.h"

#include "jsonfields.h"
#include "plotpresenter.h"
#include "propertysetter.h"
#include "savedfile.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <memory>

namespace {

// Every live page of the process, so a save can reach the other windows' pages of its file.
QList<PagePresenter *> &livePages()
{
    static QList<PagePresenter *> pages;
    return pages;
}

// Paths are compared as text once made absolute against the working directory; symbolic links are
// not followed.
QString samePathKey(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

PagePresenter::PagePresenter(QObject *parent, const QJsonObject &json) : QObject(parent)
{
    livePages().append(this);
    fromJson(json);
    connectSelf();
}

PagePresenter::PagePresenter(QObject *parent, const QString &filePath) : QObject(parent), m_filePath(filePath)
{
    livePages().append(this);
    QJsonObject json;
    if (readFile(filePath, &json)) {
        fromJson(json);
        // The file's name wins over the name stored in the JSON. baseName stops at the first dot,
        // so "sectors.wet.json" gives "sectors".
        set_name(QFileInfo(filePath).baseName());
        // A file that holds no page is the user's and stays as it is.
        m_unreadable = m_rootPlot == nullptr;
        if (m_unreadable)
            qInfo() << "Page file refused, it holds no valid \"rootPresenter\":" << filePath;
    } else {
        // No path, or a file that cannot be opened: the page starts with one default pane, and its
        // file is first written by a later save.
        setRootPlot(PlotPresenter::newPane(this));
    }
    connectSelf();
}

PagePresenter::~PagePresenter()
{
    livePages().removeOne(this);
}

// True means that the file was opened, not that it held JSON: broken text or a top-level array
// gives an empty object, which callers notice by the missing "rootPresenter".
bool PagePresenter::readFile(const QString &filePath, QJsonObject *json) const
{
    QFile file(filePath);
    if (filePath.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    *json = document.isObject() ? document.object() : QJsonObject();
    return true;
}

void PagePresenter::connectSelf()
{
    // Made after reading, so loading a page never writes it.
    connect(this, &PagePresenter::previewChannelIdChanged, this, &PagePresenter::previewSettingsChanged);
    connect(this, &PagePresenter::previewSettingsChanged, this, &PagePresenter::saveToDisk);
}

void PagePresenter::fromJson(const QJsonObject &json)
{
    const QJsonValue root = json.value(QStringLiteral("rootPresenter"));
    if (!root.isObject())
        return;
    // The tree is parsed before anything is assigned, so a refused document leaves the page's
    // name, preview channel and panes as they were.
    auto *plot = new PlotPresenter(this);
    if (!plot->fromJson(root.toObject())) {
        delete plot;
        return;
    }
    // Ids are stored as signed 32-bit numbers: toJson writes 4294967295 as -1, and these casts
    // turn -1 back into 4294967295.
    set_previewChannelId(KavoriId::Raw(uint32_t(int32_t(JsonFields::readInt(json, "previewId", 0)))));
    set_name(JsonFields::readString(json, "name", QStringLiteral("unknown")));
    setRootPlot(plot);
}

QJsonObject PagePresenter::toJson() const
{
    // A page without a pane tree (its file held none) is written with a default tree.
    QJsonObject root;
    if (m_rootPlot) {
        root = m_rootPlot->toJson();
    } else {
        const std::unique_ptr<PlotPresenter> fallback(PlotPresenter::newPane(nullptr));
        root = fallback->toJson();
    }
    return QJsonObject{{QStringLiteral("name"), m_name},
                       {QStringLiteral("previewId"), qint64(int32_t(m_previewChannelId))},
                       {QStringLiteral("rootPresenter"), root}};
}

void PagePresenter::set_name(const QString &name)
{
    assignAndNotify(this, m_name, name, &PagePresenter::nameChanged);
}

bool PagePresenter::set_previewChannelId(KavoriId::Raw previewChannelId)
{
    return assignAndNotify(this, m_previewChannelId, previewChannelId, &PagePresenter::previewChannelIdChanged);
}

void PagePresenter::renameFile(const QString &newFilePath)
{
    // QFile::rename refuses a target that already exists, so a page never replaces another file.
    if (QFile::rename(m_filePath, newFilePath))
        m_filePath = newFilePath;
}

void PagePresenter::setRootPlot(PlotPresenter *plot)
{
    if (plot == m_rootPlot)
        return;
    // Cuts the old tree off, so its late changes no longer save this page. The old tree is not
    // deleted here; that is left to the caller.
    if (m_rootPlot)
        disconnect(m_rootPlot, nullptr, this, nullptr);
    m_rootPlot = plot;
    emit rootPlotChanged(m_rootPlot);
    if (!m_rootPlot)
        return;
    connect(m_rootPlot, &PlotPresenter::childPlottedChannelIdsChanged, this,
            &PagePresenter::childPlottedChannelIdsChanged);
    connect(m_rootPlot, &PlotPresenter::childDrawnEventIdsChanged, this, &PagePresenter::childDrawnEventIdsChanged);
    connect(m_rootPlot, &PlotPresenter::layoutChanged, this, [this] {
        saveToDisk();
        emit layoutChanged();
    });
    emit childPlottedChannelIdsChanged();
    emit childDrawnEventIdsChanged();
    emit layoutChanged();
}

bool PagePresenter::saveToDisk()
{
    return writeToDisk(SaveFailureNotices::Page);
}

bool PagePresenter::writeToDisk(SaveFailureNotices::Kind kind)
{
    if (m_filePath.isEmpty() || !m_rootPlot || m_reloading || m_unreadable)
        return false;
    QString reason;
    if (!saveJsonFile(m_filePath, toJson(), &reason)) {
        qInfo() << "Failed to save page" << m_filePath;
        // A new page or copy whose file was never written is still new at its next try.
        if (!m_unsaved || kind != SaveFailureNotices::Page)
            m_unsavedKind = kind;
        m_unsaved = true;
        SaveFailureNotices::instance().report(kind, m_filePath, reason);
        return false;
    }
    m_unsaved = false;
    SaveFailureNotices::instance().saved(kind);
    reloadOtherPagesOfThisFile();
    emit savedToDisk();
    return true;
}

// True also when nothing was waiting to be written.
bool PagePresenter::retrySave()
{
    return !m_unsaved || writeToDisk(m_unsavedKind);
}

void PagePresenter::reloadOtherPagesOfThisFile()
{
    const QString key = samePathKey(m_filePath);
    // A copy, since slots run by a reload may create a page and so change the live list during the
    // loop.
    const QList<PagePresenter *> pages = livePages();
    for (PagePresenter *page : pages) {
        if (page != this && !page->m_filePath.isEmpty() && samePathKey(page->m_filePath) == key)
            page->reloadFromDisk();
    }
}

bool PagePresenter::reloadFromDisk()
{
    QJsonObject json;
    if (!readFile(m_filePath, &json))
        return false;
    const QJsonValue root = json.value(QStringLiteral("rootPresenter"));
    if (!root.isObject())
        return false;
    auto *plot = new PlotPresenter(this);
    if (!plot->fromJson(root.toObject())) {
        delete plot;
        return false;
    }
    // set_previewChannelId below can reach saveToDisk through its signals. The flag makes that
    // call return early; otherwise a reload would write the file and set off reloads in the other
    // pages.
    m_reloading = true;
    // The file has just yielded a valid tree, so a page that was refused earlier may write again.
    m_unreadable = false;
    set_previewChannelId(KavoriId::Raw(uint32_t(int32_t(JsonFields::readInt(json, "previewId", 0)))));
    PlotPresenter *old = m_rootPlot;
    setRootPlot(plot);
    m_reloading = false;
    // Deleted from the event loop, so code still running on the old tree further up the call stack
    // can finish.
    if (old)
        old->deleteLater();
    return true;
}
