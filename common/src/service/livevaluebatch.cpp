/*
 * Registers one list type with Qt's meta-type system under two names.
 */
#include "livevaluebatch.h"

#include <QMetaType>

void registerLiveValueBatchType()
{
    qRegisterMetaType<LiveValueBatch>();
    qRegisterMetaType<LiveValueBatch>("QVector<QPair<KavoriId,QVariant>>");
}
