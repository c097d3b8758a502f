// The reading of one CSV data line and of a run of them, shared by the records road
// (klfloader.cpp) and the series road (klfloader_series.cpp); included by those only.
#pragma once

#include "logmessage.h"

#include <QList>

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace csvrows {

inline bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A number at the start of [p, end), after blanks, read in the "C" form whatever the locale.
inline bool readNumber(const char *p, const char *end, double &value)
{
    while (p < end && isBlank(*p))
        ++p;
    if (p < end && *p == '+' && p + 1 < end && *(p + 1) != '-')
        ++p;
    if (p >= end)
        return false;
    const std::from_chars_result result = std::from_chars(p, end, value, std::chars_format::general);
    return result.ec == std::errc() && result.ptr != p;
}

enum class RowKind {
    NoTime,
    BadTime,
    Row
};

// One data line, [line, lineEnd) without its "\n": the time field, then one field per column.
// A field that holds no number leaves its column alone, and trailing garbage in a field never
// moves the following values into other columns.
template<typename OnValue>
RowKind parseRow(const char *line, const char *lineEnd, const QList<quint32> &ids, int columnCount, quint64 &time,
                 OnValue onValue)
{
    while (line < lineEnd && *line == '\r')
        ++line;
    if (const void *cr = std::memchr(line, '\r', size_t(lineEnd - line)))
        lineEnd = static_cast<const char *>(cr);
    const char *fieldEnd = static_cast<const char *>(std::memchr(line, ',', size_t(lineEnd - line)));
    if (!fieldEnd)
        fieldEnd = lineEnd;
    double seconds = 0;
    if (!readNumber(line, fieldEnd, seconds))
        return RowKind::NoTime;
    const double micros = std::round(seconds * 1e6);
    if (!std::isfinite(micros) || micros < 0 || micros >= double(kTimestampMask) + 1 || std::signbit(seconds))
        return RowKind::BadTime;
    time = quint64(micros);
    for (int column = 0; column < columnCount && fieldEnd < lineEnd; ++column) {
        const char *field = fieldEnd + 1;
        fieldEnd = static_cast<const char *>(std::memchr(field, ',', size_t(lineEnd - field)));
        if (!fieldEnd)
            fieldEnd = lineEnd;
        const quint32 id = ids.at(column);
        double value = 0;
        if (id != 0 && readNumber(field, fieldEnd, value))
            onValue(column, id, value);
    }
    return RowKind::Row;
}

inline const char *lineEndIn(const char *p, const char *end)
{
    const void *newline = std::memchr(p, '\n', size_t(end - p));
    return newline ? static_cast<const char *>(newline) : end;
}

// Every line of [begin, end): onRow(line, kind, time) after onValue(line, column, id, value) for
// each of its values.
template<typename OnRow, typename OnValue>
void forEachRow(const char *begin, const char *end, const QList<quint32> &ids, int columnCount, OnRow onRow,
                OnValue onValue)
{
    for (const char *line = begin; line < end;) {
        const char *lineEnd = lineEndIn(line, end);
        quint64 time = 0;
        const RowKind kind = parseRow(line, lineEnd, ids, columnCount, time,
                                      [&](int column, quint32 id, double value) { onValue(line, column, id, value, time); });
        onRow(kind, time);
        line = lineEnd + 1;
    }
}

} // namespace csvrows
