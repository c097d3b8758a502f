#pragma once

#include <QList>
#include <QString>

struct ProfileSpan
{
    QString name;
    qint64 milliseconds = 0;
};

struct ProfileDetail
{
    QString name;
    QString value;
};

// Process-wide collector of where the time goes while one log opens. It only stores and
// formats: every step measures itself and hands over whole milliseconds. Used from the thread
// that opens logs, one open at a time, so it has no lock.
class OpenProfiler
{
public:
    static OpenProfiler &instance();

    void reset();
    void addSpan(const QString &name, qint64 milliseconds);
    void addDetail(const QString &name, const QString &text);
    void addCounter(const QString &name, qint64 count);

    QString report() const;
    void print() const;

    const QList<ProfileSpan> &spans() const { return m_spans; }
    const QList<ProfileDetail> &details() const { return m_details; }

private:
    OpenProfiler() = default;

    QList<ProfileSpan> m_spans;
    QList<ProfileDetail> m_details;
};
