#pragma once

#include <QDebug>
#include <QHashFunctions>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSet>

#include <cstdint>

// A channel or event identity in one 32-bit word: base identifier in bits 0-15, instance index in
// bits 16-23, version in bit 24, user flag in bit 28, event flag in bit 29, string flag in bit 30.
// Every bit takes part in equality, ordering and hashing, decoded or not.
class KavoriId
{
    Q_GADGET
    Q_PROPERTY(KavoriId::Raw raw READ raw CONSTANT)

public:
    using Raw = uint32_t;

    constexpr KavoriId() = default;
    constexpr KavoriId(Raw raw) : m_raw(raw) { }

    constexpr Raw raw() const { return m_raw; }
    constexpr uint16_t baseId() const { return static_cast<uint16_t>(m_raw & 0xFFFFu); }
    constexpr uint8_t index() const { return static_cast<uint8_t>((m_raw >> 16) & 0xFFu); }
    constexpr int version() const { return static_cast<int>((m_raw >> 24) & 1u); }
    constexpr bool isUser() const { return (m_raw >> 28) & 1u; }
    constexpr bool isEvent() const { return (m_raw >> 29) & 1u; }
    constexpr bool isString() const { return (m_raw >> 30) & 1u; }

    static QList<Raw> toRawList(const QList<KavoriId> &ids);

    friend constexpr bool operator==(KavoriId a, KavoriId b) { return a.m_raw == b.m_raw; }
    friend constexpr bool operator!=(KavoriId a, KavoriId b) { return a.m_raw != b.m_raw; }
    friend constexpr bool operator<(KavoriId a, KavoriId b) { return a.m_raw < b.m_raw; }

private:
    Raw m_raw = 0;
};

// The reserved identity that means "no channel"; a field holding it writes nothing.
inline constexpr KavoriId::Raw idNone = 553648130;

Q_DECLARE_TYPEINFO(KavoriId, Q_PRIMITIVE_TYPE);
Q_DECLARE_METATYPE(KavoriId)

// The same hash an unsigned int key of the raw word gets.
inline size_t qHash(KavoriId id, size_t seed = 0) noexcept
{
    return qHash(static_cast<uint>(id.raw()), seed);
}

QDebug operator<<(QDebug debug, KavoriId id);
