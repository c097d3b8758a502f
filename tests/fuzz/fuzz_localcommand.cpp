// The single-instance socket's requests: any bytes sent to the running instance's command server
// over a real socket, in one to four writes, with or without the line feed that ends a command;
// "{logs}" stands for a folder holding the logs "a.klo" and "b.klo" and the folder "folder.klo".
// Every complete request gets one reply ending in "END\n": the listing, "OK\n" for a command
// carried out, else "ERROR: " and why, with nothing asked of the presenters; a request never
// ended is never carried out. A log the server opens is a readable file, and the command our
// client builds for it opens the same name. With the top bit of the first byte set, the rest is
// a file name to create: the command our client builds for it opens exactly that name.
#include "fuzzcommandserver.h"
#include "fuzzsupport.h"

#include "localfilename.h"

#include <QDir>

#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

std::unique_ptr<FuzzCommandServer::Instance> instance;
QString logsFolder;

struct Prefix
{
    const char *text;
    bool replace;
    bool focus;
};

const Prefix kPrefixes[] = {
    {"OPEN\t", false, false},           {"OPEN_FOCUS\t", false, true},           {"REPLACE\t", true, false},
    {"REPLACE_FOCUS\t", true, true},    {"OPEN_ENCODED\t", false, false},        {"OPEN_FOCUS_ENCODED\t", false, true},
    {"REPLACE_ENCODED\t", true, false}, {"REPLACE_FOCUS_ENCODED\t", true, true},
};

QStringList openLogs()
{
    return {logsFolder + QStringLiteral("/a.klo"), logsFolder + QStringLiteral("/b.klo")};
}

// What the server answers to request, sent in `writes` parts; empty when it gives no whole reply.
QString exchange(const QByteArray &request, int writes, bool expectReply)
{
    QLocalSocket client;
    client.connectToServer(instance->name());
    FuzzSupport::require(client.waitForConnected(5000), "the instance takes the connection");
    const qsizetype step = request.size() / writes + 1;
    // The server answers at the line feed and hangs up: a client writing on after it loses the reply.
    const qsizetype end = request.indexOf('\n');
    for (qsizetype at = 0; at < request.size() && (end < 0 || at <= end); at += step) {
        client.write(request.mid(at, step));
        client.waitForBytesWritten(5000);
    }
    if (!expectReply) {
        client.abort();
        return QString();
    }
    QByteArray reply;
    while (client.state() == QLocalSocket::ConnectedState && client.waitForReadyRead(5000))
        reply += client.readAll();
    reply += client.readAll();
    return decodeLocalFileName(reply);
}

// An open the server accepted opens a readable file, and our client's command for that name
// opens it again the same way.
void checkAcceptedOpen(const QStringList &calls, bool replace, bool focus)
{
    FuzzSupport::require(!calls.isEmpty() && calls.constLast().startsWith(QLatin1String("open:")),
                         "an accepted open opens a log");
    const QString path = calls.constLast().mid(5);
    FuzzSupport::require(calls == FuzzCommandServer::openCalls(replace, focus, path),
                         "an accepted open closes, raises and opens as its command says");
    FuzzSupport::require(localFileStatus(path).isFile, "only a file is opened");
    QString reply;
    FuzzSupport::require(
        sendLocalCommand(instance->name(), LocalCommandServer::openCommand(replace, focus, path), &reply)
                == LocalCommandResult::Answered
            && reply == QLatin1String("OK\n"),
        "our client's command for an opened name is accepted");
    FuzzSupport::require(instance->takeCalls() == calls, "our client's command opens the same name");
}

