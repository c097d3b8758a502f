#pragma once

// Small log2 files for tests, including the malformed ones that log22::Writer never makes, and
// the log integrity key that tests sign with (only tests know it; the program reads its key from
// the settings).

#include "log22format.h"
#include "log22hooks.h"
#include "log2authcorvale.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QtEndian>

#include <lz4.h>
#include <lz4hc.h>

#include <cstring>
#include <optional>

inline QByteArray log2TestKey()
{
    return QByteArray::fromHex("5e1f0c7a93d2b84f16e07a3c9b5d2f8104c6e9a7b3d5f7192a4c6e8b0d2f4a6c");
}

// The real hooks under the test key, as the program entry installs them under the configured one.
inline void installLog2TestAuth()
{
    setLogIntegrityKey(log2TestKey());
    log22::setHmacHooks(signLogDataHmac, verifyLogDataHmac);
}

inline void removeLog2Auth()
{
    log22::setHmacHooks(nullptr, nullptr);
    clearLogIntegrityKey();
}

// One frame's bytes; claimedCount, when given, is written in place of the true sample count.
inline QByteArray log2Frame(uint32_t time, const QList<QPair<uint32_t, double>> &samples,
                            std::optional<uint16_t> claimedCount = std::nullopt)
{
    QByteArray bytes(7, '\0');
    bytes[0] = char(log22::frameMarker);
    qToLittleEndian<uint32_t>(time, bytes.data() + 1);
    qToLittleEndian<uint16_t>(claimedCount.value_or(uint16_t(samples.size())), bytes.data() + 5);
    for (const auto &sample : samples) {
        char id[4];
        qToLittleEndian<uint32_t>(sample.first, id);
        bytes.append(id, 4);
    }
    for (const auto &sample : samples) {
        uint64_t bits = 0;
        std::memcpy(&bits, &sample.second, sizeof bits);
        char value[8];
        qToLittleEndian<uint64_t>(bits, value);
        bytes.append(value, 8);
    }
    return bytes;
}

struct Log2FileSpec
{
    uint8_t version = log22::taggedVersion;
    uint32_t productTag = log22::corvaleProductTag;
    QByteArray plain{};
    std::optional<uint32_t> statedPlainSize = std::nullopt; // written in the header instead of plain.size()
    std::optional<QByteArray> signedPlain = std::nullopt; // what the tag covers instead of plain
    int lz4Level = 9; // 0: the fast compressor
};

// Header, tag (signed under the test key, whatever hooks are installed) and LZ4 block.
inline QByteArray log2File(const Log2FileSpec &spec)
{
    QByteArray file(reinterpret_cast<const char *>(log22::magic), 4);
    file.append(char(spec.version));
    const uint32_t plainSize = spec.statedPlainSize.value_or(uint32_t(spec.plain.size()));
    char word[4];
    if (spec.version == log22::taggedVersion) {
        qToLittleEndian<uint32_t>(spec.productTag, word);
        file.append(word, 4);
    }
    qToLittleEndian<uint32_t>(plainSize, word);
    file.append(word, 4);
    if (spec.version == log22::taggedVersion) {
        const QByteArray covered = spec.signedPlain.value_or(spec.plain);
        const bool hadKey = logIntegrityKeyConfigured();
        if (!hadKey)
            setLogIntegrityKey(log2TestKey());
        uint8_t tag[32];
        signLogDataHmac(spec.productTag, reinterpret_cast<const uint8_t *>(covered.constData()),
                        uint32_t(covered.size()), tag);
        if (!hadKey)
            clearLogIntegrityKey();
        file.append(reinterpret_cast<const char *>(tag), 32);
    }
    if (!spec.plain.isEmpty()) {
        QByteArray block(LZ4_compressBound(int(spec.plain.size())), '\0');
        const int n = spec.lz4Level > 0
            ? LZ4_compress_HC(spec.plain.constData(), block.data(), int(spec.plain.size()), int(block.size()),
                              spec.lz4Level)
            : LZ4_compress_default(spec.plain.constData(), block.data(), int(spec.plain.size()), int(block.size()));
        file.append(block.left(n));
    }
    return file;
}

inline std::vector<uint8_t> toVector(const QByteArray &bytes)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

inline QByteArray toByteArray(const std::vector<uint8_t> &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}
