/*
 * Seals byte arrays and files into tagged, enciphered, compressed containers and opens them again.
 * Packing writes the head, compresses behind it, enciphers the block in place and tags the result;
 * opening runs the other way, with the tag first. The buffer functions do this work on raw memory,
 * packOrLog and unpackOrLog add allocation and logging, and the file functions add reading and
 * whole-file replacement. unpackBuffer relies on its caller to have run verifyPackedTag. The
 * process-wide state used here is the replaceable random source and the keys in force.
 */
#include "packcontainer.h"

#include "aes.h"
#include "hmac.h"
#include "packkeys.h"
#include "replacefile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QtEndian>

#include <lz4.h>

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {

// The counter block follows the 4-byte magic and the 4-byte length; its 16 bytes end at 24, which
// is packHeadSize.
constexpr std::uint32_t counterOffset = 8;
constexpr std::uint32_t lz4LargestRatio = 255; // one byte of an LZ4 block never yields more than 255

// A function-local static is built on first use, so the order in which static objects are
// initialised does not matter. Access takes no lock: replace the source only while no other thread
// packs.
std::function<std::uint32_t()> &randomSource()
{
    static std::function<std::uint32_t()> source;
    return source;
}

bool fillCounterBlock(std::uint8_t *counter)
{
    const std::function<std::uint32_t()> &source = randomSource();
    if (source) {
        // Sixteen values are drawn for one container; a value of 0xAB123456 contributes the byte
        // 0xAB.
        for (std::uint32_t i = 0; i < aesBlockSize; ++i)
            counter[i] = std::uint8_t(source() >> 24);
        return true;
    }
    // The kernel's generator, asked directly: a random device costs hundreds of microseconds to
    // open and read. A predictable counter block would be worse than no container, so a failure
    // refuses the write.
    std::size_t filled = 0;
    while (filled < aesBlockSize) {
        // The call may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // resumes at the first byte still missing.
        const ssize_t got = getrandom(counter + filled, aesBlockSize - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            qInfo() << "Pack container: no random source:" << std::strerror(errno);
            return false;
        }
        filled += std::size_t(got);
    }
    return true;
}

bool usableKeys(const PackKeys &keys)
{
    if (keys.isUsable())
        return true;
    qInfo() << "Pack container keys are not configured: set" << packCipherKeySetting << "and" << packTagKeySetting;
    return false;
}

// The int casts hold because both callers bound the length: packing through packMaxPlainLength,
// verifying through its INT_MAX check. The tag is the full 32-byte MAC.
void computeTag(const PackKeys &keys, const std::uint8_t *data, std::uint32_t length, std::uint8_t *tag)
{
    hmacSha256(reinterpret_cast<const unsigned char *>(keys.tagKey.constData()), int(keys.tagKey.size()), data,
               int(length), tag, int(packTagSize));
}

// Counter mode xors a key stream over the data, so the same call enciphers and deciphers. The key
// goes in as a bare pointer without a length, so usableKeys must have held before.
void cipherInPlace(const PackKeys &keys, const std::uint8_t *counter, std::uint8_t *data, std::uint32_t length)
{
    AesContext ctx;
    aesInitWithIv(ctx, reinterpret_cast<const std::uint8_t *>(keys.cipherKey.constData()), counter);
    aesCtrXcrypt(ctx, data, length);
}

// LZ4 takes capacities as int. A capacity of 3000000000 would turn negative in a plain cast; here
// it becomes 2147483647.
int clampToInt(std::uint32_t value)
{
    return int(std::min<std::uint32_t>(value, INT_MAX));
}

const std::uint8_t *bytesOf(const QByteArray &array)
{
    return reinterpret_cast<const std::uint8_t *>(array.constData());
}

// The non-const data() detaches a shared array first, so deciphering in place does not alter other
// QByteArray copies of the same bytes.
std::uint8_t *bytesOf(QByteArray &array)
{
    return reinterpret_cast<std::uint8_t *>(array.data());
}

// An empty result means failure and cannot be mistaken for a container, which has at least 57
// bytes.
QByteArray packOrLog(const QByteArray &plain, const char *failure)
{
    if (plain.size() <= qsizetype(packMaxPlainLength)) {
        // Sized for incompressible input and cut afterwards: 1000 plain bytes reserve 1019 for the
        // block and 56 for head and tag, 1075 in all.
        QByteArray packed(packedBound(bytesOf(plain), std::uint32_t(plain.size())), Qt::Uninitialized);
        const std::int32_t size = packBuffer(bytesOf(plain), std::uint32_t(plain.size()), bytesOf(packed),
                                             std::uint32_t(packed.size()));
        if (size > 0) {
            packed.truncate(size);
            return packed;
        }
    }
    qInfo().noquote() << failure;
    return {};
}

// The tag is checked before anything is deciphered, and the claimed length before it is allocated.
UnpackedFile unpackOrLog(QByteArray &packed, const char *tampered, const char *failure)
{
    // The size is bounded before it is narrowed: an array of 2^32 + 100 bytes would otherwise pass
    // as one of 100.
    if (packed.size() < qsizetype(packMinimumSize) || packed.size() > INT_MAX
        || !verifyPackedTag(bytesOf(packed), std::uint32_t(packed.size()))) {
        qInfo().noquote() << tampered;
        return {};
    }
    const std::uint32_t packedLength = std::uint32_t(packed.size());
    const std::int32_t plainLength = packedPlainLength(bytesOf(packed), packedLength);
    // Starting from plainLength lets a refused length (-1) reach the same failure branch as a
    // failed decode.
    std::int32_t result = plainLength;
    QByteArray plain;
    if (plainLength >= 0) {
        plain = QByteArray(plainLength, Qt::Uninitialized);
        result = unpackBuffer(bytesOf(packed), packedLength, bytesOf(plain), std::uint32_t(plainLength));
    }
    // An empty payload is a payload (a message of default values serialises to no bytes); a block
    // that decodes to nothing when the tagged length promised more is not.
    if (result < 0 || (result == 0 && plainLength != 0)) {
        qInfo().noquote() << failure << result;
        return {};
    }
    plain.truncate(result);
    return {true, plain};
}

} // namespace

