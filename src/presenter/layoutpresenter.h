#pragma once

#include "floatinggaugespresenter.h"
#include "kavoriid.h"
#include "pagespresenter.h"
#include "singleshottimer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringListModel>
#include <QUrl>

#include <future>
#include <memory>

class FileSystemModel;
class FileSystemModelFilter;
class SettingsPresenter;

// The layout of one analysis window: five sub-windows of page tabs (0 the aux page above, 1 to 4
// the main panes), their split ratios, the selected sub-window, the page files the window knows,
// and the channels the visible panes need. Every layout change writes the start-up layout 500 ms
// after the last one and announces itself for the window's workspace.
class LayoutPresenter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int selectedSubWindowIndex READ selectedSubWindowIndex WRITE set_selectedSubWindowIndex NOTIFY
                   selectedSubWindowIndexChanged)
    Q_PROPERTY(QList<PagesPresenter *> pagesPresenters READ pagesPresenters NOTIFY pagesPresentersChanged)
    Q_PROPERTY(
        double auxPageSplitRatio READ auxPageSplitRatio WRITE set_auxPageSplitRatio NOTIFY auxPageSplitRatioChanged)
    Q_PROPERTY(double doubleDeckerPlotsSplitRatio READ doubleDeckerPlotsSplitRatio WRITE set_doubleDeckerPlotsSplitRatio
                   NOTIFY doubleDeckerPlotsSplitRatioChanged)
    Q_PROPERTY(double rhsDoubleDeckerPlotsSplitRatio READ rhsDoubleDeckerPlotsSplitRatio WRITE
                   set_rhsDoubleDeckerPlotsSplitRatio NOTIFY rhsDoubleDeckerPlotsSplitRatioChanged)
    Q_PROPERTY(double horisontalSplitRatio READ horisontalSplitRatio WRITE set_horisontalSplitRatio NOTIFY
                   horisontalSplitRatioChanged)
    Q_PROPERTY(int layoutMode READ layoutMode WRITE set_layoutMode NOTIFY layoutModeChanged)
    Q_PROPERTY(bool auxPageVisible READ auxPageVisible WRITE set_auxPageVisible NOTIFY auxPageVisibleChanged)
    Q_PROPERTY(QList<KavoriId> normalFidelityPlottedChannelIds READ normalFidelityPlottedChannelIds NOTIFY
                   normalFidelityPlottedChannelIdsChanged)
    Q_PROPERTY(QList<KavoriId> fullFidelityPlottedChannelIds READ fullFidelityPlottedChannelIds NOTIFY
                   fullFidelityPlottedChannelIdsChanged)
    Q_PROPERTY(QList<KavoriId> drawnEventChannelIds READ drawnEventChannelIds NOTIFY drawnEventChannelIdsChanged)
    Q_PROPERTY(QStringListModel *availablePages READ availablePages NOTIFY availablePagesChanged)
    Q_PROPERTY(QString pageFilesFolder READ pageFilesFolder NOTIFY pageFilesFolderChanged)
    Q_PROPERTY(QString layoutFullPathAndFilename READ layoutFullPathAndFilename NOTIFY layoutFullPathAndFilenameChanged)
    Q_PROPERTY(QAbstractItemModel *pageFileSystemModel READ pageFileSystemModel NOTIFY pageFileSystemModelChanged)
    Q_PROPERTY(QPersistentModelIndex pageFileSystemRootIndex READ pageFileSystemRootIndex NOTIFY
                   pageFileSystemRootIndexChanged)
    Q_PROPERTY(bool layoutEditing READ layoutEditing WRITE set_layoutEditing NOTIFY layoutEditingChanged)
    Q_PROPERTY(bool showLaps READ showLaps WRITE set_showLaps NOTIFY showLapsChanged)
    Q_PROPERTY(bool isPrimaryWindow READ isPrimaryWindow WRITE set_isPrimaryWindow NOTIFY isPrimaryWindowChanged)
    Q_PROPERTY(FloatingGaugesPresenter *floatingGaugesPresenter READ floatingGaugesPresenter CONSTANT)
    Q_PROPERTY(QString currentWorkspaceName READ currentWorkspaceName NOTIFY currentWorkspaceNameChanged)

