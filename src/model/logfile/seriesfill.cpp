#include "seriesfill.h"

#include "logseriesstore.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <memory>

namespace seriesfill {

QList<double> uninitialisedDoubles(qsizetype n)
{
    if (n <= 0)
        return {};
    QArrayDataPointer<double> d(QTypedArrayData<double>::allocate(n), n);
    Q_CHECK_PTR(d.data());
    return QList<double>(std::move(d));
}

void moveSeriesInto(Series &built, LogSeriesStore &store)
{
    std::vector<SharedTimes> shared(built.times.size());
    for (size_t i = 0; i < shared.size(); ++i)
        shared[i] = std::make_shared<QList<double>>(std::move(built.times[i]));
    shareEqualTimes(shared);
#ifdef __GLIBC__
    // The time lists found to be copies are freed, but the allocator would keep their pages.
    malloc_trim(0);
#endif
    for (size_t i = 0; i < built.ids.size(); ++i)
        store.addSeries(built.ids[i], shared[i], std::move(built.values[i]));
}

} // namespace seriesfill
