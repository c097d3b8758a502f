#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <QTransform>
#include <QUrl>

class QImage;
class QPrinter;
class QQuickItem;

// Prints what a QML item shows, on a printer chosen in the system print dialog or into a PDF file.
class PrintPresenter : public QObject
{
    Q_OBJECT

public:
    static constexpr QSize grabSize{2500, 1773};

    PrintPresenter();

    // Maps image coordinates onto the page: centred, scaled to fill the page's width or height
    // (whichever is reached first) with the aspect ratio kept.
    static QTransform imageToPage(const QRect &pageRect, const QSize &imageSize);
    // Paints the image on the printer; the result is whether painting ended well.
    static bool paintImageToPrinter(QPrinter &printer, const QImage &image);

signals:
    void printComplete(bool success);

public slots:
    void printToPdf(QQuickItem *item, QUrl filepath);
    void print(QQuickItem *item);

private:
    template<typename Printing>
    void grabAndThen(QQuickItem *item, Printing printing);
};
