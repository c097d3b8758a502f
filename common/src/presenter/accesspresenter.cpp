#include "accesspresenter.h"

#include "propertysetter.h"

#include <QDebug>

namespace {

const QLatin1String oemWord("oem");
const QLatin1String developmentWord("dev");
const QLatin1String dealerWord("dealer");

} // namespace

AccessPresenter::AccessPresenter(QObject *parent) : QObject(parent), m_today([] { return QDate::currentDate(); }) { }

QString AccessPresenter::dateCode(const QDate &date)
{
    const int code = (date.day() * 373 + date.month() * 89 + (date.year() % 100) * 1009 + 4111) % 10000;
    return QStringLiteral("%1").arg(code, 4, 10, QLatin1Char('0'));
}

void AccessPresenter::setDateSource(std::function<QDate()> source)
{
    m_today = std::move(source);
}

bool AccessPresenter::hasAccess(AccessLevel::Level level) const
{
    return m_level >= level;
}

void AccessPresenter::setBetaMode(bool enabled)
{
    assignAndNotify(this, m_beta, enabled, &AccessPresenter::betaChanged);
}

void AccessPresenter::changeAccessLevel(const QString &code)
{
    if (code.size() <= 4)
        return;
    if (code.left(4) != dateCode(m_today())) {
        qInfo() << "Access code incorrect";
        return;
    }
    const QString rest = code.mid(4);
    if (rest.contains(oemWord)) {
        qInfo() << "Access granted OEM";
        forceAccessLevel(AccessLevel::Level::OEM);
    }
    if (rest.contains(developmentWord)) {
        qInfo() << "Access granted Development";
        forceAccessLevel(AccessLevel::Level::Developer);
    }
    if (rest.contains(dealerWord)) {
        qInfo() << "Access granted Dealer";
        forceAccessLevel(AccessLevel::Level::Dealer);
    }
}

void AccessPresenter::clearAccessLevel()
{
    // A clear drops every right, so the flags and hasAccess agree afterwards.
    assignAndNotify(this, m_beta, false, &AccessPresenter::betaChanged);
    assignAndNotify(this, m_developer, false, &AccessPresenter::developerChanged);
    assignAndNotify(this, m_oem, false, &AccessPresenter::oemChanged);
    assignAndNotify(this, m_internal, false, &AccessPresenter::internalChanged);
    forceAccessLevel(AccessLevel::Level::All);
}

void AccessPresenter::forceAccessLevel(AccessLevel::Level level)
{
    qInfo() << "Forcing access level to" << level;
    const bool changed = m_level != level;
    m_level = level;
    assignAndNotify(this, m_dealer, level >= AccessLevel::Level::Dealer, &AccessPresenter::dealerChanged);
    assignAndNotify(this, m_oem, level >= AccessLevel::Level::OEM, &AccessPresenter::oemChanged);
    assignAndNotify(this, m_developer, level >= AccessLevel::Level::Developer, &AccessPresenter::developerChanged);
    assignAndNotify(this, m_internal, level >= AccessLevel::Level::Internal, &AccessPresenter::internalChanged);
    if (changed)
        emit levelChanged(int(level));
}
