// The smallest program that starts the way Pellaris does: a widgets application object (the
// program loads QtWidgets for its dialogs) and one Qt Quick window with one text, drawn the way
// the program draws its windows. bench/startup.sh sets the program's start-up against it.
#include <QApplication>
#include <QQmlApplicationEngine>

int main(int argc, char *argv[])
{
    qputenv("QSG_RHI_BACKEND", "opengl");
    qputenv("QSG_RENDER_LOOP", "threaded");
    QApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\n"
                    "Window { width: 1250; height: 720; visible: true; color: \"black\"\n"
                    "  Text { anchors.centerIn: parent; color: \"white\"; text: \"Pellaris\" } }\n");
    if (engine.rootObjects().isEmpty())
        return 1;
    return app.exec();
}
