// Setup packs: the input is the first byte's choice of layer, then the bytes: a whole pack file as
// it stands (also taken apart by the container's buffer layer, which checks no tag), the plain
// content of a container we seal (header block and payload), or the payload of a pack we write
// with the pack's header. A pack that reads is applied to a Pellaris and a Tollbrae
// configuration; what it writes reads back and writes again as the same bytes.
#include "fuzzsupport.h"

#include "packcontainer.h"
#include "setuppack.h"

#include "messages_pellaris.pb.h"
#include "messages_tollbrae.pb.h"

#include <algorithm>
#include <vector>

namespace {

QString scratch(const char *name)
{
    return FuzzSupport::scratchRoot() + QLatin1Char('/') + QLatin1String(name);
}

// Without a tag check the buffer layer deciphers and decodes whatever claims a possible length.
void unpackUnchecked(const QByteArray &bytes)
{
    std::vector<std::uint8_t> packed(bytes.begin(), bytes.end());
    const auto length = std::uint32_t(packed.size());
    const std::int32_t plain = packedPlainLength(packed.data(), length);
    if (plain < 0)
        return;
    (void)verifyPackedTag(packed.data(), length);
    // As the byte-array layer calls it: room for the claimed length, which bounds the decoding.
    std::vector<std::uint8_t> out(std::max<std::size_t>(std::size_t(plain), 1));
    (void)unpackBuffer(packed.data(), length, out.data(), std::uint32_t(plain));
}

QByteArray serialized(const google::protobuf::MessageLite &message)
{
    return QByteArray::fromStdString(message.SerializeAsString());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise();
    QDir().mkpath(FuzzSupport::scratchRoot());
    // Fixed counter blocks, so that the same pack is the same file.
    setPackRandomSource([] { return std::uint32_t(0x5a000000); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes = FuzzSupport::bytes(data, size, 1);
    const QString input = scratch("input.kamtc");
    switch (data[0] % 3) {
    case 0:
        unpackUnchecked(bytes);
        FuzzSupport::writeFile(input, bytes);
        break;
    case 1:
        packFile(input, bytes);
        break;
    default:
        packWithHeader(input, QString::fromLatin1(setupPackHeader), bytes);
        break;
    }
    api::PellarisClientConfig pack;
    pack.mutable_userchannels()->add_channels()->set_name("kept");
    const QByteArray before = serialized(pack);
    QString error;
    if (!readSetupPack(input, &pack, &error)) {
        FuzzSupport::require(!error.isEmpty(), "a refused pack says why");
        FuzzSupport::require(serialized(pack) == before, "a refused pack leaves the caller's pack");
        return 0;
    }
    api::PellarisClientConfig pellaris;
    pellaris.mutable_userchannels()->add_channels()->set_name("own");
    api::TollbraeClientConfig tollbrae;
    for (const google::protobuf::Message *current :
         std::initializer_list<const google::protobuf::Message *>{&pellaris, &tollbrae}) {
        const auto applied = applySetupPack(current, &pack, &error);
        FuzzSupport::require(applied != nullptr, "a pack applies to either configuration");
        api::PellarisClientConfig rebuilt;
        FuzzSupport::require(buildSetupPack(applied.get(), &rebuilt, &error), "an applied configuration packs");
    }

    // Written, read and written again: the same bytes.
    if (!writeSetupPack(scratch("first.kamtc"), &pack, &error))
        return 0;
    api::PellarisClientConfig first;
    FuzzSupport::require(readSetupPack(scratch("first.kamtc"), &first, &error), "a written pack reads");
    FuzzSupport::require(writeSetupPack(scratch("second.kamtc"), &first, &error), "a read pack writes");
    FuzzSupport::require(FuzzSupport::readFile(scratch("first.kamtc"))
                             == FuzzSupport::readFile(scratch("second.kamtc")),
                         "a pack writes as it was read");
    return 0;
}
