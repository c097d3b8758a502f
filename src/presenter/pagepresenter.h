#pragma once

#include "kavoriid.h"
#include "plotpresenter.h"
#include "savefailurenotices.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

// One page: a name, the channel of its preview plot and a tree of plot panes, backed by its page
// file, which it rewrites whenever its panes or preview settings change.
class PagePresenter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name NOTIFY nameChanged)
    Q_PROPERTY(
        KavoriId::Raw previewChannelId READ previewChannelId WRITE set_previewChannelId NOTIFY previewChannelIdChanged)
    Q_PROPERTY(PlotPresenter *rootPlot READ rootPlot NOTIFY rootPlotChanged)

public:
    PagePresenter(QObject *parent, const QJsonObject &json);
    PagePresenter(QObject *parent, const QString &filePath);
    ~PagePresenter() override;

    QString name() const { return m_name; }
    KavoriId::Raw previewChannelId() const { return m_previewChannelId; }
    PlotPresenter *rootPlot() const { return m_rootPlot; }
    QString filePath() const { return m_filePath; }

    void fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    void set_name(const QString &name);
    void setFilePath(const QString &filePath) { m_filePath = filePath; }
    // Moves the page file; the page keeps its old path when the move fails.
    void renameFile(const QString &newFilePath);
    void setRootPlot(PlotPresenter *plot);

    // Reads the page file again and replaces the pane tree, without writing it; false when the
    // file holds no valid tree. Every other page of the same file does this after a save, so that
    // windows showing one page never write a stale copy over each other's edits.
    bool reloadFromDisk();

signals:
    void nameChanged(const QString &name);
    void previewChannelIdChanged(KavoriId::Raw previewChannelId);
    void rootPlotChanged(PlotPresenter *rootPlot);
    void childPlottedChannelIdsChanged();
    void childDrawnEventIdsChanged();
    void layoutChanged();
    void previewSettingsChanged();
    // The page file now holds the page.
    void savedToDisk();

public slots:
    bool set_previewChannelId(KavoriId::Raw previewChannelId);
    // False when nothing was written: no path, no pane tree, an unreadable file, or the write failed.
    bool saveToDisk();

public:
    // As saveToDisk, telling the user of a failed write as a save of that kind.
    bool writeToDisk(SaveFailureNotices::Kind kind);
    // Whether the last write was refused, so that the file does not hold the page as the window
    // shows it (a new page's file may not exist at all).
    bool unsaved() const { return m_unsaved; }
    // Writes it again when unsaved, as a save of the kind that was refused.
    bool retrySave();

private:
    void connectSelf();
    void reloadOtherPagesOfThisFile();
    bool readFile(const QString &filePath, QJsonObject *json) const;

    QString m_name;
    KavoriId::Raw m_previewChannelId = 0;
    PlotPresenter *m_rootPlot = nullptr;
    QString m_filePath;
    // Set while re-reading, so the re-read tree is not written back.
    bool m_reloading = false;
    // Set when the file could be opened but did not hold a page: never written over.
    bool m_unreadable = false;
    bool m_unsaved = false;
    SaveFailureNotices::Kind m_unsavedKind = SaveFailureNotices::Page;
};