// The data pointer is ignored, so unpackFile can pass null. For a length beyond LZ4's limit the
// result is the bare overhead, a capacity that packBuffer refuses.
std::int32_t packedBound(const std::uint8_t *, std::uint32_t plainLength)
{
    const int compressBound = plainLength > LZ4_MAX_INPUT_SIZE ? 0 : LZ4_compressBound(int(plainLength));
    return compressBound + std::int32_t(packOverhead);
}

std::int32_t packBuffer(const std::uint8_t *data, std::uint32_t plainLength, std::uint8_t *out, std::uint32_t capacity)
{
    if (capacity <= packOverhead || plainLength > packMaxPlainLength)
        return -1;
    // One copy of the pair serves both cipher and tag, so keys installed meanwhile cannot mix two
    // pairs in one container.
    const PackKeys keys = currentPackKeys();
    if (!usableKeys(keys))
        return -1;

    qToLittleEndian<quint32>(packMagic, out);
    qToLittleEndian<quint32>(plainLength, out + 4);
    std::uint8_t *counter = out + counterOffset;
    if (!fillCounterBlock(counter))
        return -1;

    std::uint8_t *block = out + packHeadSize;
    // The block is compressed straight into its final place. Holding back the whole overhead
    // leaves room for the tag behind it. Empty input still gives a one-byte block, so 0 means
    // failure.
    const int compressed = LZ4_compress_default(reinterpret_cast<const char *>(data), reinterpret_cast<char *>(block),
                                                int(plainLength), clampToInt(capacity - packOverhead));
    if (compressed <= 0)
        return -1;
    // The tag comes last because it covers the head and the enciphered bytes, which lets a reader
    // check it before deciphering.
    cipherInPlace(keys, counter, block, std::uint32_t(compressed));
    computeTag(keys, out, packHeadSize + std::uint32_t(compressed), block + compressed);
    return compressed + std::int32_t(packOverhead);
}

std::int32_t packedPlainLength(const std::uint8_t *packed, std::uint32_t packedLength)
{
    if (packedLength <= packOverhead || qFromLittleEndian<quint32>(packed) != packMagic)
        return -1;
    const quint64 claimed = qFromLittleEndian<quint32>(packed + 4);
    // Computed in 64 bits, since a block of 20000000 bytes times 255 exceeds 32 bits. A 10-byte
    // block can claim at most 2550 plain bytes.
    const quint64 largestPossible = quint64(packedLength - packOverhead) * lz4LargestRatio;
    if (claimed > INT_MAX || claimed > packMaxPlainLength || claimed > largestPossible)
        return -1;
    return std::int32_t(claimed);
}

