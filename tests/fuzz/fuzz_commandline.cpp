// The program's command line: the input split at its NUL bytes into the arguments after the
// program's name, each read as main reads it (a name keeps bytes that are not UTF-8), with
// "{logs}" standing for a folder that holds the log "a.klo". Unknown
// options are named; the command a second start builds is one the running instance knows, and
// sent over the socket to the instance's command server it opens the absolute name of the file
// the command line gave, with the close and the raise it asked for, or is refused with a reason
// that names the file, which the second start reports on standard error with exit code 1.
#include "fuzzcommandserver.h"
#include "fuzzsupport.h"

#include "commandline.h"
#include "localfilename.h"

#include <QFileInfo>

#include <memory>

namespace {

std::unique_ptr<FuzzCommandServer::Instance> instance;
QByteArray logsFolder;

QStringList arguments(const QByteArray &input)
{
    QStringList list{QStringLiteral("pellaris")};
    if (input.isEmpty())
        return list;
    for (QByteArray argument : input.split('\0'))
        list.append(decodeLocalFileName(argument.replace("{logs}", logsFolder)));
    return list;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise();
    const QString folder = FuzzSupport::freshFolder(QStringLiteral("logs"));
    FuzzSupport::writeFile(folder + QStringLiteral("/a.klo"), "a");
    logsFolder = QFile::encodeName(folder);
    instance = std::make_unique<FuzzCommandServer::Instance>(QStringList{folder + QStringLiteral("/a.klo")});
    std::atexit([] { instance.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CommandLine commandLine;
    commandLine.process(arguments(FuzzSupport::bytes(data, size)));
    const QStringList unknown = commandLine.unknownOptions();
    if (!unknown.isEmpty()) {
        const QString text = commandLine.unknownOptionsText();
        for (const QString &name : unknown)
            FuzzSupport::require(text.contains(name), "every unknown option is named");
    }

    const QString command = commandLine.clientCommand();
    QString reply;
    FuzzSupport::require(sendLocalCommand(instance->name(), command, &reply) == LocalCommandResult::Answered,
                         "the instance answers every command a second start sends");
    FuzzSupport::require(reply != QLatin1String("ERROR: unknown command\n"),
                         "a second start sends only commands the instance knows");
    const QStringList calls = instance->takeCalls();
    const ClientReport report = clientReport(LocalCommandResult::Answered, reply);
    const bool opens = command.startsWith(QLatin1String("OPEN")) || command.startsWith(QLatin1String("REPLACE"));
    if (!opens) {
        FuzzSupport::require(report.exitCode == 0 && report.err.isEmpty(), "a command carried out ends well");
        return 0;
    }
    FuzzSupport::require(!commandLine.startupFile().isEmpty(), "only a file given is opened");
    const QString path = QFileInfo(commandLine.startupFile()).absoluteFilePath();
    if (reply == QLatin1String("OK\n")) {
        const QString form = command.section(QLatin1Char('\t'), 0, 0);
        const bool replace = form.startsWith(QLatin1String("REPLACE"));
        const bool focus = form.contains(QLatin1String("_FOCUS"));
        FuzzSupport::require(calls == FuzzCommandServer::openCalls(replace, focus, path),
                             "the instance opens the file the command line gave");
        FuzzSupport::require(report.exitCode == 0 && report.err.isEmpty(), "an accepted open ends well");
        return 0;
    }
    FuzzSupport::require(reply.startsWith(QLatin1String("ERROR: ")) && reply.contains(path),
                         "a refused open names the file");
    FuzzSupport::require(calls.isEmpty(), "a refused open changes nothing");
    FuzzSupport::require(report.exitCode == 1 && report.err.endsWith(QLatin1Char('\n')) && report.out.isEmpty(),
                         "a refused open is reported on standard error with exit code 1");
    return 0;
}