void rawRequest(uint8_t choice, const QByteArray &input)
{
    // "{logs}" stands for the folder of the logs there are, whose name differs from run to run.
    QByteArray request = QByteArray(input).replace("{logs}", QFile::encodeName(logsFolder));
    if (choice & 4)
        request += '\n';
    const qsizetype end = request.indexOf('\n');
    // A request without its line feed waits for the rest, up to a size no path reaches.
    const bool whole = end >= 0 || request.size() >= 64 * 1024;
    const QString reply = exchange(request, (choice & 3) + 1, whole);
    const QStringList calls = instance->takeCalls();
    if (!whole) {
        FuzzSupport::require(calls.isEmpty(), "a request never ended is never carried out");
        return;
    }
    FuzzSupport::require(reply.endsWith(QLatin1String("END\n")), "every request gets a whole reply");
    const QString body = reply.chopped(4);
    if (end < 0)
        return; // cut off at the size limit: the command is what had arrived by then
    const QString command = decodeLocalFileName(request.left(end)).trimmed();
    if (command == QLatin1String("LIST_LOGS")) {
        FuzzSupport::require(body == openLogs().join(QLatin1Char('\n')) + QLatin1Char('\n'),
                             "the open logs are listed");
        FuzzSupport::require(calls.isEmpty(), "a listing changes nothing");
        return;
    }
    if (command == QLatin1String("LIST_LOG")) {
        FuzzSupport::require(body == openLogs().constFirst() + QLatin1Char('\n'), "the reference log is named");
        FuzzSupport::require(calls.isEmpty(), "a listing changes nothing");
        return;
    }
    if (command == QLatin1String("CLOSE_LOGS") || command == QLatin1String("FOCUS")) {
        FuzzSupport::require(body == QLatin1String("OK\n"), "a whole command is carried out");
        FuzzSupport::require(
            calls == QStringList{command == QLatin1String("FOCUS") ? QStringLiteral("focus") : QStringLiteral("close")},
            "a whole command does what it says");
        return;
    }
    for (const Prefix &prefix : kPrefixes) {
        if (!command.startsWith(QLatin1String(prefix.text)))
            continue;
        if (body == QLatin1String("OK\n")) {
            checkAcceptedOpen(calls, prefix.replace, prefix.focus);
        } else {
            FuzzSupport::require(body.startsWith(QLatin1String("ERROR: ")) && body.endsWith(QLatin1Char('\n')),
                                 "a refused open says why");
            FuzzSupport::require(calls.isEmpty(), "a refused open changes nothing");
        }
        return;
    }
    FuzzSupport::require(body == QLatin1String("ERROR: unknown command\n"), "anything else is an unknown command");
    FuzzSupport::require(calls.isEmpty(), "an unknown command changes nothing");
}

// A file of the given name, made by its own bytes; the command our client builds opens it.
void nameRequest(uint8_t choice, QByteArray name)
{
    name.replace('/', '_').replace('\0', '_');
    name.truncate(255);
    if (name.isEmpty() || name == "." || name == "..")
        name.prepend('n');
    const QByteArray folder = QFile::encodeName(FuzzSupport::freshFolder(QStringLiteral("names")));
    const QByteArray file = folder + '/' + name;
    const int fd = ::open(file.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    FuzzSupport::require(fd >= 0, "the scratch space takes the name");
    ::close(fd);
    const bool replace = choice & 1;
    const bool focus = choice & 2;
    const QString path = decodeLocalFileName(file);
    QString reply;
    FuzzSupport::require(
        sendLocalCommand(instance->name(), LocalCommandServer::openCommand(replace, focus, path), &reply)
            == LocalCommandResult::Answered,
        "the instance answers our client");
    FuzzSupport::require(reply == QLatin1String("OK\n"), "our client's command for an existing file is accepted");
    FuzzSupport::require(instance->takeCalls() == FuzzCommandServer::openCalls(replace, focus, path),
                         "the instance opens the very name our client sent");
    ::unlink(file.constData());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise();
    logsFolder = FuzzSupport::freshFolder(QStringLiteral("logs"));
    FuzzSupport::writeFile(logsFolder + QStringLiteral("/a.klo"), "a");
    FuzzSupport::writeFile(logsFolder + QStringLiteral("/b.klo"), "b");
    QDir(logsFolder).mkdir(QStringLiteral("folder.klo"));
    instance = std::make_unique<FuzzCommandServer::Instance>(openLogs());
    std::atexit([] { instance.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray input = FuzzSupport::bytes(data, size, 1);
    if (data[0] & 0x80)
        nameRequest(data[0], input);
    else
        rawRequest(data[0], input);
    return 0;
}
