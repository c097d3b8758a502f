#pragma once

#include <QByteArray>

#include <string>

// Serialised messages as byte arrays, and hex text as the wire bytes a parser is fed.
inline QByteArray bytes(const std::string &s)
{
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

inline std::string raw(const QByteArray &hex)
{
    const QByteArray b = QByteArray::fromHex(hex);
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}
