/*
 * Holds one window's layout, meaning the pages in each subwindow, the split ratios and the mode,
 * together with the open pages and their files. The constructor wires the signals, fixes the page
 * folder, loads the page files and only then the layout, because a layout document names pages
 * without containing them. Changes reach layoutChanged(), which starts the delayed save, and
 * updatePreviewSettings(), which gathers the channels and events on screen. While a document is
 * read, m_layoutLoading holds back the save and the channel lists. Open pages are keyed by file
 * path, so a page's file and key must change together.
 */
#include "layoutpresenter.h"

#include "datafolders.h"
#include "filesystemmodel.h"
#include "jsonfields.h"
#include "meanwhile.h"
#include "pagepresenter.h"
#include "pagespresenter.h"
#include "plotpresenter.h"
#include "propertysetter.h"
#include "savedfile.h"
#include "savefailurenotices.h"
#include "settingspresenter.h"
#include "singleshottimer.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <future>
#include <vector>

using namespace std::chrono_literals;

namespace {

// cleanPageFileName() appends this to what is left of a name, so a result equal to the bare
// extension means that nothing was left. Several methods test for that.
const QString kPageExtension = QStringLiteral(".klp");
constexpr auto kSaveDelay = 500ms;

QString pageFileFilter()
{
    return QStringLiteral("*") + kPageExtension;
}

// Ids from sets go out sorted, so nothing downstream sees a per-process hash order.
QList<KavoriId> sortedIds(const QSet<KavoriId::Raw> &set)
{
    QList<KavoriId::Raw> raw(set.begin(), set.end());
    std::sort(raw.begin(), raw.end());
    QList<KavoriId> ids;
    ids.reserve(raw.size());
    for (KavoriId::Raw id : raw)
        ids.append(KavoriId(id));
    return ids;
}

// One file to copy. The folder of `to` must already exist: startupLayoutSeed() and
// pageFolderSeed() make it before they add an entry.
struct SeedCopy
{
    QString from;
    QString to;
};

// Each copy is written whole and waits for the disk: made side by side, the copies wait about as
// long as one of them does. The last is made on the calling thread, so one copy starts no thread.
void copySideBySide(const QList<SeedCopy> &copies)
{
    // Besides saving work, this keeps size() - 1 below from being -1, which as a size_t would be
    // an enormous reservation.
    if (copies.isEmpty())
        return;
    std::vector<std::future<void>> copying;
    copying.reserve(size_t(copies.size() - 1));
    for (qsizetype i = 0; i + 1 < copies.size(); ++i) {
        const SeedCopy &copy = copies[i];
        // The task refers to an entry of `copies` instead of owning it, so the waits at the end
        // must be over before this function returns. Five copies start four tasks and leave the
        // fifth to this thread.
        copying.push_back(startMeanwhile([&copy] { copyFileWhole(copy.from, copy.to); }));
    }
    copyFileWhole(copies.last().from, copies.last().to);
    for (std::future<void> &copy : copying)
        copy.wait();
}

// The start-up layout's copy of the shipped default when the start-up layout is missing; false
// when neither is there.
bool startupLayoutSeed(QList<SeedCopy> &copies)
{
    // An existing start-up layout gives true with nothing added to the list, so true does not mean
    // that there is a copy to make.
    const QString startupFile = LayoutPresenter::startupLayoutPath();
    if (QFileInfo::exists(startupFile))
        return true;
    const QString defaultFile = shippedDataFolder() + QStringLiteral("/default_layout.json");
    if (!QFileInfo::exists(defaultFile))
        return false;
    QDir().mkpath(QFileInfo(startupFile).absolutePath());
    copies.append({defaultFile, startupFile});
    return true;
}

// A missing page folder is made, with a copy of every shipped page; one that exists is the
// user's and gets nothing.
QList<SeedCopy> pageFolderSeed(const QString &folder)
{
    if (QFileInfo::exists(folder))
        return {};
    // Made even when there are no shipped pages to put in it; from then on the folder exists and
    // later calls leave it alone, empty or not.
    QDir().mkpath(folder);
    const QDir seed(shippedDataFolder() + QStringLiteral("/pages"));
    if (!seed.exists())
        return {};
    QList<SeedCopy> copies;
    for (const QString &name : seed.entryList({pageFileFilter()}, QDir::Files))
        copies.append({seed.absoluteFilePath(name), folder + QLatin1Char('/') + name});
    return copies;
}

} // namespace

