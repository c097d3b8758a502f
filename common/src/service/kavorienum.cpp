#include "kavorienum.h"

QDebug operator<<(QDebug debug, KavoriEnum value)
{
    // The saver restores the caller's spacing, including the space that follows an item.
    QDebugStateSaver saver(debug);
    debug.nospace() << "KavoriEnum(id=" << value.id() << ", user=" << (value.isUser() ? "true" : "false") << ")";
    return debug;
}
