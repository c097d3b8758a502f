/*
 * Keeps the list of open pages, the selected index and the page shown in agreement while pages are
 * added, closed or selected. A changed index emits selectedPageIndexChanged, and syncCurrentPage,
 * connected to it in the constructor, looks up the page. Tab names are rebuilt from the pages
 * after each change of the list. Pages are borrowed: closing one cuts its connections to this
 * object but does not delete it.
 */
#include "pagespresenter.h"

#include "pagepresenter.h"
#include "propertysetter.h"

#include <QDebug>

PagesPresenter::PagesPresenter(QObject *parent, int index, bool singlePageOnly)
    : QObject(parent), m_index(index), m_singlePageOnly(singlePageOnly)
{
    connect(this, &PagesPresenter::selectedPageIndexChanged, this, &PagesPresenter::syncCurrentPage);
}

bool PagesPresenter::set_selectedPageIndex(int selectedPageIndex)
{
    return assignAndNotify(this, m_selectedPageIndex, selectedPageIndex, &PagesPresenter::selectedPageIndexChanged);
}

void PagesPresenter::set_currentPage(PagePresenter *currentPage)
{
    assignAndNotify(this, m_currentPage, currentPage, &PagesPresenter::currentPageChanged);
}

void PagesPresenter::updateTabNames()
{
    QStringList names;
    for (const PagePresenter *page : std::as_const(m_pagePresenters))
        names.append(page->name());
    assignAndNotify(this, m_tabNames, names, &PagesPresenter::tabNamesChanged);
}

void PagesPresenter::syncCurrentPage()
{
    if (m_selectedPageIndex >= 0 && m_selectedPageIndex < m_pagePresenters.size()) {
        set_currentPage(m_pagePresenters.at(m_selectedPageIndex));
        return;
    }
    // An index of -1 means no selection and passes silently; only an index past the end is worth a
    // warning.
    if (m_selectedPageIndex >= 0)
        qWarning() << "Selected page index out of bounds:" << m_selectedPageIndex;
    set_currentPage(nullptr);
}

void PagesPresenter::addPage(PagePresenter *pagePresenter, int pagesPresenterIndex)
{
    if (pagesPresenterIndex != m_index || !pagePresenter)
        return;
    // A page is listed once at most; adding it again just selects its tab.
    const int existing = int(m_pagePresenters.indexOf(pagePresenter));
    if (existing >= 0) {
        set_selectedPageIndex(existing);
        return;
    }
    if (m_singlePageOnly) {
        while (!m_pagePresenters.isEmpty())
            closePage(0);
    }
    m_pagePresenters.append(pagePresenter);
    emit pagePresentersChanged(m_pagePresenters);
    connect(pagePresenter, &PagePresenter::nameChanged, this, &PagesPresenter::updateTabNames);
    updateTabNames();
    emit visiblePagesChanged();
    set_selectedPageIndex(int(m_pagePresenters.size()) - 1);
    // Needed when the index does not change and so emits nothing: after removeAllPages with index
    // 0 selected, the next page added also gets index 0.
    syncCurrentPage();
}

void PagesPresenter::disconnectPage(PagePresenter *page)
{
    disconnect(page, nullptr, this, nullptr);
    disconnect(this, nullptr, page, nullptr);
}

void PagesPresenter::closePage(int position)
{
    if (position < 0 || position >= m_pagePresenters.size())
        return;
    // The selection moves off the page while the list is still whole. Closing 2 of three pages
    // with 2 selected selects 1. Closing 0 with 0 selected selects 1, which the step after the
    // removal lowers to 0, the same page. Closing the last one gives -1.
    if (position == m_selectedPageIndex) {
        if (m_selectedPageIndex > 0)
            set_selectedPageIndex(m_selectedPageIndex - 1);
        else
            set_selectedPageIndex(m_pagePresenters.size() >= 2 ? 1 : -1);
    }
    PagePresenter *page = m_pagePresenters.at(position);
    disconnectPage(page);
    m_pagePresenters.removeAt(position);
    // The selection still names the page shown, now one place further up.
    if (position < m_selectedPageIndex) {
        --m_selectedPageIndex;
        emit selectedPageIndexChanged(m_selectedPageIndex);
    }
    updateTabNames();
    emit visiblePagesChanged();
}

void PagesPresenter::closeAllPages()
{
    // Deselecting first makes currentPage null before the list is emptied.
    set_selectedPageIndex(-1);
    for (PagePresenter *page : std::as_const(m_pagePresenters))
        disconnectPage(page);
    m_pagePresenters.clear();
    updateTabNames();
    emit visiblePagesChanged();
}

void PagesPresenter::removeAllPages()
{
    m_pagePresenters.clear();
    updateTabNames();
}

void PagesPresenter::renamePage(PagePresenter *pagePresenter)
{
    if (m_pagePresenters.contains(pagePresenter))
        updateTabNames();
}

void PagesPresenter::removePage(PagePresenter *pagePresenter)
{
    const int position = int(m_pagePresenters.indexOf(pagePresenter));
    if (position >= 0)
        closePage(position);
}

void PagesPresenter::selectNextPage()
{
    if (m_pagePresenters.isEmpty())
        return;
    // Wraps round: with three pages, 2 is followed by 0. With nothing selected, -1 leads to 0.
    const int next = m_selectedPageIndex + 1 < m_pagePresenters.size() ? m_selectedPageIndex + 1 : 0;
    set_selectedPageIndex(next);
}

void PagesPresenter::selectPreviousPage()
{
    int previous = m_selectedPageIndex - 1;
    // With three pages, 0 steps back to 2. An empty list gives -1, which is no selection.
    if (previous < 0)
        previous = int(m_pagePresenters.size()) - 1;
    set_selectedPageIndex(previous);
}
