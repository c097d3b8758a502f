/*
 * Offers a pane's open pages to views as Qt properties with change signals, and takes commands
 * back through slots and invokable methods. The selected index is the one property that can be
 * written; the page shown is derived from it, so callers select by index and never set the page
 * directly.
 */
#pragma once

#include "pagepresenter.h"

#include <QList>
#include <QObject>
#include <QStringList>

// The pages open in one pane of a window, in tab order, with the selected tab and the page shown.
// It holds the pages, never owns them.
class PagesPresenter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<PagePresenter *> pagePresenters READ pagePresenters NOTIFY pagePresentersChanged)
    Q_PROPERTY(PagePresenter *currentPage READ currentPage NOTIFY currentPageChanged)
    Q_PROPERTY(QStringList tabNames READ tabNames NOTIFY tabNamesChanged)
    Q_PROPERTY(int index READ index NOTIFY indexChanged)
    Q_PROPERTY(bool singlePageOnly READ singlePageOnly NOTIFY singlePageOnlyChanged)
    Q_PROPERTY(int selectedPageIndex READ selectedPageIndex WRITE set_selectedPageIndex NOTIFY selectedPageIndexChanged)

public:
    PagesPresenter(QObject *parent, int index, bool singlePageOnly);

    QList<PagePresenter *> pagePresenters() const { return m_pagePresenters; }
    PagePresenter *currentPage() const { return m_currentPage; }
    QStringList tabNames() const { return m_tabNames; }
    int index() const { return m_index; }
    bool singlePageOnly() const { return m_singlePageOnly; }
    int selectedPageIndex() const { return m_selectedPageIndex; }

    // Takes a tab position; one outside the list is ignored.
    Q_INVOKABLE void closePage(int position);
    Q_INVOKABLE void closeAllPages();

signals:
    void pagePresentersChanged(const QList<PagePresenter *> &pagePresenters);
    void currentPageChanged(PagePresenter *currentPage);
    void tabNamesChanged(const QStringList &tabNames);
    void indexChanged(int index);
    void singlePageOnlyChanged(bool singlePageOnly);
    void selectedPageIndexChanged(int selectedPageIndex);
    // Emitted once the page list and the tab names are both up to date.
    void visiblePagesChanged();

public slots:
    // An index past the end is accepted and leaves currentPage null.
    bool set_selectedPageIndex(int selectedPageIndex);
    void removeAllPages();
    void renamePage(PagePresenter *pagePresenter);
    void removePage(PagePresenter *pagePresenter);
    // Ignored unless pagesPresenterIndex equals index(), so one signal can be connected to several
    // of these objects and reach just the one meant.
    void addPage(PagePresenter *pagePresenter, int pagesPresenterIndex);
    void selectNextPage();
    void selectPreviousPage();
    void syncCurrentPage();

private:
    void updateTabNames();
    void set_currentPage(PagePresenter *currentPage);
    void disconnectPage(PagePresenter *page);

    QList<PagePresenter *> m_pagePresenters;
    PagePresenter *m_currentPage = nullptr;
    QStringList m_tabNames;
    // Set at construction and compared by addPage to tell whether a page is meant for this object.
    int m_index;
    bool m_singlePageOnly;
    // -1 while nothing is selected.
    int m_selectedPageIndex = -1;
};
