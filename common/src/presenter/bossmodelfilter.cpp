#include "bossmodelfilter.h"

#include "propertysetter.h"

#include <QTimer>

#include <algorithm>

namespace {

QList<QStringView> wordsOf(QStringView text)
{
    return text.split(u' ', Qt::SkipEmptyParts);
}

// True when a run of consecutive text words, in order, starts with the pattern words one by one.
bool matchesWordRun(const QStringList &patternWords, QStringView text)
{
    const QList<QStringView> textWords = wordsOf(text);
    const qsizetype runLength = patternWords.size();
    if (textWords.isEmpty())
        return false;
    for (qsizetype start = 0; start + runLength <= textWords.size(); ++start) {
        bool matched = true;
        for (qsizetype j = 0; j < runLength && matched; ++j)
            matched = textWords[start + j].startsWith(patternWords[j], Qt::CaseInsensitive);
        if (matched)
            return true;
    }
    return false;
}

bool isIntegerVariant(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

} // namespace

BossModelFilter::BossModelFilter(QObject *parent) : QSortFilterProxyModel(parent)
{
    m_debounce = new QTimer(this);
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(m_filterDelayMs);

    connect(this, &BossModelFilter::patternChanged, this, &BossModelFilter::handlePatternChanged);
    connect(this, &BossModelFilter::removedIdsChanged, this, [this] { invalidateFilter(); });
    connect(this, &BossModelFilter::idRoleNameChanged, this, [this] {
        resolveIdRole();
        invalidateFilter();
    });
    connect(m_debounce, &QTimer::timeout, this, &BossModelFilter::invalidate);
    connect(this, &BossModelFilter::filterTextRoleNameChanged, this, [this] {
        resolveFilterTextRole();
        invalidateFilter();
    });
    connect(this, &BossModelFilter::ignoreEmptyRoleNameChanged, this, [this] {
        resolveIgnoreEmptyRole();
        invalidateFilter();
    });
    // A role name set before the source arrives (QML sets properties in any order) is resolved
    // again against the source's names, the ignore-empty one included.
    connect(this, &QAbstractProxyModel::sourceModelChanged, this, [this] {
        resolveFilterTextRole();
        resolveIdRole();
        resolveIgnoreEmptyRole();
        invalidateFilter();
    });
    connect(this, &BossModelFilter::filterDelayMsChanged, this, [this](int delay) {
        // A negative interval would keep the timer from ever starting, and the filter from running.
        m_debounce->setInterval(std::max(0, delay));
    });
}

void BossModelFilter::classBegin() { }

void BossModelFilter::componentComplete()
{
    if (!sourceModel())
        return;
    resolveFilterTextRole();
    resolveIdRole();
    resolveIgnoreEmptyRole();
    invalidateFilter();
}

bool BossModelFilter::set_idRoleName(const QString &idRoleName)
{
    return assignAndNotify(this, m_idRoleName, idRoleName, &BossModelFilter::idRoleNameChanged);
}

bool BossModelFilter::set_filterTextRoleName(const QString &filterTextRoleName)
{
    return assignAndNotify(this, m_filterTextRoleName, filterTextRoleName, &BossModelFilter::filterTextRoleNameChanged);
}

bool BossModelFilter::set_ignoreEmptyRoleName(const QString &ignoreEmptyRoleName)
{
    return assignAndNotify(this, m_ignoreEmptyRoleName, ignoreEmptyRoleName,
                           &BossModelFilter::ignoreEmptyRoleNameChanged);
}

bool BossModelFilter::set_removedIds(const QList<int> &removedIds)
{
    return assignAndNotify(this, m_removedIds, removedIds, &BossModelFilter::removedIdsChanged);
}

bool BossModelFilter::set_pattern(const QString &pattern)
{
    if (m_pattern == pattern)
        return false;
    m_pattern = pattern;
    m_patternWords.clear();
    for (QStringView word : wordsOf(m_pattern))
        m_patternWords.append(word.toString());
    emit patternChanged(m_pattern);
    return true;
}

bool BossModelFilter::set_filterDelayMs(int filterDelayMs)
{
    return assignAndNotify(this, m_filterDelayMs, filterDelayMs, &BossModelFilter::filterDelayMsChanged);
}

void BossModelFilter::handlePatternChanged(const QString &pattern)
{
    m_debounce->start();
    if (pattern.isEmpty()) {
        sort(-1, Qt::AscendingOrder);
    } else {
        resolveFilterTextRole();
        sort(0, Qt::AscendingOrder);
    }
}

int BossModelFilter::roleNameToRole(const QByteArray &roleName) const
{
    if (!sourceModel())
        return -1;
    return resolveRole(QString::fromLatin1(roleName), -1);
}

int BossModelFilter::filteredRowToSourceRow(int rowIndex) const
{
    if (!sourceModel())
        return -1;
    return mapToSource(index(rowIndex, 0)).row();
}

int BossModelFilter::sourceRowToFilteredRow(int rowIndex) const
{
    if (!sourceModel())
        return rowIndex;
    return mapFromSource(sourceModel()->index(rowIndex, 0)).row();
}

int BossModelFilter::indexOfValue(const QVariant &value, int role) const
{
    const QAbstractItemModel *source = sourceModel();
    if (!source || !value.isValid() || value.isNull())
        return -1;
    const bool integer = isIntegerVariant(value);
    const quint32 wanted = integer ? value.value<quint32>() : 0;
    // The row count is read anew each time round: a lookup may run while the source changes.
    for (int i = 0; i < source->rowCount(); ++i) {
        const QVariant rowValue = source->index(i, 0).data(role);
        if (rowValue == value)
            return i;
        if (integer && isIntegerVariant(rowValue) && rowValue.value<quint32>() == wanted)
            return i;
    }
    return -1;
}

bool BossModelFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_pattern.isEmpty())
        return true;
    const QAbstractItemModel *source = sourceModel();
    if (!source)
        return true;
    const QModelIndex row = source->index(sourceRow, 0, sourceParent);
    if (m_idRole != -1 && m_removedIds.contains(row.data(m_idRole).toInt()))
        return false;
    if (m_ignoreEmptyRole != -1 && row.data(m_ignoreEmptyRole).toString().isEmpty())
        return false;
    const QString text = row.data(m_filterTextRole).toString();
    if (text.isEmpty())
        return false;
    return matchesWordRun(m_patternWords, text);
}