// A null saveTimer gets a standard one; a caller may pass its own to control when saves happen.
LayoutPresenter::LayoutPresenter(SettingsPresenter *settings, std::unique_ptr<SingleShotTimer> saveTimer)
    : m_settings(settings)
{
    m_availablePages = new QStringListModel(this);
    m_floatingGaugesPresenter = new FloatingGaugesPresenter(this);
    connect(m_floatingGaugesPresenter, &FloatingGaugesPresenter::gaugesModified, this, [this] {
        layoutChanged();
        updateAllPlottedChannelIds();
    });
    m_saveTimer = saveTimer ? saveTimer.release() : SingleShotTimer::create().release();
    // The timer was released from its unique_ptr above; from here the QObject parent owns it.
    m_saveTimer->setParent(this);
    m_saveTimer->setInterval(kSaveDelay);

    connect(m_saveTimer, &SingleShotTimer::timeout, this, &LayoutPresenter::saveStartupLayout);
    connect(this, &LayoutPresenter::selectedSubWindowIndexChanged, this, &LayoutPresenter::updatePreviewSettings);
    connect(this, &LayoutPresenter::layoutModeChanged, this, &LayoutPresenter::updatePreviewSettings);
    connect(this, &LayoutPresenter::auxPageVisibleChanged, this, &LayoutPresenter::updatePreviewSettings);
    if (m_settings)
        connect(m_settings, &SettingsPresenter::navigatorChannelIdChanged, this,
                &LayoutPresenter::updateAllPlottedChannelIds);

    // Subwindow 0 is the auxiliary one, shown by its own flag; the others are numbered from 1 and
    // shown by the layout mode.
    for (int i = 0; i < kSubWindowCount; ++i) {
        auto *pages = new PagesPresenter(this, i, i == 0);
        m_pagesPresenters.append(pages);
        connect(pages, &PagesPresenter::visiblePagesChanged, this, [this] {
            updatePreviewSettings();
            layoutChanged();
        });
        connect(pages, &PagesPresenter::currentPageChanged, this, &LayoutPresenter::updatePreviewSettings);
        // These signals go out to each subwindow, whichever is concerned; pageAdded carries the
        // index of the subwindow that is meant.
        connect(this, &LayoutPresenter::pagesAllRemoved, pages, &PagesPresenter::removeAllPages);
        connect(this, &LayoutPresenter::pageRenamed, pages, &PagesPresenter::renamePage);
        connect(this, &LayoutPresenter::pageRemoved, pages, &PagesPresenter::removePage);
        connect(this, &LayoutPresenter::pageAdded, pages, &PagesPresenter::addPage);
    }

    connect(this, &LayoutPresenter::auxPageSplitRatioChanged, this, &LayoutPresenter::layoutChanged);
    connect(this, &LayoutPresenter::doubleDeckerPlotsSplitRatioChanged, this, &LayoutPresenter::layoutChanged);
    connect(this, &LayoutPresenter::horisontalSplitRatioChanged, this, &LayoutPresenter::layoutChanged);
    connect(this, &LayoutPresenter::layoutModeChanged, this, &LayoutPresenter::layoutChanged);
    connect(this, &LayoutPresenter::auxPageVisibleChanged, this, &LayoutPresenter::layoutChanged);
    connect(this, &LayoutPresenter::showLapsChanged, this, &LayoutPresenter::layoutChanged);

    // Comes before anything that lists or opens pages, since their paths are built from
    // m_pageFilesFolder. Without settings the path is empty, which selects the default folder.
    changeRootFolder(QUrl::fromLocalFile(m_settings ? m_settings->rootPageLayoutPath() : QString()));
    QDir().mkpath(applicationDataFolder());
    setUpPageFolder();
    // loadDefaultLayout() reads from this path and saveStartupLayout() writes to it, so it has to
    // be set before either can run.
    m_layoutFullPathAndFilename = startupLayoutPath();
    emit layoutFullPathAndFilenameChanged(m_layoutFullPathAndFilename);

    buildPageFileSystemModel();
    // Loaded ahead of the layout, so that the names in the document find their pages already open.
    loadAllPageFiles();
    loadDefaultLayout();
    // Start-up ends on the first main subwindow, whichever one the document had selected.
    set_selectedSubWindowIndex(1);
}

LayoutPresenter::~LayoutPresenter()
{
    // A change made just before the window goes is not lost to the save delay.
    if (m_saveTimer->isActive()) {
        // Stopped first, so that the pending save is made once, here, while the pages and gauges
        // it writes still exist.
        m_saveTimer->stop();
        saveStartupLayout();
    }
    // Its gaugesModified must not reach a half-destroyed presenter.
    delete m_floatingGaugesPresenter;
    // The file-system model's gatherer thread must not report into a half-destroyed presenter.
    delete m_fileSystemFilter;
    // The proxy above goes before the model it reads from.
    delete m_fileSystemModel;
}

QAbstractItemModel *LayoutPresenter::pageFileSystemModel() const
{
    // Views get the filtering proxy, so the indexes they use, m_pageFileSystemRootIndex among
    // them, belong to the proxy and not to the model under it.
    return m_fileSystemFilter;
}

