/*
 * Loads the release notes QML view with a fake presenter and checks what it shows. One view and
 * one presenter serve the whole run. The state test writes the presenter's fields, emits changed()
 * so that the QML bindings read them again, and then looks up items by object name to check their
 * visibility and text. Heading conversion is checked separately, by calling the view's own
 * function.
 */
#include "releasenotesmodel.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTest>

// Stands in for the release notes presenter, with every state writable.
class FakeReleaseNotesPresenter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loading MEMBER loading NOTIFY changed)
    Q_PROPERTY(QString errorString MEMBER errorString NOTIFY changed)
    Q_PROPERTY(ReleaseNotesModel *model READ model CONSTANT)

public:
    // Assigning these members from C++ sends no signal; changed() must be emitted afterwards for
    // QML to see the new values.
    bool loading = false;
    QString errorString;
    int refreshes = 0;
    ReleaseNotesModel notes;

    ReleaseNotesModel *model() { return &notes; }

public slots:
    void refresh() { ++refreshes; }

signals:
    void changed();
};

namespace {

// Walks the visual tree depth first and keeps going below a match, so matches come out parent
// before child and siblings in childItems() order. The item passed in is not itself compared.
void collect(QQuickItem *item, const QString &name, QList<QQuickItem *> &found)
{
    for (QQuickItem *child : item->childItems()) {
        if (child->objectName() == name)
            found.append(child);
        collect(child, name, found);
    }
}

QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    collect(root, name, found);
    return found;
}

} // namespace

class TestReleaseNotesView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void headings_data();
    void headings();
    void showsLoadingErrorOrList();

private:
    QQuickItem *item(const char *name) const
    {
        // Gives the first match, or null when the name is not in the tree.
        const QList<QQuickItem *> all = itemsNamed(m_view->rootObject(), QString::fromLatin1(name));
        return all.value(0);
    }

    std::unique_ptr<QQuickView> m_view;
    FakeReleaseNotesPresenter m_presenter;
};

void TestReleaseNotesView::initTestCase()
{
    // The scene graph backend must be chosen before the first window exists. The software one
    // needs no GPU.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    qmlRegisterUncreatableType<ReleaseNotesModel>("ReleaseNotesTest", 1, 0, "ReleaseNotesModel", QString());
    m_view = std::make_unique<QQuickView>();
    // Initial properties are applied while the root object is created, so they must be set before
    // setSource().
    m_view->setInitialProperties({{"presenter", QVariant::fromValue(static_cast<QObject *>(&m_presenter))}});
    m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    m_view->resize(600, 500);
    m_view->setSource(QUrl::fromLocalFile(QStringLiteral(PELLARIS_QML_DIR "/KaReleaseNotesView.qml")));
    QVERIFY2(m_view->status() == QQuickView::Ready, qPrintable(m_view->errors().value(0).toString()));
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void TestReleaseNotesView::headings_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("shown");
    QTest::newRow("level two") << "## Fixes\n- one"
                               << "**Fixes**\n- one";
    QTest::newRow("level six") << "###### Small"
                               << "**Small**";
    // Six is the deepest level; seven signs must stay as they are, not turn bold with one sign
    // left over.
    QTest::newRow("seven is no heading") << "####### Seven"
                                         << "####### Seven";
    QTest::newRow("needs white space") << "#tag"
                                       << "#tag";
    QTest::newRow("only at line start") << "a ## b"
                                        << "a ## b";
}

void TestReleaseNotesView::headings()
{
    QFETCH(QString, markdown);
    QFETCH(QString, shown);
    QVariant result;
    // The QML function is called with QVariant for both its argument and its result.
    // invokeMethod() returns false if no function with that signature exists.
    QVERIFY(QMetaObject::invokeMethod(m_view->rootObject(), "headingsAsBold", Q_RETURN_ARG(QVariant, result),
                                      Q_ARG(QVariant, markdown)));
    QCOMPARE(result.toString(), shown);
}

void TestReleaseNotesView::showsLoadingErrorOrList()
{
    m_presenter.loading = true;
    emit m_presenter.changed();
    QVERIFY(item("releaseNotesLoading")->isVisible());
    QCOMPARE(item("releaseNotesLoading")->property("text").toString(), QStringLiteral("Loading…"));
    QVERIFY(!item("releaseNotesRefresh")->isVisible());
    QVERIFY(!item("releaseNotesList")->isVisible());

    m_presenter.loading = false;
    m_presenter.errorString = QStringLiteral("Host not found");
    emit m_presenter.changed();
    QVERIFY(!item("releaseNotesLoading")->isVisible());
    QVERIFY(item("releaseNotesError")->isVisible());
    QCOMPARE(item("releaseNotesError")->property("text").toString(), QStringLiteral("Host not found"));
    QVERIFY(!item("releaseNotesList")->isVisible());

    m_presenter.errorString.clear();
    emit m_presenter.changed();
    m_presenter.notes.setNotes({{"next", "beta", "1 Jan 2025", "## Soon\nMore", ""},
                                {"1.2.0", "stable", "5 Mar 2024", "Fixes", "Slow start"}});
    QVERIFY(item("releaseNotesList")->isVisible());
    // The delegates may appear some time after setNotes(), so the lookups by index below have to
    // wait for both rows.
    QTRY_COMPARE(itemsNamed(m_view->rootObject(), QStringLiteral("releaseVersion")).size(), 2);

    const QList<QQuickItem *> versions = itemsNamed(m_view->rootObject(), QStringLiteral("releaseVersion"));
    const QList<QQuickItem *> badges = itemsNamed(m_view->rootObject(), QStringLiteral("releaseBetaBadge"));
    const QList<QQuickItem *> dates = itemsNamed(m_view->rootObject(), QStringLiteral("releaseDate"));
    const QList<QQuickItem *> issues = itemsNamed(m_view->rootObject(), QStringLiteral("releaseKnownIssues"));
    QCOMPARE(versions[0]->property("text").toString(), QStringLiteral("Next Beta"));
    QCOMPARE(versions[1]->property("text").toString(), QStringLiteral("v1.2.0"));
    QVERIFY(badges[0]->isVisible());
    QVERIFY(!badges[1]->isVisible());
    // The row does carry the text 1 Jan 2025, so an empty date is not what hides it.
    QVERIFY(!dates[0]->isVisible()); // the upcoming beta has no date
    QCOMPARE(dates[1]->property("text").toString(), QStringLiteral("5 Mar 2024"));
    QVERIFY(!issues[0]->isVisible());
    QVERIFY(issues[1]->isVisible());

    // Triggers the signal by name, without a mouse event. The count of 1 also shows that loading
    // the view and changing its states asked for no refresh.
    QMetaObject::invokeMethod(item("releaseNotesRefresh"), "clicked");
    QCOMPARE(m_presenter.refreshes, 1);
}

QTEST_MAIN(TestReleaseNotesView)
#include "tst_releasenotesview.moc"
