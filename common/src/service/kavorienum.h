#pragma once

#include <QDebug>
#include <QMetaType>
#include <QObject>

#include <cstdint>

// An enumeration identity in one 32-bit word: identifier in bits 0-19, user-defined flag in
// bit 20, the rest zero; 0 is no enumeration. Compared and ordered by the whole word.
class KavoriEnum
{
    Q_GADGET
    Q_PROPERTY(uint raw READ raw CONSTANT)

public:
    static constexpr uint32_t IdMask = 0xFFFFFu;
    static constexpr uint32_t UserBit = 1u << 20;

    constexpr KavoriEnum() = default;
    constexpr explicit KavoriEnum(uint32_t raw) : m_raw(raw) { }
    static constexpr KavoriEnum make(uint32_t id, bool user)
    {
        return KavoriEnum((id & IdMask) | (user ? UserBit : 0));
    }

    constexpr uint raw() const { return m_raw; }
    constexpr uint32_t id() const { return m_raw & IdMask; }
    constexpr bool isUser() const { return (m_raw & UserBit) != 0; }
    constexpr bool isValid() const { return m_raw != 0; }

    friend constexpr bool operator==(KavoriEnum a, KavoriEnum b) { return a.m_raw == b.m_raw; }
    friend constexpr bool operator!=(KavoriEnum a, KavoriEnum b) { return a.m_raw != b.m_raw; }
    friend constexpr bool operator<(KavoriEnum a, KavoriEnum b) { return a.m_raw < b.m_raw; }

private:
    uint32_t m_raw = 0;
};

Q_DECLARE_TYPEINFO(KavoriEnum, Q_PRIMITIVE_TYPE);
Q_DECLARE_METATYPE(KavoriEnum)

QDebug operator<<(QDebug debug, KavoriEnum value);
