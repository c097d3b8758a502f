// Writes a synthetic framed log (LZ4) that the program opens like a recorded one.
#include "logsynth.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        QTextStream(stderr) << "usage: pellaris-logsynth OUTPUT [SECONDS]\n";
        return 2;
    }
    LogSynth::Spec spec;
    spec.durationSeconds = args.size() > 2 ? args.at(2).toDouble() : 600;
    if (!(spec.durationSeconds > 0)) {
        QTextStream(stderr) << "pellaris-logsynth: the duration must be a positive number of seconds\n";
        return 2;
    }
    const QByteArray bytes = LogSynth::framedLz4(LogSynth::Generator(spec));
    QSaveFile file(args.at(1));
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        QTextStream(stderr) << "pellaris-logsynth: cannot write " << args.at(1) << "\n";
        return 1;
    }
    return 0;
}