bool LayoutPresenter::set_selectedSubWindowIndex(int v)
{
    return assignAndNotify(this, m_selectedSubWindowIndex, v, &LayoutPresenter::selectedSubWindowIndexChanged);
}
bool LayoutPresenter::set_auxPageSplitRatio(double v)
{
    return assignAndNotify(this, m_auxPageSplitRatio, v, &LayoutPresenter::auxPageSplitRatioChanged);
}
bool LayoutPresenter::set_doubleDeckerPlotsSplitRatio(double v)
{
    return assignAndNotify(this, m_doubleDeckerPlotsSplitRatio, v,
                           &LayoutPresenter::doubleDeckerPlotsSplitRatioChanged);
}
bool LayoutPresenter::set_rhsDoubleDeckerPlotsSplitRatio(double v)
{
    return assignAndNotify(this, m_rhsDoubleDeckerPlotsSplitRatio, v,
                           &LayoutPresenter::rhsDoubleDeckerPlotsSplitRatioChanged);
}
bool LayoutPresenter::set_horisontalSplitRatio(double v)
{
    return assignAndNotify(this, m_horisontalSplitRatio, v, &LayoutPresenter::horisontalSplitRatioChanged);
}
bool LayoutPresenter::set_layoutMode(int v)
{
    return assignAndNotify(this, m_layoutMode, v, &LayoutPresenter::layoutModeChanged);
}
bool LayoutPresenter::set_auxPageVisible(bool v)
{
    return assignAndNotify(this, m_auxPageVisible, v, &LayoutPresenter::auxPageVisibleChanged);
}
bool LayoutPresenter::set_layoutEditing(bool v)
{
    return assignAndNotify(this, m_layoutEditing, v, &LayoutPresenter::layoutEditingChanged);
}
bool LayoutPresenter::set_showLaps(bool v)
{
    return assignAndNotify(this, m_showLaps, v, &LayoutPresenter::showLapsChanged);
}
bool LayoutPresenter::set_isPrimaryWindow(bool v)
{
    return assignAndNotify(this, m_isPrimaryWindow, v, &LayoutPresenter::isPrimaryWindowChanged);
}

void LayoutPresenter::setCurrentWorkspaceName(const QString &name)
{
    assignAndNotify(this, m_currentWorkspaceName, name, &LayoutPresenter::currentWorkspaceNameChanged);
}

bool LayoutPresenter::isSubWindowVisible(int index) const
{
    if (index < 0 || index >= m_pagesPresenters.size())
        return false;
    // The mode is the highest main subwindow on screen: with mode 2, subwindows 1 and 2 are
    // visible and a third is not. Subwindow 0 does not depend on the mode.
    return index == 0 ? m_auxPageVisible : m_layoutMode >= index;
}

PagesPresenter *LayoutPresenter::currentPagesPresenter() const
{
    // Null for an index outside the list, which is why the page commands below test the result
    // before using it.
    if (m_selectedSubWindowIndex < 0 || m_selectedSubWindowIndex >= m_pagesPresenters.size())
        return nullptr;
    return m_pagesPresenters.at(m_selectedSubWindowIndex);
}

void LayoutPresenter::layoutChanged()
{
    // Reading a document fires the same signals as a user's change; without this test, loading
    // would schedule a save of a half-read layout.
    if (m_layoutLoading)
        return;
    // The selection must not rest on a hidden subwindow. With 3 selected and the mode lowered to 2
    // it moves to 2; with the auxiliary one selected and then hidden it moves to 1.
    if (m_selectedSubWindowIndex == 0 && !m_auxPageVisible)
        set_selectedSubWindowIndex(1);
    else if (m_selectedSubWindowIndex > m_layoutMode)
        set_selectedSubWindowIndex(m_layoutMode);
    // The document is built when the timer fires, so the file gets the state of that moment and
    // not of this call.
    m_saveTimer->start(kSaveDelay);
    emit layoutStateChanged();
}

bool LayoutPresenter::saveStartupLayout()
{
    return saveLayoutFile(m_layoutFullPathAndFilename);
}

void LayoutPresenter::selectNextSubwindow()
{
    // Goes round the visible subwindows. In mode 2 with the auxiliary one shown the order is 1, 2,
    // 0, 1; with it hidden, 1, 2, 1.
    int next = m_selectedSubWindowIndex + 1;
    if (next > m_layoutMode)
        next = m_auxPageVisible ? 0 : 1;
    set_selectedSubWindowIndex(next);
}

void LayoutPresenter::selectPreviousSubwindow()
{
    int previous = m_selectedSubWindowIndex - 1;
    // The lower end is 0 or 1 depending on the auxiliary subwindow; stepping below it wraps to the
    // highest one of the mode.
    if (previous < (m_auxPageVisible ? 0 : 1))
        previous = m_layoutMode;
    set_selectedSubWindowIndex(previous);
}

void LayoutPresenter::selectNextPage()
{
    if (PagesPresenter *pages = currentPagesPresenter())
        pages->selectNextPage();
}

void LayoutPresenter::selectPreviousPage()
{
    if (PagesPresenter *pages = currentPagesPresenter())
        pages->selectPreviousPage();
}

