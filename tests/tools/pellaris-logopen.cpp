// Opens one log the way the program does and prints where the time went: for profiling an
// open under perf or callgrind without a benchmark's fixture around it.
#include "logfile.h"
#include "logformatloaders.h"
#include "openprofiler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <fstream>
#include <string>

namespace {

// A field of /proc/self/status in KiB ("VmHWM:", "RssAnon:", "RssFile:"), -1 when missing.
long statusKiB(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::char_traits<char>::length(field);
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(length));
    }
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QTextStream err(stderr);
    if (args.size() < 2) {
        err << "usage: pellaris-logopen LOG [TIMES]\n";
        return 2;
    }
    // As the program's entry does, with the secrets of the settings.
    installLogReaders();
    const int times = args.size() > 2 ? std::max(1, args.at(2).toInt()) : 1;
    for (int i = 0; i < times; ++i) {
        OpenProfiler::instance().reset();
        QElapsedTimer timer;
        timer.start();
        LogFile log;
        const LogFileError code = log.open(args.at(1));
        const QList<KavoriId> ids = log.channelIds();
        for (KavoriId id : ids)
            log.series().series(id);
        const qint64 ms = timer.elapsed();
        OpenProfiler::instance().print();
        err << "open: code " << int(code) << ", " << ms << " ms, " << ids.size() << " channels, " << log.samples()
            << " samples, peak resident " << statusKiB("VmHWM:") / 1024 << " MiB; resident while the log is open "
            << statusKiB("RssAnon:") / 1024 << " MiB anonymous, " << statusKiB("RssFile:") / 1024 << " MiB file\n";
        err.flush();
        if (code != LogFileNoError)
            return 1;
    }
    return 0;
}
