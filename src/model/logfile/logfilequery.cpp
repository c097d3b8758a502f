/*
 * Walks a log's records lazily, decoding one at a time as the iterator moves. setUp clamps the
 * time range and finds the record to start from, begin and advance step through the records, and
 * verdict decides for each whether to skip it, yield it or stop. Iterators point back to their
 * query and share its filter and yield count, so the query must outlive them and stay at its
 * address.
 */
#include "logfilequery.h"

#include "logfile.h"

#include <cmath>

LogFileQuery::LogFileQuery(LogFile *log, double start, double end, const KavoriId &channel, unsigned long long limit)
    : m_log(log)
{
    const KavoriId::Raw id = channel.raw();
    // The raw id is captured by value, so the stored filter does not depend on the caller's
    // `channel` living on.
    setUp(
        start, end, [id](LogMessage &m) { return m.id == id; }, limit);
}

LogFileQuery::LogFileQuery(LogFile *log, double start, double end, Filter filter, unsigned long long limit) : m_log(log)
{
    setUp(start, end, std::move(filter), limit);
}

void LogFileQuery::setUp(double start, double end, Filter filter, unsigned long long limit)
{
    m_start = start;
    m_end = end;
    // NaN bounds would compare false both ways and accept every record; they give nothing.
    if (!m_log || std::isnan(start) || std::isnan(end) || start > end)
        return;
    m_start = std::max(start, 0.0);
    m_end = std::min(end, double(m_log->endTime()));
    m_limit = limit;
    m_yielded = 0;
    m_filter = std::move(filter);
    const uint8_t *record = nullptr;
    // The record found may lie before m_start; verdict then skips it.
    if (m_log->messageAtOrBefore(clampedMicroseconds(m_start), record).valid)
        m_first = record;
}

LogFileQuery::Verdict LogFileQuery::verdict(LogMessage &message)
{
    // Calling an empty std::function would throw, so a query without a filter ends at once.
    if (!m_filter)
        return Verdict::Finish;
    if (message.timestamp < m_start)
        return Verdict::Skip;
    // Stopping here relies on records being in time order.
    if (message.timestamp > m_end)
        return Verdict::Finish;
    if (!m_filter(message))
        return Verdict::Skip;
    if (m_limit == 0)
        return Verdict::Accept;
    // With a limit of 2, the first two matches count to 1 and 2 and are accepted; the third counts
    // to 3 and ends the walk.
    return ++m_yielded > m_limit ? Verdict::Finish : Verdict::Accept;
}

LogFileQuery::iterator LogFileQuery::begin()
{
    iterator it;
    it.m_query = this;
    if (!m_log || !m_first)
        return end();
    m_log->decodeRecord(m_first, it.m_message);
    if (!it.m_message.valid)
        return end();
    it.m_record = m_first;
    switch (verdict(it.m_message)) {
    case Verdict::Accept:
        return it;
    case Verdict::Skip:
        // If nothing more matches, advance sets the record to null, which compares equal to end().
        advance(it);
        return it;
    case Verdict::Finish:
        break;
    }
    return end();
}

void LogFileQuery::advance(iterator &it)
{
    while (true) {
        // Tested before stepping, so the walk does not run past the last record into bytes that
        // follow it.
        if (it.m_record == m_log->lastRecord()) {
            it.m_record = nullptr;
            return;
        }
        m_log->nextMessage(it.m_record, it.m_message);
        if (!it.m_message.valid) {
            it.m_record = nullptr;
            return;
        }
        switch (verdict(it.m_message)) {
        case Verdict::Skip:
            continue;
        case Verdict::Accept:
            return;
        case Verdict::Finish:
            it.m_record = nullptr;
            return;
        }
    }
}

LogFileQuery::iterator &LogFileQuery::iterator::operator++()
{
    // Incrementing the end does nothing; a null record would make nextMessage start again at the
    // first one.
    if (m_query && m_record)
        m_query->advance(*this);
    return *this;
}
