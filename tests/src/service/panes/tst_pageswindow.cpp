// The pages of the sub-windows and the workspaces, chosen in the real window as a user chooses
// them; each row checked in what was saved and again after a restart.
#include "paneswindowfixture.h"

#include <QtTest>

class tst_PagesWindow : public PanesWindow::Fixture
{
    Q_OBJECT

private slots:
    void pages_data() { rows(Group::Pages); }
    void pages() { chooseThenRestart(); }
    void workspaces_data() { rows(Group::Workspaces); }
    void workspaces() { chooseThenRestart(); }
};

QTEST_MAIN(tst_PagesWindow)
#include "tst_pageswindow.moc"
