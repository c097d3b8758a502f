/*
 * Turns lap times from seconds into whole milliseconds and then into display text, and fills a lap
 * row from a LapSummary record. Rounding happens once, in lapTimeMilliseconds, so the text is
 * built from integers only. The constructor and updateFrom both store the finished text, not the
 * seconds.
 */
#include "lapmodel.h"

#include "propertysetter.h"

#include <cmath>
#include <limits>

std::optional<qint32> lapTimeMilliseconds(double seconds)
{
    const double milliseconds = std::round(seconds * 1000.0);
    // Converting a value outside the range is undefined; such a time has no milliseconds.
    if (!(std::abs(milliseconds) <= double(std::numeric_limits<qint32>::max())))
        return std::nullopt;
    return qint32(milliseconds);
}

QString formatLapTime(double seconds)
{
    const std::optional<qint32> milliseconds = lapTimeMilliseconds(seconds);
    if (!milliseconds)
        return {};
    // Digits come from the magnitude and the sign is added last: -83.4567 s becomes -83457 ms,
    // then "01:23.457", then "-01:23.457". A time that rounds to 0 ms gets no minus.
    const int signedMs = *milliseconds;
    const qint64 total = std::abs(qint64(signedMs));
    const qint64 ms = total % 1000;
    const qint64 s = (total / 1000) % 60;
    const qint64 m = (total / 60000) % 60;
    const qint64 h = total / 3600000;
    const QChar zero(u'0');
    QString text = QStringLiteral("%1:%2.%3").arg(m, 2, 10, zero).arg(s, 2, 10, zero).arg(ms, 3, 10, zero);
    if (h > 0)
        text = QStringLiteral("%1:").arg(h) + text;
    if (signedMs < 0)
        text.prepend(u'-');
    return text;
}

LapModel::LapModel(const LapSummary &lap)
    : m_id(lap.id), m_name(lap.name), m_time(formatLapTime(lap.time)), m_reference(lap.reference),
      m_overlayIndex(lap.overlayIndex), m_best(lap.best), m_inOut(lap.inLap || lap.outLap), m_offsetX(lap.offsetX),
      m_minimumOffsetX(0.0), m_maximumOffsetX(0.0)
{ }

bool LapModel::updateFrom(const LapSummary &lap, bool visible)
{
    // The |= operator does not short-circuit, so every field is copied even after one has changed.
    // The expanded flag is not part of the record and keeps its value.
    bool changed = false;
    changed |= assignIfChanged(m_id, lap.id);
    changed |= assignIfChanged(m_name, lap.name);
    changed |= assignIfChanged(m_offsetX, lap.offsetX);
    changed |= assignIfChanged(m_minimumOffsetX, lap.minimumOffsetX);
    changed |= assignIfChanged(m_maximumOffsetX, lap.maximumOffsetX);
    changed |= setTimeFromSeconds(lap.time);
    changed |= assignIfChanged(m_reference, lap.reference);
    changed |= assignIfChanged(m_best, lap.best);
    changed |= assignIfChanged(m_overlayIndex, lap.overlayIndex);
    changed |= assignIfChanged(m_inOut, lap.inLap || lap.outLap);
    changed |= assignIfChanged(m_lapVisible, visible);
    return changed;
}

bool LapModel::setTimeFromSeconds(double seconds)
{
    return assignIfChanged(m_time, formatLapTime(seconds));
}
