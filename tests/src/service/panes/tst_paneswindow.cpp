// The panes of the real window chosen as a user chooses them: the layout controls and dividers,
// and channels dragged from the measurements onto the plots; each row checked in what was saved
// and again after a restart.
#include "paneswindowfixture.h"

#include <QtTest>

class tst_PanesWindow : public PanesWindow::Fixture
{
    Q_OBJECT

private slots:
    void panes_data() { rows(Group::Panes); }
    void panes() { chooseThenRestart(); }
    void channels_data() { rows(Group::Channels); }
    void channels() { chooseThenRestart(); }
};

QTEST_MAIN(tst_PanesWindow)
#include "tst_paneswindow.moc"
