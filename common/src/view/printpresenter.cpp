/*
 * Turns a QML item into a printed page in two stages that run at different times. The public slots
 * start an asynchronous grab of the item through grabAndThen and return. When the image is ready,
 * the lambda they passed sets up a QPrinter and paints the image with paintImageToPrinter. The
 * outcome comes back through printComplete, but a null item or a cancelled print dialog ends
 * without that signal.
 */
#include "printpresenter.h"

#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QQuickItem>
#include <QQuickItemGrabResult>

#include <QCoreApplication>

#include <algorithm>
#include <memory>
#include <utility>

PrintPresenter::PrintPresenter() : QObject(nullptr) { }

// Only the size of pageRect counts, not its position. A 500x200 image on a 1000x800 page gets
// scale min(2, 4) = 2, so its top left corner lands at (0, 200).
QTransform PrintPresenter::imageToPage(const QRect &pageRect, const QSize &imageSize)
{
    if (imageSize.isEmpty())
        return {};
    const qreal scale = std::min(qreal(pageRect.width()) / imageSize.width(),
                                 qreal(pageRect.height()) / imageSize.height());
    QTransform transform;
    // QTransform applies the last call to a point first: the image centre moves to the origin, is
    // scaled there, then moves to the page centre.
    transform.translate(pageRect.width() / 2.0, pageRect.height() / 2.0);
    transform.scale(scale, scale);
    transform.translate(-imageSize.width() / 2.0, -imageSize.height() / 2.0);
    return transform;
}

bool PrintPresenter::paintImageToPrinter(QPrinter &printer, const QImage &image)
{
    const QRect page = printer.pageRect(QPrinter::DevicePixel).toRect();
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    painter.setTransform(imageToPage(page, image.size()));
    painter.drawImage(0, 0, image);
    return painter.end();
}

template<typename Printing>
void PrintPresenter::grabAndThen(QQuickItem *item, Printing printing)
{
    const QSharedPointer<QQuickItemGrabResult> grab = item->grabToImage(grabSize);
    if (!grab) {
        emit printComplete(false);
        return;
    }
    // The presenter may be deleted before the image is ready; the QPointer is then null and the
    // printing step is skipped.
    QPointer<PrintPresenter> presenter(this);
    // The handler holds the grab result until it has run, then lets it go on a later turn of the
    // event loop: the result is still emitting its signal while the handler runs.
    auto held = std::make_shared<QSharedPointer<QQuickItemGrabResult>>(grab);
    connect(grab.data(), &QQuickItemGrabResult::ready, grab.data(), [held, presenter, printing] {
        // Once a first run has emptied the holder, a repeated signal ends here.
        if (!*held)
            return;
        const QImage image = (*held)->image();
        if (presenter)
            printing(*presenter, image);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [last = std::exchange(*held, {})] {}, Qt::QueuedConnection);
    });
}

void PrintPresenter::print(QQuickItem *item)
{
    if (!item)
        return;
    grabAndThen(item, [](PrintPresenter &presenter, const QImage &image) {
        QPrinter printer(QPrinter::HighResolution);
        QPrintDialog dialog(&printer);
        if (dialog.exec() != QDialog::Accepted)
            return;
        emit presenter.printComplete(paintImageToPrinter(printer, image));
    });
}

void PrintPresenter::printToPdf(QQuickItem *item, QUrl filepath)
{
    if (!item)
        return;
    grabAndThen(item, [file = filepath.toLocalFile()](PrintPresenter &presenter, const QImage &image) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        const QMarginsF margins(10, 10, 10, 10);
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, margins,
                                          QPageLayout::Millimeter, QMarginsF(0, 0, 0, 0)));
        emit presenter.printComplete(paintImageToPrinter(printer, image));
    });
}
