// Configuration message files and the clipboard: the input is the first byte's choice of where it
// goes and how, then the bytes. A message file is loaded as it stands (the whole container) or as
// the payload of a container we seal with the type's header; whatever loads is saved, and that
// file, loaded into a fresh configuration and saved again, gives the same message. Pasted, the
// bytes are the clipboard's list or single form, sealed or as they stand.
#include "fuzzsupport.h"

#include "configmodelfixture.h"
#include "configurationcommand.h"
#include "packcontainer.h"

#include <QClipboard>
#include <QDataStream>
#include <QMimeData>

#include <iterator>

namespace {

using Cmd = ConfigurationCommand::Cmd;
constexpr auto kClient = ConfigurationPresenter::Client;

// Where a file loads, and which existing element of that type gives its header on saving.
struct Place
{
    const char *load;
    const char *sample;
};

constexpr Place kPlaces[] = {
    {"", ""},
    {"userChannels", "userChannels"},
    {"userChannels.channels", "userChannels.channels[0]"},
    {"userChannels.channels[1]", "userChannels.channels[1]"},
    {"userChannels.events", "userChannels.events[0]"},
    {"tableChannels.tableChannels", "tableChannels.tableChannels[0]"},
    {"tableChannels.tableChannels[2]", "tableChannels.tableChannels[2]"},
    {"tableChannels.tableChannels[0].table", "tableChannels.tableChannels[0].table"},
};

QString scratch(const char *name)
{
    return FuzzSupport::scratchRoot() + QLatin1Char('/') + QLatin1String(name);
}

HeaderedFile saved(ConfigurationPresenter &presenter, const QString &path, const char *file)
{
    QFile::remove(scratch(file));
    presenter.modify(Cmd::FileSave, path, scratch(file), kClient);
    return readHeaderedFile(scratch(file));
}

// The path of what a load into `place` changed: appended elements are last in their field.
QString loadedPath(ConfigurationPresenter &presenter, const Place &place)
{
    const QString load = QLatin1String(place.load);
    if (load == QLatin1String(place.sample))
        return load;
    return load + QStringLiteral("[%1]").arg(presenter.size(load, kClient) - 1);
}

void loadFile(const Place &place, bool sealed, const QByteArray &bytes)
{
    const auto presenter = configfixture::presenter();
    const QString input = scratch("input.kmsg");
    if (sealed) {
        const HeaderedFile sample = saved(*presenter, QLatin1String(place.sample), "sample.kmsg");
        FuzzSupport::require(sample.ok, "the fixture's element saves");
        packWithHeader(input, sample.header, bytes);
    } else {
        FuzzSupport::writeFile(input, bytes);
    }
    const int before = QString::fromLatin1(place.load) == QLatin1String(place.sample)
        ? 0
        : presenter->size(QLatin1String(place.load), kClient);
    presenter->modify(Cmd::FileLoad, QLatin1String(place.load), input, kClient);
    if (QString::fromLatin1(place.load) != QLatin1String(place.sample)
        && presenter->size(QLatin1String(place.load), kClient) == before)
        return;
    const QString path = loadedPath(*presenter, place);
    const HeaderedFile first = saved(*presenter, path, "first.kmsg");
    FuzzSupport::require(first.ok, "a loaded message saves");

    const auto again = configfixture::presenter();
    again->modify(Cmd::FileLoad, QLatin1String(place.load), scratch("first.kmsg"), kClient);
    const HeaderedFile second = saved(*again, loadedPath(*again, place), "second.kmsg");
    FuzzSupport::require(second.ok && second.header == first.header && second.payload == first.payload,
                         "a saved message file loads and saves as the same message");
}

void paste(const Place &place, bool list, bool sealed, const QByteArray &bytes)
{
    const auto presenter = configfixture::presenter();
    QClipboard *board = QGuiApplication::clipboard();
    // Copying the place's element names the clipboard's formats for its type.
    presenter->modify(Cmd::Copy, QLatin1String(place.sample), {}, kClient);
    const QMimeData *copied = board->mimeData();
    if (!copied)
        return;
    auto *mime = new QMimeData;
    for (const QString &format : copied->formats())
        if (format.endsWith(QLatin1String("[]")) == list)
            mime->setData(format, sealed ? packBytes(bytes) : bytes);
    board->setMimeData(mime);
    presenter->modify(Cmd::Paste, QLatin1String(place.load), {}, kClient);
    (void)presenter->read(QLatin1String(place.load), kClient);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise(true);
    QDir().mkpath(FuzzSupport::scratchRoot());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t choice = data[0];
    const QByteArray bytes = FuzzSupport::bytes(data, size, 1);
    const Place &place = kPlaces[(choice >> 3) % std::size(kPlaces)];
    const bool sealed = choice & 1;
    if (choice & 2)
        paste(place, choice & 4, sealed, bytes);
    else
        loadFile(place, sealed, bytes);
    return 0;
}
