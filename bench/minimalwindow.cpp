// The smallest Qt Quick program: one window with one text, started and drawn the way the program
// starts and draws its windows. bench/startup.sh sets the program's start-up against it.
#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char *argv[])
{
    qputenv("QSG_RHI_BACKEND", "opengl");
    qputenv("QSG_RENDER_LOOP", "threaded");
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\n"
                    "Window { width: 1250; height: 720; visible: true; color: \"black\"\n"
                    "  Text { anchors.centerIn: parent; color: \"white\"; text: \"Pellaris\" } }\n");
    if (engine.rootObjects().isEmpty())
        return 1;
    return app.exec();
}