void LayoutPresenter::closeSelectedPage()
{
    if (PagesPresenter *pages = currentPagesPresenter())
        pages->closePage(pages->selectedPageIndex());
}

void LayoutPresenter::closeAllPages()
{
    for (PagesPresenter *pages : std::as_const(m_pagesPresenters))
        pages->closeAllPages();
}

void LayoutPresenter::duplicateWindow()
{
    emit duplicateWindowRequest();
}
void LayoutPresenter::closeWindow()
{
    emit closeWindowRequest();
}

void LayoutPresenter::updateAllPlottedChannelIds()
{
    // Pages arrive one by one during a load; readLayoutJson() makes one call for the finished
    // layout once the flag is down.
    if (m_layoutLoading)
        return;
    QSet<KavoriId::Raw> normal;
    QSet<KavoriId::Raw> full;
    for (int i = 0; i < m_pagesPresenters.size(); ++i) {
        if (!isSubWindowVisible(i))
            continue;
        // Only the page in front counts: channels on the other pages of a visible subwindow are
        // left out until their page becomes current.
        const PagePresenter *page = m_pagesPresenters.at(i)->currentPage();
        if (!page || !page->rootPlot())
            continue;
        for (const PlotPresenter::PlottedChannel &channel : page->rootPlot()->childPlottedChannelIds()) {
            // Each plotted channel goes into the normal set, and those whose flag is set go into
            // the full set as well, so the full list is a subset of the normal one.
            normal.insert(channel.first.raw());
            if (channel.second)
                full.insert(channel.first.raw());
        }
    }
    // Gauges and the navigator are not part of any page, so their channels are added separately,
    // and at normal fidelity only. A navigator id of 0 means no channel.
    for (KavoriId id : gaugeChannelIds(m_floatingGaugesPresenter->gauges()))
        normal.insert(id.raw());
    if (m_settings && m_settings->navigatorChannelId() != 0)
        normal.insert(m_settings->navigatorChannelId());
    m_normalFidelityPlottedChannelIds = sortedIds(normal);
    emit normalFidelityPlottedChannelIdsChanged(m_normalFidelityPlottedChannelIds);
    m_fullFidelityPlottedChannelIds = sortedIds(full);
    emit fullFidelityPlottedChannelIdsChanged(m_fullFidelityPlottedChannelIds);
}

void LayoutPresenter::updateAllDrawnEventIds()
{
    // Follows the same visibility rule as the channel lists: current pages of visible subwindows
    // only. An event drawn on two pages is listed once.
    QSet<KavoriId::Raw> events;
    for (int i = 0; i < m_pagesPresenters.size(); ++i) {
        if (!isSubWindowVisible(i))
            continue;
        const PagePresenter *page = m_pagesPresenters.at(i)->currentPage();
        if (!page || !page->rootPlot())
            continue;
        for (KavoriId id : page->rootPlot()->childDrawnEventIds())
            events.insert(id.raw());
    }
    m_drawnEventChannelIds = sortedIds(events);
    emit drawnEventChannelIdsChanged(m_drawnEventChannelIds);
}

void LayoutPresenter::updatePreviewSettings()
{
    updateAllPlottedChannelIds();
    updateAllDrawnEventIds();
}

// ---- the layout document ----

QJsonObject LayoutPresenter::writeLayoutJson() const
{
    // Pages are stored by name and in tab order; their content lives in their own files. The array
    // position is the subwindow index, so an empty subwindow still needs its entry.
    QJsonArray subwindows;
    for (const PagesPresenter *pages : m_pagesPresenters) {
        QJsonArray names;
        for (const PagePresenter *page : pages->pagePresenters())
            names.append(page->name());
        subwindows.append(QJsonObject{{QStringLiteral("pages"), names},
                                      {QStringLiteral("selectedPageIndex"), pages->selectedPageIndex()}});
    }
    return QJsonObject{
        {QStringLiteral("object"), QStringLiteral("LayoutPresenter")},
        {QStringLiteral("version"), 4},
        {QStringLiteral("subwindows"), subwindows},
        {QStringLiteral("auxPageSplitRatio"), m_auxPageSplitRatio},
        {QStringLiteral("doubleDeckerPlotsSplitRatio"), m_doubleDeckerPlotsSplitRatio},
        {QStringLiteral("horisontalSplitRatio"), m_horisontalSplitRatio},
        {QStringLiteral("layoutMode"), m_layoutMode},
        {QStringLiteral("showLaps"), m_showLaps},
        {QStringLiteral("auxPageVisible"), m_auxPageVisible},
        {QStringLiteral("selectedSubWindowIndex"), m_selectedSubWindowIndex},
        {QStringLiteral("floatingGauges"), m_floatingGaugesPresenter->toJson()},
    };
}

