#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

// The program's sealed envelope for data that leaves it (setup packs, clipboard data, the object
// store's files): the payload as one LZ4 block, enciphered with AES-128-CTR under a random counter
// block, closed by an HMAC-SHA-256 tag over everything before it. All integers little-endian:
//
//   0   4  magic 82251 (4B 41 01 00)
//   4   4  plain length
//   8  16  initial counter block
//  24   C  enciphered LZ4 block
//  24+C 32 tag
//
// The keys come from packkeys.h.

inline constexpr std::uint32_t packMagic = 82251;
inline constexpr std::uint32_t packHeadSize = 24;
inline constexpr std::uint32_t packTagSize = 32;
inline constexpr std::uint32_t packOverhead = packHeadSize + packTagSize;
inline constexpr std::uint32_t packMinimumSize = packOverhead + 1; // an LZ4 block is never empty
inline constexpr int packHeaderBlockSize = 1024;

// Neither side handles a payload above this: a claimed plain length beyond it is taken as hostile
// before anything is allocated for it.
inline constexpr std::uint32_t packMaxPlainLength = 512u * 1024 * 1024;

// Buffer layer: caller buffers, no allocation, no tag check in unpackBuffer.
std::int32_t packedBound(const std::uint8_t *data, std::uint32_t plainLength);
std::int32_t packBuffer(const std::uint8_t *data, std::uint32_t plainLength, std::uint8_t *out, std::uint32_t capacity);
// -1 unless the buffer is longer than the overhead, the magic matches and the claimed length is
// possible: below 2^31, within packMaxPlainLength and within LZ4's largest ratio for the block's size.
std::int32_t packedPlainLength(const std::uint8_t *packed, std::uint32_t packedLength);
bool verifyPackedTag(const std::uint8_t *packed, std::uint32_t packedLength);
// Deciphers the block in place inside `packed`, then decodes it into `out`.
std::int32_t unpackBuffer(std::uint8_t *packed, std::uint32_t packedLength, std::uint8_t *out, std::uint32_t capacity);

// Byte-array and file layer: checks the tag before deciphering anything, and logs what failed.
struct UnpackedFile
{
    bool ok = false;
    QByteArray payload;
};

struct HeaderedFile
{
    QByteArray payload;
    QString header;
    bool ok = false;
};

QByteArray packBytes(const QByteArray &plain);
// Deciphers `packed` in place once its tag holds: afterwards it is no longer a valid container.
QByteArray unpackBytes(QByteArray &packed);
// Replaces the file whole; the old content stays until the new one is completely written. On
// failure `error`, when given, says why in words for the user.
bool packFile(const QString &path, const QByteArray &plain, QString *error = nullptr);
UnpackedFile unpackFile(const QString &path);
bool packWithHeader(const QString &path, const QString &header, const QByteArray &payload, QString *error = nullptr);
HeaderedFile readHeaderedFile(const QString &path);

// Where the counter blocks' bytes come from: each byte is the top 8 bits of one value. An empty
// function restores the kernel's random generator. Tests set a fixed source to get fixed containers.
void setPackRandomSource(std::function<std::uint32_t()> source);
