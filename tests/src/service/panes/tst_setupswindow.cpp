// The panes' setups edited in the real window, by mouse and by keys, each row checked in what was
// saved and again after a restart; and a page copy the disk refuses.
#include "paneswindowfixture.h"
#include "iofaults.h"
#include "layoutpresenter.h"
#include "pagepresenter.h"

#include <QQuickItem>
#include <QtTest>

class tst_SetupsWindow : public PanesWindow::Fixture
{
    Q_OBJECT

private slots:
    void setups_data() { rows(Group::Setups); }
    void setups() { chooseThenRestart(); }
    void refusedCopyToldAndKept();
};

// The disk refuses the page folder while the user copies a page in the explorer: the copy is listed
// all the same, a toast says why it is not saved, and its next save writes it.
void tst_SetupsWindow::refusedCopyToldAndKept()
{
    writeFixture(PanesWindow::kEmptyLinePlot, 1);
    start(false);
    menuEntry("Workspace", "pagesItem");
    click(explorerRow("Sample"));
    {
        const IoFaults::Fault fault(IoFaults::Call::Create, EACCES, dataFolder() + "/pages");
        click(item("clonePageButton"));
    }
    const QString told = "The copy of the page cannot be saved to Sample Copy.klp: Permission denied. It stays in "
                         "the window and is saved with its next change, or at the end.";
    // Once the toast has slid into place.
    QVERIFY(waitUntil([&] {
        QQuickItem *stack = item("toastStack");
        const QQuickItem *text = reading(told, stack);
        const QQuickItem *card = text ? text->parentItem() : nullptr;
        // The card slides in by a transform of its own: in place once it stands where the stack does.
        return explorerRow("Sample Copy") && card && card->opacity() == 1.0
            && card->mapToScene(QPointF()).x() == stack->mapToScene(QPointF()).x();
    }));
    grab("refused-copy");
    QCOMPARE(pageFiles(), (QStringList{"Sample.klp", "Spare.klp"}));
    PagePresenter *copy = layout()->findPageByName("Sample Copy");
    QVERIFY(copy && copy->saveToDisk());
    QCOMPARE(pageFiles(), (QStringList{"Sample Copy.klp", "Sample.klp", "Spare.klp"}));
}

QTEST_MAIN(tst_SetupsWindow)
#include "tst_setupswindow.moc"