QString LayoutPresenter::layoutRefusalReason(const QJsonObject &json)
{
    // An empty result means accepted. A file that is not valid JSON arrives here as an empty
    // object and fails this first test.
    const QJsonValue object = json.value(QStringLiteral("object"));
    if (!object.isString() || object.toString() != QLatin1String("LayoutPresenter"))
        return QStringLiteral("\"object\" is not \"LayoutPresenter\"");
    const std::optional<int> version = JsonFields::wholeNumber(json.value(QStringLiteral("version")));
    if (!version || (*version != 3 && *version != 4))
        return QStringLiteral("\"version\" is missing or not 3 or 4");
    return {};
}

PagePresenter *LayoutPresenter::findOrLoadPageByName(const QString &name)
{
    // Matched by the page's own name first; the path is tried only when no open page has that
    // name.
    if (PagePresenter *page = findPageByName(name))
        return page;
    // Another window may have made the page since this one listed its folder.
    const QString path = pageFilePath(name);
    if (cleanPageFileName(name) == kPageExtension || m_openPages.contains(path) || !QFileInfo::exists(path))
        return nullptr;
    PagePresenter *page = loadPageFile(path);
    m_openPages.insert(path, page);
    updateAvailablePages();
    // The file name is a cleaned form of the page name, so different names can lead to one file:
    // asking for "A/B" opens AB.klp. A page that then calls itself something else stays open but
    // is not returned.
    return page->name() == name ? page : nullptr;
}

// Adds pages to whatever the subwindows already hold, so a window in use has to be emptied first,
// as applyLayoutJson() does. A refused document changes nothing.
bool LayoutPresenter::readLayoutJson(const QJsonObject &json)
{
    using namespace JsonFields;
    if (!layoutRefusalReason(json).isEmpty())
        return false;
    // Dereferenced without a test because layoutRefusalReason() has just established that the
    // version is 3 or 4.
    const int version = *wholeNumber(json.value(QStringLiteral("version")));
    m_layoutLoading = true;
    const QJsonArray subwindows = json.value(QStringLiteral("subwindows")).toArray();
    for (int i = 0; i < subwindows.size(); ++i) {
        const QJsonValue element = subwindows.at(i);
        const QJsonObject sub = element.toObject();
        // In version 3 a subwindow is a bare array of page names; in version 4 it is an object
        // that holds the names and the selected index.
        const QJsonArray names = version == 4 ? sub.value(QStringLiteral("pages")).toArray() : element.toArray();
        for (const QJsonValue &name : names) {
            // A name without a page is passed over, so a deleted page file costs the layout one
            // tab and not the whole document.
            if (PagePresenter *page = findOrLoadPageByName(name.toString()))
                emit pageAdded(page, i);
        }
        if (i >= kSubWindowCount)
            continue;
        PagesPresenter *pages = m_pagesPresenters.at(i);
        if (version == 3) {
            pages->syncCurrentPage();
            continue;
        }
        // Counts the pages that are really there, which can be fewer than the names in the
        // document; the stored index is checked against this number.
        const int count = int(pages->pagePresenters().size());
        if (count == 0)
            continue;
        const QJsonValue selected = sub.value(QStringLiteral("selectedPageIndex"));
        // With three pages, a missing index selects the last one, 2, while an index of 7 or -1
        // falls back to 0.
        int sel = selected.isUndefined() ? count - 1 : toInt(selected, -1);
        if (sel < 0 || sel >= count)
            sel = 0;
        pages->set_selectedPageIndex(sel);
        pages->syncCurrentPage();
    }
    set_auxPageSplitRatio(readDouble(json, "auxPageSplitRatio", 0.5));
    set_doubleDeckerPlotsSplitRatio(readDouble(json, "doubleDeckerPlotsSplitRatio", 0.5));
    set_horisontalSplitRatio(readDouble(json, "horisontalSplitRatio", 0.5));
    set_layoutMode(readChoice(json, "layoutMode", 3, 1, kSubWindowCount - 1));
    set_showLaps(readBool(json, "showLaps", true));
    set_auxPageVisible(readBool(json, "auxPageVisible", false));
    // Read while the loading flag is still up, so that a gaugesModified coming from it starts no
    // save.
    m_floatingGaugesPresenter->fromJson(json.value(QStringLiteral("floatingGauges")).toArray());
    // Lowered before the selection is set and the lists are rebuilt, because
    // updateAllPlottedChannelIds() returns at once while it is up.
    m_layoutLoading = false;
    set_selectedSubWindowIndex(readChoice(json, "selectedSubWindowIndex", 1, 0, kSubWindowCount - 1));
    // Called explicitly because the selection may already have had this value, in which case its
    // change signal cannot be counted on to bring the lists up to date.
    updatePreviewSettings();
    return true;
}

bool LayoutPresenter::applyLayoutJson(const QJsonObject &json)
{
    // Checked before any page closes: a refused document must not empty the window, which the
    // next change would then save over its workspace.
    if (!layoutRefusalReason(json).isEmpty())
        return false;
    // Raised before the pages close, so that their removal does not schedule a save of the emptied
    // window. readLayoutJson() lowers it again when it succeeds.
    m_layoutLoading = true;
    closeAllPages();
    const bool result = readLayoutJson(json);
    if (!result)
        m_layoutLoading = false;
    return result;
}

