#pragma once

#include "kavoriid.h"
#include "logmessage.h"

#include <cstdint>
#include <functional>
#include <limits>

class LogFile;

// The decoded records of one log between two times (both included) that a filter accepts, up
// to a limit (0: none), as a range. The log must stay open while the query is walked.
class LogFileQuery
{
public:
    using Filter = std::function<bool(LogMessage &)>;

    class iterator
    {
    public:
        const LogMessage &operator*() const { return m_message; }
        const LogMessage *operator->() const { return &m_message; }
        const uint8_t *record() const { return m_record; }
        iterator &operator++();
        friend bool operator==(const iterator &a, const iterator &b) { return a.m_record == b.m_record; }
        friend bool operator!=(const iterator &a, const iterator &b) { return a.m_record != b.m_record; }

    private:
        friend class LogFileQuery;
        LogMessage m_message;
        const uint8_t *m_record = nullptr;
        LogFileQuery *m_query = nullptr;
    };

    // An empty query: yields nothing.
    LogFileQuery() = default;
    LogFileQuery(LogFile *log, double start, double end, const KavoriId &channel, unsigned long long limit = 0);
    LogFileQuery(LogFile *log, double start, double end, Filter filter, unsigned long long limit = 0);

    iterator begin();
    iterator end() { return iterator(); }

private:
    enum class Verdict {
        Skip,
        Accept,
        Finish
    };

    void setUp(double start, double end, Filter filter, unsigned long long limit);
    Verdict verdict(LogMessage &message);
    // Moves `it` to the next accepted record, or to the end.
    void advance(iterator &it);

    LogFile *m_log = nullptr;
    double m_start = std::numeric_limits<double>::quiet_NaN();
    double m_end = std::numeric_limits<double>::quiet_NaN();
    unsigned long long m_limit = 0;
    unsigned long long m_yielded = 0;
    Filter m_filter;
    const uint8_t *m_first = nullptr;
};
