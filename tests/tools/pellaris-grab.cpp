// Saves what the display shows as a PNG: pellaris-grab OUTPUT. scripts/screenshot.sh runs it
// beside the program under a virtual display.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc < 2) {
        err << "usage: pellaris-grab OUTPUT\n";
        return 2;
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    const QPixmap picture = screen ? screen->grabWindow(0) : QPixmap();
    if (picture.isNull() || !picture.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        err << "pellaris-grab: the screen could not be grabbed or saved\n";
        return 1;
    }
    return 0;
}
