/*
 * Builds protobuf CAN message groups for tests and turns groups back into text that can be
 * compared. signal() fills a signal config from a SignalSpec, message() gathers signals under one
 * CAN id and txGroup() gathers messages, while rxGroup() derives a receive group from a finished
 * transmit group. The summary() overload for a group calls the one for a signal to get its
 * indented lines. The functions are inline, so more than one source file can include the header,
 * and they keep no state.
 */
#pragma once

// CAN message groups written in a few lines: a signal is a SignalSpec with only its differences
// from the defaults, and the summaries show an imported group as one line per message and signal.

#include "messages.pb.h"

#include <QString>
#include <QStringList>

#include <initializer_list>

namespace DbcGroups {

// Designated initialisers must name members in declaration order, so moving a member breaks
// callers such as signal({.bitStart = 16, .length = 16, .bigEndian = true}).
struct SignalSpec
{
    quint32 channel = 0;
    int bitStart = 0;
    int length = 8;
    bool bigEndian = false;
    bool isSigned = false;
    double factor = 1;
    double offset = 0;
    api::DataType type = api::IntegerData;
    const char *name = "";
    const char *units = "";
    bool multiplexor = false;
    // A negative value means not multiplexed, because 0 is a real selector value: -1 leaves both
    // multiplexing fields unset, 0 is printed as m0.
    int multiplexedOn = -1;
};

inline api::SignalConfig signal(const SignalSpec &spec)
{
    api::SignalConfig config;
    config.set_channelid(spec.channel);
    config.set_bitstart(spec.bitStart);
    config.set_length(spec.length);
    config.set_endianness(spec.bigEndian ? api::BigEndian : api::LittleEndian);
    config.set_issigned(spec.isSigned);
    config.set_factor(spec.factor);
    config.set_offset(spec.offset);
    config.set_datatype(spec.type);
    config.set_dbcsignalname(spec.name);
    config.set_dbcunits(spec.units);
    config.set_multiplexor(spec.multiplexor);
    if (spec.multiplexedOn >= 0) {
        config.set_multiplexed(true);
        config.set_multiplexing(spec.multiplexedOn);
    }
    return config;
}

inline api::CanTxConfig message(int canId, const char *name, std::initializer_list<api::SignalConfig> configs,
                                int length = 8, bool extended = false)
{
    api::CanTxConfig config;
    config.set_canid(canId);
    config.set_name(name);
    config.set_length(length);
    config.set_extendedid(extended);
    config.set_triggertype(api::Periodic50Hz);
    for (const api::SignalConfig &s : configs) {
        *config.add_signalconfigs() = s;
        // One multiplexor signal marks the whole message; the OR keeps that mark when plain
        // signals follow it.
        config.set_hasmultiplexor(config.hasmultiplexor() || s.multiplexor());
    }
    return config;
}

inline api::CanTxMessageGroup txGroup(const char *name, std::initializer_list<api::CanTxConfig> configs,
                                      const char *note = "")
{
    api::CanTxMessageGroup group;
    group.set_name(name);
    group.set_note(note);
    for (const api::CanTxConfig &c : configs)
        *group.add_configs() = c;
    return group;
}

// The receive group the import makes of the same file: no length, trigger or extended mark.
inline api::CanRxMessageGroup rxGroup(const api::CanTxMessageGroup &tx)
{
    api::CanRxMessageGroup rx;
    rx.set_name(tx.name());
    rx.set_note(tx.note());
    for (const api::CanTxConfig &c : tx.configs()) {
        api::CanRxConfig *config = rx.add_configs();
        config->set_canid(c.canid());
        config->set_name(c.name());
        config->set_hasmultiplexor(c.hasmultiplexor());
        *config->mutable_signalconfigs() = c.signalconfigs();
    }
    return rx;
}

// "#<channel hex>" or "name[units]", "bitStart|length", "le" or "be" and the sign, "M"/"m<n>", and
// "i", "f32" or "f64".
inline QString summary(const api::SignalConfig &s)
{
    // A bound signal shows its channel in hex and hides its name, so channel 16779148 prints as
    // #100078c. Channel 0 counts as unbound.
    QString out = s.channelid() != 0 ? QStringLiteral("#") + QString::number(s.channelid(), 16)
                                     : QString::fromStdString(s.dbcsignalname());
    if (!s.dbcunits().empty())
        out += QStringLiteral("[%1]").arg(QString::fromStdString(s.dbcunits()));
    // Factor and offset are not printed, so two equal summaries say nothing about the scaling.
    out += QStringLiteral(" %1|%2 %3%4")
               .arg(s.bitstart())
               .arg(s.length())
               .arg(s.endianness() == api::BigEndian ? QStringLiteral("be") : QStringLiteral("le"))
               .arg(QChar(s.issigned() ? u'-' : u'+'));
    if (s.multiplexor())
        out += QStringLiteral(" M");
    if (s.multiplexed())
        out += QStringLiteral(" m%1").arg(s.multiplexing());
    // A type other than the two float types prints as i.
    out += s.datatype() == api::Float32Data ? QStringLiteral(" f32")
        : s.datatype() == api::Float64Data  ? QStringLiteral(" f64")
                                            : QStringLiteral(" i");
    return out;
}

inline QString summary(const api::CanTxMessageGroup &group)
{
    QStringList lines{QString::fromStdString(group.name())};
    for (const api::CanTxConfig &c : group.configs()) {
        // An extended id is followed by x and a message with a multiplexor ends in mux, as in
        // "Mixed 257x 6 mux".
        lines += QStringLiteral("%1 %2%3 %4%5")
                     .arg(QString::fromStdString(c.name()))
                     .arg(c.canid())
                     .arg(c.extendedid() ? QStringLiteral("x") : QString())
                     .arg(c.length())
                     .arg(c.hasmultiplexor() ? QStringLiteral(" mux") : QString());
        for (const api::SignalConfig &s : c.signalconfigs())
            lines += QStringLiteral("  ") + summary(s);
    }
    return lines.join(u'\n');
}

} // namespace DbcGroups