QString LayoutPresenter::startupLayoutPath()
{
    return applicationDataFolder() + QStringLiteral("/layout.json");
}

bool LayoutPresenter::seedStartupLayout()
{
    QList<SeedCopy> copies;
    // Waits until the copy is made, so the caller can open the file straight afterwards. A
    // start-up layout that exists is never overwritten.
    const bool seeded = startupLayoutSeed(copies);
    copySideBySide(copies);
    return seeded;
}

// The folders are made at once and the files are copied in the background. Wait for the result
// before constructing a LayoutPresenter: its constructor would find the page folder present, seed
// nothing and list only the pages that had arrived by then.
std::future<void> LayoutPresenter::seedShippedFiles()
{
    QList<SeedCopy> copies;
    startupLayoutSeed(copies);
    copies += pageFolderSeed(defaultPagesFolder());
    // With nothing to copy the caller still gets a valid future that it can wait on like the
    // other, and no thread is started for it.
    if (copies.isEmpty())
        return std::async(std::launch::deferred, [] {});
    // The list is moved into the task, which may outlive this call; copySideBySide() then refers
    // to entries that the task itself keeps alive.
    return startMeanwhile([copies = std::move(copies)] { copySideBySide(copies); });
}

bool LayoutPresenter::loadDefaultLayout()
{
    if (!seedStartupLayout())
        return false;
    return loadLayoutFile(m_layoutFullPathAndFilename);
}

bool LayoutPresenter::loadLayoutFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A parse error gives an empty object, which the check below refuses and logs. No page has
    // been touched by then.
    const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    const QString refusal = layoutRefusalReason(json);
    if (!refusal.isEmpty()) {
        qWarning() << "Layout file refused:" << path << refusal;
        return false;
    }
    return readLayoutJson(json);
}

bool LayoutPresenter::saveLayoutFile(const QString &path) const
{
    QString reason;
    if (saveJsonFile(path, writeLayoutJson(), &reason)) {
        // Success is passed on as well as failure, so the notices can tell when the layout file is
        // being written again.
        SaveFailureNotices::instance().saved(SaveFailureNotices::Layout);
        return true;
    }
    SaveFailureNotices::instance().report(SaveFailureNotices::Layout, path, reason);
    return false;
}

// ---- page files ----

QString LayoutPresenter::getPageFileFilter() const
{
    return pageFileFilter();
}

QString LayoutPresenter::cleanPageFileName(const QString &name)
{
    // "Run 1.5 (wet)" becomes "Run 15 wet.klp". With the dots gone, QFileInfo::baseName(), which
    // stops at the first dot, gives back the whole cleaned name. "A.B" and "AB" share one file, so
    // names have to be compared in their cleaned form.
    static const QRegularExpression unsafe(QStringLiteral("[$()./\\*]"));
    return QString(name).remove(unsafe) + kPageExtension;
}

QString LayoutPresenter::stripPageExtension(const QString &name)
{
    // Cuts at the last occurrence and drops whatever follows it; a name without the extension
    // comes back unchanged.
    const qsizetype at = name.lastIndexOf(kPageExtension);
    return at >= 0 ? name.left(at) : name;
}

QString LayoutPresenter::pageFilePath(const QString &name) const
{
    // The result is also the key of m_openPages, so a page is looked up by name through this
    // method and not with a path put together elsewhere.
    return QDir(m_pageFilesFolder).absoluteFilePath(cleanPageFileName(name));
}

QString LayoutPresenter::defaultPagesFolder()
{
    return applicationDataFolder() + QStringLiteral("/pages");
}

QStringList LayoutPresenter::pageFolderFileNames() const
{
    // Hidden files are included because a new page must not take their names either;
    // loadAllPageFiles() does not open them.
    return QDir(m_pageFilesFolder).entryList({getPageFileFilter()}, QDir::Files | QDir::Hidden);
}

QString LayoutPresenter::uniquePageName(const QString &base, const QString &suffix) const
{
    // A page the disk refused is still open under its name.
    QStringList taken = pageFolderFileNames();
    for (const QString &path : m_openPages.keys())
        taken.append(QFileInfo(path).fileName());
    // With base "New Page" and suffix "Copy" it tries "New Page", "New Page Copy", "New Page Copy
    // 2" and so on. The loop ends because the number makes each further candidate different.
    for (int n = 0;; ++n) {
        QString candidate = base;
        if (n == 1)
            candidate += QLatin1Char(' ') + suffix;
        else if (n >= 2)
            candidate += QLatin1Char(' ') + suffix + QLatin1Char(' ') + QString::number(n);
        const QString fileName = cleanPageFileName(candidate);
        // A name that cleans to nothing would be the hidden ".klp", never listed again.
        if (fileName != kPageExtension && !taken.contains(fileName))
            return candidate;
    }
}

