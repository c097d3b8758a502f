#pragma once

#include "analysistypes.h"

#include <QMetaType>
#include <QString>

#include <optional>

// A lap's or a sector's time as every view shows it: its exact duration, seconds, rounded to the
// nearest millisecond. None for NaN, an infinity or a time whose milliseconds do not fit 32 bits.
std::optional<qint32> lapTimeMilliseconds(double seconds);

// A lap time in seconds as the log explorer shows it: "mm:ss.zzz" under an hour, "h:mm:ss.zzz" from
// an hour on, a leading "-" for a negative time; empty for NaN, an infinity or a time whose
// milliseconds do not fit 32 bits.
QString formatLapTime(double seconds);

// One lap row of the log explorer. The row's properties are its list model's roles; the view
// writes them back through the model, whose owner decides, so the setters only store.
class LapModel
{
    Q_GADGET
    Q_PROPERTY(LapIdentifier id READ id WRITE set_id)
    Q_PROPERTY(QString name READ name WRITE set_name)
    Q_PROPERTY(QString time READ time WRITE set_time)
    Q_PROPERTY(bool reference READ reference WRITE set_reference)
    Q_PROPERTY(int overlayIndex READ overlayIndex WRITE set_overlayIndex)
    Q_PROPERTY(bool lapVisible READ lapVisible WRITE set_lapVisible)
    Q_PROPERTY(bool best READ best WRITE set_best)
    Q_PROPERTY(bool inOut READ inOut WRITE set_inOut)
    Q_PROPERTY(bool expanded READ expanded WRITE set_expanded)
    Q_PROPERTY(double offsetX READ offsetX WRITE set_offsetX)
    Q_PROPERTY(double minimumOffsetX READ minimumOffsetX WRITE set_minimumOffsetX)
    Q_PROPERTY(double maximumOffsetX READ maximumOffsetX WRITE set_maximumOffsetX)

public:
    LapModel() = default;
    // The offset limits stay 0 until the first updateFrom gives them.
    explicit LapModel(const LapSummary &lap);

    // Copies the record field by field; true when any field took a new value.
    bool updateFrom(const LapSummary &lap, bool visible);
    bool setTimeFromSeconds(double seconds);

    LapIdentifier id() const { return m_id; }
    QString name() const { return m_name; }
    QString time() const { return m_time; }
    bool reference() const { return m_reference; }
    int overlayIndex() const { return m_overlayIndex; }
    bool lapVisible() const { return m_lapVisible; }
    bool best() const { return m_best; }
    bool inOut() const { return m_inOut; }
    bool expanded() const { return m_expanded; }
    double offsetX() const { return m_offsetX; }
    double minimumOffsetX() const { return m_minimumOffsetX; }
    double maximumOffsetX() const { return m_maximumOffsetX; }

    void set_id(const LapIdentifier &id) { m_id = id; }
    void set_name(const QString &name) { m_name = name; }
    void set_time(const QString &time) { m_time = time; }
    void set_reference(bool reference) { m_reference = reference; }
    void set_overlayIndex(int overlayIndex) { m_overlayIndex = overlayIndex; }
    void set_lapVisible(bool lapVisible) { m_lapVisible = lapVisible; }
    void set_best(bool best) { m_best = best; }
    void set_inOut(bool inOut) { m_inOut = inOut; }
    void set_expanded(bool expanded) { m_expanded = expanded; }
    void set_offsetX(double offsetX) { m_offsetX = offsetX; }
    void set_minimumOffsetX(double minimumOffsetX) { m_minimumOffsetX = minimumOffsetX; }
    void set_maximumOffsetX(double maximumOffsetX) { m_maximumOffsetX = maximumOffsetX; }

private:
    LapIdentifier m_id{QString(), 0};
    QString m_name;
    QString m_time;
    bool m_reference = false;
    int m_overlayIndex = 0;
    bool m_lapVisible = false;
    bool m_best = false;
    bool m_inOut = false;
    bool m_expanded = false;
    double m_offsetX = 0.0;
    double m_minimumOffsetX = -100.0;
    double m_maximumOffsetX = 100.0;
};

Q_DECLARE_METATYPE(LapModel)
