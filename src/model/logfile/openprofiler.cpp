/*
 * Collects named durations and details in the order they arrive and formats them as an aligned
 * text report. Entries pile up until reset(), and reporting leaves them in place.
 */
#include "openprofiler.h"

#include <QDebug>

#include <algorithm>

OpenProfiler &OpenProfiler::instance()
{
    static OpenProfiler profiler;
    return profiler;
}

void OpenProfiler::reset()
{
    m_spans.clear();
    m_details.clear();
}

void OpenProfiler::addSpan(const QString &name, qint64 milliseconds)
{
    m_spans.append({name, milliseconds});
}

void OpenProfiler::addDetail(const QString &name, const QString &text)
{
    m_details.append({name, text});
}

void OpenProfiler::addCounter(const QString &name, qint64 count)
{
    // Kept as text among the details, so counters and texts print in one list in call order.
    m_details.append({name, QString::number(count)});
}

QString OpenProfiler::report() const
{
    // Eight is the length of "span-sum"; longer span names widen the column, while a longer detail
    // name just pushes its own value right.
    qsizetype width = 8;
    qint64 sum = 0;
    for (const ProfileSpan &span : m_spans) {
        width = std::max(width, span.name.size());
        sum += span.milliseconds;
    }
    const auto spanLine = [width](const QString &name, qint64 ms) {
        // A negative field width aligns the name left; the milliseconds are aligned right in 8
        // places.
        return QStringLiteral("  %1  %2 ms").arg(name, -int(width)).arg(ms, 8);
    };

    QString out = QStringLiteral("=== Pellaris open profile ===\n");
    for (const ProfileSpan &span : m_spans)
        out += spanLine(span.name, span.milliseconds) + u'\n';
    out += spanLine(QStringLiteral("span-sum"), sum) + QStringLiteral("  (sum of spans, may overlap)\n");
    if (!m_details.isEmpty()) {
        out += QStringLiteral("  -- details --\n");
        for (const ProfileDetail &detail : m_details)
            out += QStringLiteral("  %1  %2").arg(detail.name, -int(width)).arg(detail.value) + u'\n';
    }
    return out;
}

void OpenProfiler::print() const
{
    // Without noquote() the report would come out in quotes with its line breaks escaped.
    qInfo().noquote() << report();
}