void LayoutPresenter::changeRootFolder(const QUrl &fileURL)
{
    QString path = fileURL.toLocalFile();
    // The default is also what goes into the settings, so an empty path is replaced there too.
    if (path.isEmpty())
        path = defaultPagesFolder();
    if (m_settings)
        m_settings->set_rootPageLayoutPath(path);
    assignAndNotify(this, m_pageFilesFolder, path, &LayoutPresenter::pageFilesFolderChanged);
}

void LayoutPresenter::setUpPageFolder()
{
    // Seeds the default folder only: a folder chosen by the user gets no shipped pages, even when
    // it is empty.
    copySideBySide(pageFolderSeed(defaultPagesFolder()));
}

void LayoutPresenter::buildPageFileSystemModel()
{
    m_fileSystemModel = new FileSystemModel(this);
    // Files that do not match the filter are hidden; QFileSystemModel would otherwise show them
    // greyed out.
    m_fileSystemModel->setNameFilterDisables(false);
    m_fileSystemModel->setNameFilters({getPageFileFilter()});
    m_fileSystemModel->setRootPath(m_pageFilesFolder);
    m_fileSystemFilter = new FileSystemModelFilter(this);
    m_fileSystemFilter->setSourceModel(m_fileSystemModel);
    // QFileSystemModel reads folders in a thread of its own, so the entries arrive after this
    // method has returned; the proxy has to filter again once they are there.
    connect(m_fileSystemModel, &QFileSystemModel::directoryLoaded, m_fileSystemFilter,
            &QSortFilterProxyModel::invalidate);
    emit pageFileSystemModelChanged(m_fileSystemFilter);
    // Mapped to the proxy because views work on that model, and persistent so that it stays right
    // while rows come in and are filtered.
    const QPersistentModelIndex root(m_fileSystemFilter->mapFromSource(m_fileSystemModel->index(m_pageFilesFolder, 0)));
    assignAndNotify(this, m_pageFileSystemRootIndex, root, &LayoutPresenter::pageFileSystemRootIndexChanged);
}

PagePresenter *LayoutPresenter::loadPageFile(const QString &path)
{
    auto *page = new PagePresenter(this, path);
    // Connected here, so a page read from a file reports its channels, events and saves like a new
    // one. Entering it in m_openPages is left to the caller.
    connectPage(page);
    return page;
}

void LayoutPresenter::connectPage(PagePresenter *page)
{
    connect(page, &PagePresenter::childPlottedChannelIdsChanged, this, &LayoutPresenter::updateAllPlottedChannelIds);
    connect(page, &PagePresenter::childDrawnEventIdsChanged, this, &LayoutPresenter::updateAllDrawnEventIds);
    // A disk that takes one page again may take those it refused before.
    connect(page, &PagePresenter::savedToDisk, this, &LayoutPresenter::saveUnsavedPages);
}

// Returns the names of the pages whose retry failed. A nested call returns an empty list at once,
// which says nothing about the pages.
QStringList LayoutPresenter::saveUnsavedPages()
{
    QStringList refused;
    // Each retried page's own save comes back here.
    if (m_savingUnsavedPages)
        return refused;
    m_savingUnsavedPages = true;
    for (PagePresenter *page : std::as_const(m_openPages)) {
        if (!page->retrySave())
            refused.append(page->name());
    }
    m_savingUnsavedPages = false;
    return refused;
}

void LayoutPresenter::loadAllPageFiles()
{
    const QDir folder(m_pageFilesFolder);
    for (const QString &name : folder.entryList({getPageFileFilter()}, QDir::Files, QDir::Name)) {
        // The path is built as pageFilePath() builds it, absolute and below the same folder, so
        // that later lookups by name meet this key.
        const QString path = folder.absoluteFilePath(name);
        m_openPages.insert(path, loadPageFile(path));
    }
    updateAvailablePages();
}

void LayoutPresenter::updateAvailablePages()
{
    m_availablePages->setStringList(loadedPageNames());
}

QStringList LayoutPresenter::loadedPageNames() const
{
    QStringList names;
    for (const PagePresenter *page : std::as_const(m_openPages))
        names.append(page->name());
    return names;
}

PagePresenter *LayoutPresenter::findPageByName(const QString &name) const
{
    for (PagePresenter *page : m_openPages) {
        // Compares the page's own name, not its file name or key; null when no open page has it.
        if (page->name() == name)
            return page;
    }
    return nullptr;
}

bool LayoutPresenter::createPage()
{
    // Checked against both the folder and the open pages, so neither a file nor an unsaved page is
    // overwritten.
    const QString name = uniquePageName(QStringLiteral("New Page"), QStringLiteral("Copy"));
    const QString path = pageFilePath(name);
    // The temporary page serves only to supply the JSON of an empty page, from which the real one
    // is built.
    auto *page = new PagePresenter(this, PagePresenter(nullptr, QString()).toJson());
    connectPage(page);
    page->setFilePath(path);
    // Refused by the disk, the page is still the user's: it stays, and its next change writes it.
    const bool saved = page->writeToDisk(SaveFailureNotices::NewPage);
    // Named as a page read from its file is, once the file holds the nameless new page.
    page->set_name(QFileInfo(path).baseName());
    // Has to come before the next call, which looks the page up by this path and does nothing when
    // it is absent.
    m_openPages.insert(path, page);
    addPageToCurrentPageView(path);
    updateAvailablePages();
    // Tells only whether the file was written; the page is open and shown in either case.
    return saved;
}

