/*
 * Carries the maths, user channels and table channels of a client configuration into a pack,
 * through a file and into another configuration. Building or reading fills a pack; applying or
 * writing takes one. copyParts serves both directions, since the Pellaris and Tollbrae messages
 * share those accessor names. No state is kept between calls. Building, applying, writing and
 * reading report failure by their return value and put the reason in the caller's error string.
 */
#include "setuppack.h"

#include "localfilepaths.h"
#include "messages_pellaris.pb.h"
#include "messages_tollbrae.pb.h"
#include "packcontainer.h"

#include <QObject>

#include <string>

namespace {

// A null error means the caller wants no reason. Success leaves the string untouched, so callers
// must go by the return value.
void fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Each part is replaced whole and ends up present, empty when the source lacks it.
template<typename Target, typename Source>
void copyParts(Target *target, const Source &source)
{
    target->mutable_math()->CopyFrom(source.math());
    target->mutable_userchannels()->CopyFrom(source.userchannels());
    target->mutable_tablechannels()->CopyFrom(source.tablechannels());
}

} // namespace

bool buildSetupPack(const google::protobuf::Message *current, api::PellarisClientConfig *pack, QString *error)
{
    if (!pack) {
        fail(error, QObject::tr("Invalid pack"));
        return false;
    }
    // A null current fails both casts and so ends at the unsupported message below.
    if (const auto *pellaris = dynamic_cast<const api::PellarisClientConfig *>(current)) {
        pack->CopyFrom(*pellaris);
        return true;
    }
    if (const auto *tollbrae = dynamic_cast<const api::TollbraeClientConfig *>(current)) {
        // copyParts touches three fields only; without Clear, whatever else the pack held would
        // stay in it.
        pack->Clear();
        copyParts(pack, *tollbrae);
        return true;
    }
    fail(error, QObject::tr("Unsupported client configuration"));
    return false;
}

std::shared_ptr<google::protobuf::Message> applySetupPack(const google::protobuf::Message *current,
                                                          const api::PellarisClientConfig *pack, QString *error)
{
    if (!pack) {
        fail(error, QObject::tr("Invalid pack"));
        return {};
    }
    if (const auto *pellaris = dynamic_cast<const api::PellarisClientConfig *>(current)) {
        // Works on a copy, so the fields outside the three parts come from current, which itself
        // stays unchanged.
        auto applied = std::make_shared<api::PellarisClientConfig>(*pellaris);
        copyParts(applied.get(), *pack);
        return applied;
    }
    if (const auto *tollbrae = dynamic_cast<const api::TollbraeClientConfig *>(current)) {
        auto applied = std::make_shared<api::TollbraeClientConfig>(*tollbrae);
        copyParts(applied.get(), *pack);
        return applied;
    }
    fail(error, QObject::tr("Unsupported client configuration"));
    return {};
}

bool writeSetupPack(const QString &path, const google::protobuf::MessageLite *pack, QString *error)
{
    if (!pack) {
        fail(error, QObject::tr("Invalid pack"));
        return false;
    }
    std::string serialized;
    // Protobuf checks required fields on serializing only in its own debug builds; unchecked, a
    // message missing one is written and no reader can ever parse the pack.
    if (!pack->IsInitialized() || !pack->SerializeToString(&serialized)) {
        fail(error, QObject::tr("Failed to serialize setup pack"));
        return false;
    }
    if (!packWithHeader(path, QString::fromLatin1(setupPackHeader), QByteArray::fromStdString(serialized))) {
        fail(error, QObject::tr("Failed to write %1").arg(path));
        return false;
    }
    return true;
}

bool readSetupPack(const QString &path, google::protobuf::MessageLite *pack, QString *error)
{
    if (!pack) {
        fail(error, QObject::tr("Invalid pack"));
        return false;
    }
    const HeaderedFile file = readHeaderedFile(path);
    if (!file.ok) {
        fail(error, QObject::tr("Failed to read %1").arg(path));
        return false;
    }
    // The header is compared whole, so "kamtc 2" is refused before its payload is parsed.
    if (file.header != QLatin1String(setupPackHeader)) {
        fail(error, QObject::tr("Not a setup pack file (.kamtc)"));
        return false;
    }
    // Parsed aside, so a payload that breaks off half-way leaves the caller's pack as it was.
    const std::unique_ptr<google::protobuf::MessageLite> parsed(pack->New());
    if (!parsed->ParseFromArray(file.payload.constData(), int(file.payload.size()))) {
        fail(error, QObject::tr("Corrupt setup pack"));
        return false;
    }
    // MessageLite has no CopyFrom, and merging appends repeated fields, so the old content has to
    // go first. The type check holds because New() made parsed from pack itself.
    pack->Clear();
    pack->CheckTypeAndMergeFrom(*parsed);
    return true;
}

QString toLocalFilePath(const QString &text)
{
    return localPathFromUrlString(text);
}

QStringList toLocalFilePaths(const QVariant &paths)
{
    return localFilesFromVariant(paths);
}