// Unusable keys also give false, so callers cannot tell them from a wrong tag except by the log.
bool verifyPackedTag(const std::uint8_t *packed, std::uint32_t packedLength)
{
    if (packedLength < packTagSize || packedLength > INT_MAX)
        return false;
    const PackKeys keys = currentPackKeys();
    if (!usableKeys(keys))
        return false;
    // In a 100-byte container the tag covers bytes 0 to 67 and is stored in bytes 68 to 99.
    const std::uint32_t taggedLength = packedLength - packTagSize;
    std::uint8_t expected[packTagSize];
    computeTag(keys, packed, taggedLength, expected);
    // Constant time, so the comparison's duration tells nothing about how much of a forged tag matched.
    std::uint8_t difference = 0;
    for (std::uint32_t i = 0; i < packTagSize; ++i)
        difference |= std::uint8_t(expected[i] ^ packed[taggedLength + i]);
    return difference == 0;
}

std::int32_t unpackBuffer(std::uint8_t *packed, std::uint32_t packedLength, std::uint8_t *out, std::uint32_t capacity)
{
    if (packedLength < packMinimumSize || packedLength > INT_MAX || qFromLittleEndian<quint32>(packed) != packMagic)
        return -1;
    const PackKeys keys = currentPackKeys();
    if (!usableKeys(keys))
        return -1;
    std::uint8_t *block = packed + packHeadSize;
    const std::uint32_t blockLength = packedLength - packOverhead;
    // This overwrites the block, so a second call on the same buffer would encipher it again
    // instead of opening it.
    cipherInPlace(keys, packed + counterOffset, block, blockLength);
    // A malformed block or one that needs more than the capacity gives a negative result, not
    // necessarily -1.
    return LZ4_decompress_safe(reinterpret_cast<const char *>(block), reinterpret_cast<char *>(out), int(blockLength),
                               clampToInt(capacity));
}

QByteArray packBytes(const QByteArray &plain)
{
    return packOrLog(plain, "Failed to package as string");
}

// Only the payload is returned, so a failure and a validly sealed empty payload look the same
// here.
QByteArray unpackBytes(QByteArray &packed)
{
    return unpackOrLog(packed, "Attemping to open a tampered with string", "Failed to unpack string").payload;
}

bool packFile(const QString &path, const QByteArray &plain, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QByteArray packed = packOrLog(plain, "Failed to package config");
    if (packed.isEmpty())
        return fail(QCoreApplication::translate("PackContainer", "the content could not be packed"));
    QString reason;
    // The right side runs only when the replacement failed, by which time reason has been passed
    // through the call.
    return replaceFileWhole(path, packed, &reason) || fail(reason);
}

UnpackedFile unpackFile(const QString &path)
{
    // A file that cannot be opened gives a result with ok false and, unlike a rejected one, no log
    // line.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const char *tampered = "Attemping to open a tampered with file";
    // Larger than any container we would write: not read into memory at all.
    if (file.size() > packedBound(nullptr, packMaxPlainLength)) {
        qInfo().noquote() << tampered;
        return {};
    }
    QByteArray packed = file.readAll();
    return unpackOrLog(packed, tampered, "Failed to unpack file");
}

bool packWithHeader(const QString &path, const QString &header, const QByteArray &payload, QString *error)
{
    const QByteArray headerBytes = header.toLatin1();
    // A header of exactly 1024 bytes is accepted and fills the block without a closing zero;
    // readHeaderedFile copes with that.
    if (headerBytes.size() > packHeaderBlockSize) {
        qInfo().noquote() << "Header too big";
        if (error)
            *error = QCoreApplication::translate("PackContainer", "the file's header is too long");
        return false;
    }
    QByteArray headered(packHeaderBlockSize, '\0');
    // Overwrites as many zeros as the header has bytes, so the block stays 1024 long: "abc" leaves
    // 1021 zeros and the payload still starts at offset 1024.
    headered.replace(0, headerBytes.size(), headerBytes);
    headered.append(payload);
    return packFile(path, headered, error);
}

HeaderedFile readHeaderedFile(const QString &path)
{
    const UnpackedFile unpacked = unpackFile(path);
    if (!unpacked.ok)
        return {};
    const QByteArray headerBlock = unpacked.payload.left(packHeaderBlockSize);
    // The header ends at the first zero byte, so one with a zero inside comes back shortened. A
    // payload under 1024 bytes yields an empty remainder, still with ok true.
    const qsizetype end = headerBlock.indexOf('\0');
    return {unpacked.payload.mid(packHeaderBlockSize),
            QString::fromLatin1(end < 0 ? headerBlock : headerBlock.left(end)), true};
}

void setPackRandomSource(std::function<std::uint32_t()> source)
{
    randomSource() = std::move(source);
}