public:
    static constexpr int kSubWindowCount = 5;

    // The save timer defaults to a real one; tests hand in one they fire by hand.
    explicit LayoutPresenter(SettingsPresenter *settings, std::unique_ptr<SingleShotTimer> saveTimer = {});
    ~LayoutPresenter() override;

    int selectedSubWindowIndex() const { return m_selectedSubWindowIndex; }
    QList<PagesPresenter *> pagesPresenters() const { return m_pagesPresenters; }
    double auxPageSplitRatio() const { return m_auxPageSplitRatio; }
    double doubleDeckerPlotsSplitRatio() const { return m_doubleDeckerPlotsSplitRatio; }
    double rhsDoubleDeckerPlotsSplitRatio() const { return m_rhsDoubleDeckerPlotsSplitRatio; }
    double horisontalSplitRatio() const { return m_horisontalSplitRatio; }
    int layoutMode() const { return m_layoutMode; }
    bool auxPageVisible() const { return m_auxPageVisible; }
    QList<KavoriId> normalFidelityPlottedChannelIds() const { return m_normalFidelityPlottedChannelIds; }
    QList<KavoriId> fullFidelityPlottedChannelIds() const { return m_fullFidelityPlottedChannelIds; }
    QList<KavoriId> drawnEventChannelIds() const { return m_drawnEventChannelIds; }
    QStringListModel *availablePages() const { return m_availablePages; }
    QString pageFilesFolder() const { return m_pageFilesFolder; }
    QString layoutFullPathAndFilename() const { return m_layoutFullPathAndFilename; }
    QAbstractItemModel *pageFileSystemModel() const;
    QPersistentModelIndex pageFileSystemRootIndex() const { return m_pageFileSystemRootIndex; }
    bool layoutEditing() const { return m_layoutEditing; }
    bool showLaps() const { return m_showLaps; }
    bool isPrimaryWindow() const { return m_isPrimaryWindow; }
    FloatingGaugesPresenter *floatingGaugesPresenter() const { return m_floatingGaugesPresenter; }
    QString currentWorkspaceName() const { return m_currentWorkspaceName; }
    QJsonArray floatingGauges() const { return m_floatingGaugesPresenter->toJson(); }

    bool isSubWindowVisible(int index) const;
    PagesPresenter *currentPagesPresenter() const;
    void setCurrentWorkspaceName(const QString &name);
    QMap<QString, PagePresenter *> openPages() const { return m_openPages; }

    // The layout document.
    QJsonObject writeLayoutJson() const;
    bool readLayoutJson(const QJsonObject &json);
    // Closes every page, then reads; a refused document leaves the window as it was.
    bool applyLayoutJson(const QJsonObject &json);
    // Why a document is refused ("object", "version"), or empty when it is acceptable.
    static QString layoutRefusalReason(const QJsonObject &json);
    bool loadDefaultLayout();
    // Copies the shipped default layout to the start-up layout file when that file is missing;
    // false when neither is there. The program runs it before the workspace store starts, so
    // that a first start's "default" workspace is the shipped layout rather than an empty one.
    static bool seedStartupLayout();
    // What a first start copies from the shipped files (the start-up layout above, and the page
    // folder with every shipped page when the folder is missing), copied on other threads; the
    // task ends once every copy is on disk. The folders are made before it returns. The program
    // starts it first, so the copies' waits for the disk pass while its other objects are made.
    static std::future<void> seedShippedFiles();
    static QString startupLayoutPath();
    // False when the file cannot be opened; otherwise the reader's answer.
    bool loadLayoutFile(const QString &path);
    bool saveLayoutFile(const QString &path) const;

    // Page files.
    static QString cleanPageFileName(const QString &name);
    static QString stripPageExtension(const QString &name);
    QString pageFilePath(const QString &name) const;
    QString uniquePageName(const QString &base, const QString &suffix) const;
    PagePresenter *loadPageFile(const QString &path);
    void loadAllPageFiles();
    void updateAvailablePages();
    PagePresenter *findPageByName(const QString &name) const;

    Q_INVOKABLE bool saveStartupLayout();
    Q_INVOKABLE void duplicateWindow();
    Q_INVOKABLE void closeWindow();
    Q_INVOKABLE void addPageToCurrentPageView(const QString &fullPathAndFilename);
    Q_INVOKABLE void addPageByShortNameToCurrentPageView(const QString &tabName);
    Q_INVOKABLE void closeSelectedPage();
    Q_INVOKABLE void closeAllPages();
    Q_INVOKABLE void changeRootFolder(const QUrl &fileURL);
    Q_INVOKABLE QString getPageFileFilter() const;
    // The names of the pages the window has loaded from the page folder, as they are now: the page
    // explorer's list, where `availablePages` follows only the pages created.
    Q_INVOKABLE QStringList loadedPageNames() const;
    // Writes every page whose last save was refused; run after each page's save and at quit.
    // Answers the names of those the disk still refuses.
    Q_INVOKABLE QStringList saveUnsavedPages();

