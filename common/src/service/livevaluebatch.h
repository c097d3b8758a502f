#pragma once

#include "kavoriid.h"

#include <QList>
#include <QVariant>

#include <utility>

// The channel/value pairs a live-value source delivers at one moment, in the source's order.
using LiveValueBatch = QList<std::pair<KavoriId, QVariant>>;

// Makes the batch type known to queued connections, also under the older name that connections
// made by signature strings use. Safe to call any number of times.
void registerLiveValueBatchType();
