/*
 * Checks how an image is placed on a page and how a QML item is printed to PDF, with no printer
 * involved. initTestCase runs first and leaves a shown view and a temporary directory in the
 * members, which the printing tests draw on. The placement test is plain arithmetic and needs
 * neither. The printing tests listen for printComplete with a spy, then check its success flag and
 * look at the files themselves.
 */
#include "printpresenter.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

int pdfPageCount(const QByteArray &pdf)
{
    // The lookahead keeps the page tree's node out of the count: one "/Type /Pages" and one "/Type
    // /Page" give 1, not 2.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    return int(QString::fromLatin1(pdf).count(page));
}

} // namespace

class TestPrintPresenter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void imageFillsPageCentred_data();
    void imageFillsPageCentred();
    void printsOneA4LandscapePagePerCall();
    void nullItemIsIgnored();

private:
    // Made in initTestCase rather than here, because the graphics API has to be chosen before the
    // first Quick window exists.
    std::unique_ptr<QQuickView> m_view;
    QTemporaryDir m_dir;
};

void TestPrintPresenter::initTestCase()
{
    // The offscreen platform has no OpenGL; the software scene graph can still grab.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    m_view = std::make_unique<QQuickView>();
    // The QML root sets no size of its own, so it takes the view's 320 x 200.
    m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    m_view->resize(320, 200);
    QQmlComponent component(m_view->engine());
    component.setData("import QtQuick\nRectangle { color: \"steelblue\"; Rectangle { width: 40; height: 40; color: "
                      "\"orange\" } }",
                      QUrl());
    auto *root = qobject_cast<QQuickItem *>(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    m_view->setContent(QUrl(), &component, root);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    QVERIFY(m_dir.isValid());
}

void TestPrintPresenter::imageFillsPageCentred_data()
{
    QTest::addColumn<QRect>("page");
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QRectF>("placed");

    // A4 landscape less 10 mm margins at 1200 dpi: 277 x 190 mm.
    const QRect a4(0, 0, 13087, 8976);
    const qreal h = 8976.0, w = 2500.0 * h / 1773.0;
    // The scale is 8976 / 1773, about 5.06, so the width becomes about 12656.5 and (13087 -
    // 12656.5) / 2 leaves about 215.2 on either side.
    QTest::newRow("height reached first") << a4 << QSize(2500, 1773) << QRectF((13087 - w) / 2, 0, w, h);
    // The scale is the smaller of 1000 / 500 and 2000 / 250, so 2: the image becomes 1000 x 500
    // and its top (2000 - 500) / 2 = 750.
    QTest::newRow("width reached first") << QRect(0, 0, 1000, 2000) << QSize(500, 250) << QRectF(0, 750, 1000, 500);
    QTest::newRow("small image enlarged") << QRect(0, 0, 400, 300) << QSize(40, 30) << QRectF(0, 0, 400, 300);
}

void TestPrintPresenter::imageFillsPageCentred()
{
    QFETCH(QRect, page);
    QFETCH(QSize, image);
    QFETCH(QRectF, placed);
    // Mapping the image's whole rectangle checks scale and offset together.
    const QRectF got = PrintPresenter::imageToPage(page, image).mapRect(QRectF(QPointF(0, 0), QSizeF(image)));
    QVERIFY2(
        qAbs(got.left() - placed.left()) < 0.01 && qAbs(got.top() - placed.top()) < 0.01
            && qAbs(got.width() - placed.width()) < 0.01 && qAbs(got.height() - placed.height()) < 0.01,
        qPrintable(
            QStringLiteral("placed at %1,%2 %3x%4").arg(got.left()).arg(got.top()).arg(got.width()).arg(got.height())));
}

void TestPrintPresenter::printsOneA4LandscapePagePerCall()
{
    PrintPresenter presenter;
    QSignalSpy complete(&presenter, &PrintPresenter::printComplete);
    const QString first = m_dir.filePath(QStringLiteral("first.pdf"));
    const QString second = m_dir.filePath(QStringLiteral("second.pdf"));
    presenter.printToPdf(m_view->rootObject(), QUrl::fromLocalFile(first));
    // Asked for without waiting for the first, so two requests on one presenter must each give a
    // signal and a file.
    presenter.printToPdf(m_view->rootObject(), QUrl::fromLocalFile(second));
    QVERIFY(QTest::qWaitFor([&] { return complete.size() == 2; }, 20000));
    QCOMPARE(complete.at(0).at(0).toBool(), true);
    QCOMPARE(complete.at(1).at(0).toBool(), true);

    for (const QString &path : {first, second}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray pdf = file.readAll();
        QVERIFY(pdf.startsWith("%PDF"));
        QCOMPARE(pdfPageCount(pdf), 1);
        // 297 x 210 mm in points, landscape.
        QVERIFY(pdf.contains("/MediaBox [0 0 842.000000 595.000000]"));
        // The item (320 x 200 on screen) was grabbed at the fixed print size.
        QVERIFY(pdf.contains("/Subtype /Image\n/Width 2500\n/Height 1773\n"));
    }

    // A file that cannot be written: painting fails and says so.
    presenter.printToPdf(m_view->rootObject(), QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("no/dir/x.pdf"))));
    QVERIFY(QTest::qWaitFor([&] { return complete.size() == 3; }, 20000));
    QCOMPARE(complete.at(2).at(0).toBool(), false);
}

void TestPrintPresenter::nullItemIsIgnored()
{
    PrintPresenter presenter;
    QSignalSpy complete(&presenter, &PrintPresenter::printComplete);
    presenter.printToPdf(nullptr, QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("none.pdf"))));
    presenter.print(nullptr);
    // Lets queued work run, so that a late signal would show in the count below.
    QCoreApplication::processEvents();
    QCOMPARE(complete.size(), 0);
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("none.pdf"))));

    // An item in no window cannot be grabbed.
    QQuickItem loose;
    presenter.printToPdf(&loose, QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("loose.pdf"))));
    // No event loop has run since the call, so the failure is signalled before printToPdf returns.
    QCOMPARE(complete.size(), 1);
    QCOMPARE(complete.at(0).at(0).toBool(), false);
}

QTEST_MAIN(TestPrintPresenter)
#include "tst_printpresenter.moc"