signals:
    void selectedSubWindowIndexChanged(int selectedSubWindowIndex);
    void pagesPresentersChanged(const QList<PagesPresenter *> &pagesPresenters);
    void auxPageSplitRatioChanged(double auxPageSplitRatio);
    void doubleDeckerPlotsSplitRatioChanged(double doubleDeckerPlotsSplitRatio);
    void rhsDoubleDeckerPlotsSplitRatioChanged(double rhsDoubleDeckerPlotsSplitRatio);
    void horisontalSplitRatioChanged(double horisontalSplitRatio);
    void layoutModeChanged(int layoutMode);
    void auxPageVisibleChanged(bool auxPageVisible);
    void normalFidelityPlottedChannelIdsChanged(const QList<KavoriId> &normalFidelityPlottedChannelIds);
    void fullFidelityPlottedChannelIdsChanged(const QList<KavoriId> &fullFidelityPlottedChannelIds);
    void drawnEventChannelIdsChanged(const QList<KavoriId> &drawnEventChannelIds);
    void availablePagesChanged(QStringListModel *availablePages);
    void pageFilesFolderChanged(const QString &pageFilesFolder);
    void layoutFullPathAndFilenameChanged(const QString &layoutFullPathAndFilename);
    void pageFileSystemModelChanged(QAbstractItemModel *pageFileSystemModel);
    void pageFileSystemRootIndexChanged(const QPersistentModelIndex &pageFileSystemRootIndex);
    void layoutEditingChanged(bool layoutEditing);
    void showLapsChanged(bool showLaps);
    void isPrimaryWindowChanged(bool isPrimaryWindow);
    void duplicateWindowRequest();
    void closeWindowRequest();
    void pagesAllRemoved();
    void pageRenamed(PagePresenter *pagePresenter);
    void pageRemoved(PagePresenter *pagePresenter);
    void pageAdded(PagePresenter *pagePresenter, int pagesPresenterIndex);
    void previewPlotChannelIdChanged(int pagesPresenterIndex, KavoriId::Raw previewPlotChannelId);
    void previewLapsShowingChanged(int pagesPresenterIndex, bool lapsShowing);
    void layoutStateChanged();
    void currentWorkspaceNameChanged(const QString &currentWorkspaceName);

public slots:
    bool set_selectedSubWindowIndex(int selectedSubWindowIndex);
    bool set_auxPageSplitRatio(double auxPageSplitRatio);
    bool set_doubleDeckerPlotsSplitRatio(double doubleDeckerPlotsSplitRatio);
    bool set_rhsDoubleDeckerPlotsSplitRatio(double rhsDoubleDeckerPlotsSplitRatio);
    bool set_horisontalSplitRatio(double horisontalSplitRatio);
    bool set_layoutMode(int layoutMode);
    bool set_auxPageVisible(bool auxPageVisible);
    bool set_layoutEditing(bool layoutEditing);
    bool set_showLaps(bool showLaps);
    bool set_isPrimaryWindow(bool isPrimaryWindow);

    void updateAllPlottedChannelIds();
    void updateAllDrawnEventIds();
    void updatePreviewSettings();
    void layoutChanged();
    // False when the new page file cannot be written; no page is placed then.
    bool createPage();
    void deletePageFile(const QString &pageName);
    // False when refused: the old page is not loaded, or the new name is empty once cleaned,
    // names a loaded page or an existing file, or the file cannot be moved.
    bool renamePage(const QString &oldPageName, const QString &newPageName);
    void clonePage(const QString &pageName);
    void exportPage(const QString &pageName, const QString &exportFullPathAndFilename);
    void importPage(const QString &importFullPathAndFilename);
    void selectNextPage();
    void selectPreviousPage();
    void selectNextSubwindow();
    void selectPreviousSubwindow();

private:
    void setUpPageFolder();
    void buildPageFileSystemModel();
    QStringList pageFolderFileNames() const;
    static QString defaultPagesFolder();
    PagePresenter *findOrLoadPageByName(const QString &name);
    void connectPage(PagePresenter *page);

    int m_selectedSubWindowIndex = 0;
    QList<PagesPresenter *> m_pagesPresenters;
    double m_auxPageSplitRatio = 0.5;
    double m_doubleDeckerPlotsSplitRatio = 0.5;
    double m_rhsDoubleDeckerPlotsSplitRatio = 0.5;
    double m_horisontalSplitRatio = 0.5;
    int m_layoutMode = 3;
    bool m_auxPageVisible = false;
    QList<KavoriId> m_normalFidelityPlottedChannelIds;
    QList<KavoriId> m_fullFidelityPlottedChannelIds;
    QList<KavoriId> m_drawnEventChannelIds;
    QStringListModel *m_availablePages = nullptr;
    QString m_pageFilesFolder;
    QString m_layoutFullPathAndFilename;
    FileSystemModel *m_fileSystemModel = nullptr;
    FileSystemModelFilter *m_fileSystemFilter = nullptr;
    QPersistentModelIndex m_pageFileSystemRootIndex;
    bool m_layoutEditing = false;
    bool m_showLaps = false;
    bool m_isPrimaryWindow = false;
    QString m_currentWorkspaceName;
    FloatingGaugesPresenter *m_floatingGaugesPresenter = nullptr;

    QMap<QString, PagePresenter *> m_openPages;
    bool m_layoutLoading = false;
    // Set while the pages refused before are written again.
    bool m_savingUnsavedPages = false;
    SingleShotTimer *m_saveTimer = nullptr;
    SettingsPresenter *m_settings;
};