bool BossModelFilter::lessThan(const QModelIndex &sourceLeft, const QModelIndex &sourceRight) const
{
    if (m_pattern.isEmpty())
        return sourceLeft.row() < sourceRight.row();
    const QString left = sourceLeft.data(m_filterTextRole).toString();
    const QString right = sourceRight.data(m_filterTextRole).toString();
    const bool leftStarts = left.startsWith(m_pattern, Qt::CaseInsensitive);
    const bool rightStarts = right.startsWith(m_pattern, Qt::CaseInsensitive);
    if (leftStarts && rightStarts)
        return left.size() < right.size();
    if (leftStarts != rightStarts)
        return leftStarts;
    return sourceLeft.row() < sourceRight.row();
}

int BossModelFilter::resolveRole(const QString &roleName, int fallback) const
{
    if (roleName.isEmpty())
        return fallback;
    const QByteArray wanted = roleName.toLatin1();
    const QHash<int, QByteArray> names = roleNames();
    // The lowest matching role, so the answer never depends on the hash's iteration order.
    int found = -1;
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        if (it.value() == wanted && (found == -1 || it.key() < found))
            found = it.key();
    }
    return found == -1 ? fallback : found;
}

void BossModelFilter::resolveFilterTextRole()
{
    m_filterTextRole = resolveRole(m_filterTextRoleName, 0);
}

void BossModelFilter::resolveIdRole()
{
    m_idRole = resolveRole(m_idRoleName, -1);
}

void BossModelFilter::resolveIgnoreEmptyRole()
{
    m_ignoreEmptyRole = resolveRole(m_ignoreEmptyRoleName, -1);
}
