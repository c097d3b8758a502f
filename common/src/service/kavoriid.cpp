/*
 * Turns identities into a list of raw words and into readable debug text.
 */
#include "kavoriid.h"

QList<KavoriId::Raw> KavoriId::toRawList(const QList<KavoriId> &ids)
{
    QList<Raw> raws;
    raws.reserve(ids.size());
    for (KavoriId id : ids)
        raws.append(id.raw());
    return raws;
}

QDebug operator<<(QDebug debug, KavoriId id)
{
    QDebugStateSaver saver(debug);
    // idNone, 0x21000002, prints as (baseID=2, index=0, user=false, version=1); the event and
    // string flags are not shown.
    debug.nospace() << "(baseID=" << int(id.baseId()) << ", index=" << int(id.index())
                    << ", user=" << (id.isUser() ? "true" : "false") << ", version=" << id.version() << ")";
    return debug;
}
