#include "seriesfill.h"

#include "logdecompressor.h"
#include "logseriesstore.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <map>
#include <memory>
#include <tuple>

namespace seriesfill {

QList<double> uninitialisedDoubles(qsizetype n)
{
    if (n <= 0)
        return {};
    QArrayDataPointer<double> d(QTypedArrayData<double>::allocate(n), n);
    Q_CHECK_PTR(d.data());
    return QList<double>(std::move(d));
}

std::vector<EvenPiece> shareEvenTimes(const std::vector<EvenTimes> &runs, std::vector<QList<double>> &times)
{
    const auto evenKey = [&](size_t i) {
        return std::make_tuple(runs[i].first, runs[i].count > 1 ? runs[i].step : 0, runs[i].count);
    };
    std::map<std::tuple<quint64, quint64, qsizetype>, size_t> evenLists;
    std::vector<EvenPiece> pieces;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (!runs[i].even)
            continue;
        const auto [at, isNew] = evenLists.try_emplace(evenKey(i), i);
        if (!isNew)
            continue;
        // Its data is taken before other slots share the list, which would copy it.
        times[i] = uninitialisedDoubles(runs[i].count);
        for (qsizetype from = 0; from < runs[i].count; from += kEvenTimesPiece)
            pieces.push_back({&runs[i], times[i].data(), from, std::min(runs[i].count, from + kEvenTimesPiece)});
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        if (runs[i].even)
            times[i] = times[evenLists.at(evenKey(i))];
    }
    return pieces;
}

void writeEvenPiece(const EvenPiece &piece)
{
    // Into fresh pages, faulted in together rather than one at a time: these are written after
    // the last block, where every thread waits for the slowest piece.
    populatePages(piece.times + piece.from, piece.times + piece.to);
    for (qsizetype k = piece.from; k < piece.to; ++k)
        piece.times[k] = double(piece.run->first + quint64(k) * piece.run->step);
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