void LayoutPresenter::addPageToCurrentPageView(const QString &fullPathAndFilename)
{
    PagePresenter *page = m_openPages.value(fullPathAndFilename);
    if (!page)
        return;
    // Goes to the selected subwindow. An unknown path has returned above without a signal or a
    // save.
    emit pageAdded(page, m_selectedSubWindowIndex);
    updatePreviewSettings();
    layoutChanged();
}

void LayoutPresenter::addPageByShortNameToCurrentPageView(const QString &tabName)
{
    addPageToCurrentPageView(pageFilePath(tabName));
}

void LayoutPresenter::deletePageFile(const QString &pageName)
{
    const QString path = pageFilePath(pageName);
    // The file is removed even when no open page belongs to it; only the steps after the lookup
    // need the page.
    QFile::remove(path);
    PagePresenter *page = m_openPages.value(path);
    if (!page) {
        qInfo() << "failed to find page : " << path;
        return;
    }
    // The subwindows let go of the page before its entry disappears.
    emit pageRemoved(page);
    m_openPages.remove(path);
}

bool LayoutPresenter::renamePage(const QString &oldPageName, const QString &newPageName)
{
    const QString oldPath = pageFilePath(oldPageName);
    PagePresenter *page = m_openPages.value(oldPath);
    if (!page)
        return false;
    const QString newPath = pageFilePath(newPageName);
    // A name such as "..." has no character left for a file name and is refused before anything is
    // changed.
    if (cleanPageFileName(newPageName) == kPageExtension) {
        qWarning() << "Page name is empty once cleaned:" << newPageName;
        return false;
    }
    // Names that clean to the same file, such as "Lap.1" and "Lap1", need no move: only the name
    // of the page changes.
    if (newPath != oldPath) {
        if (m_openPages.contains(newPath) || QFileInfo::exists(newPath)) {
            qWarning() << "A page of that name exists:" << newPath;
            return false;
        }
        // The file moves first: when it cannot, the page keeps its entry and its name.
        page->renameFile(newPath);
        // Success is read from the page's path, which must now be the new one. Until that is
        // certain, the entry in m_openPages stays under the old key.
        if (page->filePath() != newPath) {
            qWarning() << "Failed to rename page file:" << oldPath << "to" << newPath;
            return false;
        }
        // The key follows the file; otherwise pageFilePath() of the new name would not find the
        // page.
        m_openPages.remove(oldPath);
        m_openPages.insert(newPath, page);
    }
    page->set_name(newPageName);
    return true;
}

void LayoutPresenter::clonePage(const QString &pageName)
{
    PagePresenter *source = m_openPages.value(pageFilePath(pageName));
    if (!source)
        return;
    const QString newName = uniquePageName(stripPageExtension(pageName), QStringLiteral("Copy"));
    const QString newPath = pageFilePath(newName);
    // Built from the open page and not from its file, so changes that have not reached the disk
    // are in the copy. A clone of "Tyres" is called "Tyres Copy", or "Tyres Copy 2" if that is
    // taken.
    auto *copy = new PagePresenter(this, source->toJson());
    connectPage(copy);
    copy->set_name(newName);
    copy->setFilePath(newPath);
    // Refused by the disk, the copy stays open as a new page would; its next change writes it.
    copy->writeToDisk(SaveFailureNotices::PageCopy);
    m_openPages.insert(newPath, copy);
}

void LayoutPresenter::exportPage(const QString &pageName, const QString &exportFullPathAndFilename)
{
    // An existing target is left as it is. What gets exported is the page's file, so the copy
    // holds the state last written to disk.
    if (QFileInfo::exists(exportFullPathAndFilename))
        return;
    copyFileWhole(pageFilePath(pageName), exportFullPathAndFilename);
}

void LayoutPresenter::importPage(const QString &importFullPathAndFilename)
{
    // Takes the name up to the first dot: "Rain.v2.klp" comes in as "Rain", or as "Rain imported"
    // when that name is taken.
    const QString base = QFileInfo(importFullPathAndFilename).baseName();
    const QString target = pageFilePath(uniquePageName(base, QStringLiteral("imported")));
    if (!copyFileWhole(importFullPathAndFilename, target)) {
        qInfo() << "failed to import : " << importFullPathAndFilename;
        return;
    }
    // Opened only after the copy succeeded, and from the copy, so later changes do not touch the
    // file it came from.
    m_openPages.insert(target, loadPageFile(target));
}
