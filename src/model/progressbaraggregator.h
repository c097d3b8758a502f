/*
 * Declares a QObject whose writable inputs feed a read-only total, so that bindings and connected
 * slots are told of changes and need not poll. Inputs arrive through the public slots, and their
 * signals drive a private slot that refreshes the total. Inputs and weights are parallel arrays
 * matched by index.
 */
#pragma once

#include <QObject>

#include <array>

// One weighted progress value from up to five progress fractions: the plain weighted sum, in
// single precision, neither clamped nor normalised.
class ProgressBarAggregator : public QObject
{
    Q_OBJECT
    Q_PROPERTY(float progress0 READ progress0 WRITE set_progress0 NOTIFY progress0Changed)
    Q_PROPERTY(float progress1 READ progress1 WRITE set_progress1 NOTIFY progress1Changed)
    Q_PROPERTY(float progress2 READ progress2 WRITE set_progress2 NOTIFY progress2Changed)
    Q_PROPERTY(float progress3 READ progress3 WRITE set_progress3 NOTIFY progress3Changed)
    Q_PROPERTY(float progress4 READ progress4 WRITE set_progress4 NOTIFY progress4Changed)
    Q_PROPERTY(float aggregateProgress READ aggregateProgress NOTIFY aggregateProgressChanged)

public:
    explicit ProgressBarAggregator(QObject *parent = nullptr);

    float progress0() const { return m_progress[0]; }
    float progress1() const { return m_progress[1]; }
    float progress2() const { return m_progress[2]; }
    float progress3() const { return m_progress[3]; }
    float progress4() const { return m_progress[4]; }
    float aggregateProgress() const { return m_aggregateProgress; }

    // Takes effect at the next input change; indexes outside 0 to 4 are ignored.
    void setWeight(int index, float weight);

public slots:
    // True means the value differed and was stored. An equal value returns false and emits
    // nothing, so it does not bring in a new weight either.
    bool set_progress0(float value);
    bool set_progress1(float value);
    bool set_progress2(float value);
    bool set_progress3(float value);
    bool set_progress4(float value);

signals:
    void progress0Changed(float progress0);
    void progress1Changed(float progress1);
    void progress2Changed(float progress2);
    void progress3Changed(float progress3);
    void progress4Changed(float progress4);
    void aggregateProgressChanged(float aggregateProgress);

private slots:
    void progressChanged();

private:
    bool setProgress(int index, float value, void (ProgressBarAggregator::*changed)(float));
    bool set_aggregateProgress(float value);

    std::array<float, 5> m_progress{};
    // Holds the sum as of the last input change; the initial 0 agrees with all inputs and weights
    // being 0.
    float m_aggregateProgress = 0;
    std::array<float, 5> m_weights{};
};
