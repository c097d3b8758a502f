#pragma once

#include "accesslevel.h"

#include <QDate>
#include <QObject>

#include <functional>

// The user's access level, raised for the session by an access code that is only valid on the day it is given.
class AccessPresenter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool beta READ beta NOTIFY betaChanged)
    Q_PROPERTY(bool dealer READ dealer NOTIFY dealerChanged)
    Q_PROPERTY(bool oem READ oem NOTIFY oemChanged)
    Q_PROPERTY(bool developer READ developer NOTIFY developerChanged)
    Q_PROPERTY(bool internal READ internal NOTIFY internalChanged)
    Q_PROPERTY(int level READ level NOTIFY levelChanged)

public:
    explicit AccessPresenter(QObject *parent = nullptr);

    bool beta() const { return m_beta; }
    bool dealer() const { return m_dealer; }
    bool oem() const { return m_oem; }
    bool developer() const { return m_developer; }
    bool internal() const { return m_internal; }
    int level() const { return int(m_level); }

    // The four digits an access code must start with on the given day.
    static QString dateCode(const QDate &date);
    // Where "today" comes from; the local date unless replaced.
    void setDateSource(std::function<QDate()> source);

    void forceAccessLevel(AccessLevel::Level level);

public slots:
    bool hasAccess(AccessLevel::Level level) const;
    void setBetaMode(bool enabled);
    void changeAccessLevel(const QString &code);
    void clearAccessLevel();

signals:
    void betaChanged(bool beta);
    void dealerChanged(bool dealer);
    void oemChanged(bool oem);
    void developerChanged(bool developer);
    void internalChanged(bool internal);
    void levelChanged(int level);

private:
    bool m_beta = false;
    bool m_dealer = false;
    bool m_oem = false;
    bool m_developer = false;
    bool m_internal = false;
    AccessLevel::Level m_level = AccessLevel::Level::All;
    std::function<QDate()> m_today;
};
