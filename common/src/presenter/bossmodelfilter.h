#pragma once

#include <QByteArray>
#include <QList>
#include <QQmlParserStatus>
#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>
#include <QVariant>

class QTimer;

// The type-ahead filter between a list model and a QML list view: rows whose text has a run of
// words starting with the pattern's words stay, and rows starting with the whole pattern move to
// the top, shortest first. Filtering waits for a debounce timer so a long list is not filtered on
// every key.
class BossModelFilter : public QSortFilterProxyModel, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString idRoleName READ idRoleName WRITE set_idRoleName NOTIFY idRoleNameChanged)
    Q_PROPERTY(QString filterTextRoleName READ filterTextRoleName WRITE set_filterTextRoleName NOTIFY
                   filterTextRoleNameChanged)
    Q_PROPERTY(QString ignoreEmptyRoleName READ ignoreEmptyRoleName WRITE set_ignoreEmptyRoleName NOTIFY
                   ignoreEmptyRoleNameChanged)
    Q_PROPERTY(QList<int> removedIds READ removedIds WRITE set_removedIds NOTIFY removedIdsChanged)
    Q_PROPERTY(QString pattern READ pattern WRITE set_pattern NOTIFY patternChanged)
    Q_PROPERTY(int filterDelayMs READ filterDelayMs WRITE set_filterDelayMs NOTIFY filterDelayMsChanged)

public:
    explicit BossModelFilter(QObject *parent = nullptr);

    QString idRoleName() const { return m_idRoleName; }
    QString filterTextRoleName() const { return m_filterTextRoleName; }
    QString ignoreEmptyRoleName() const { return m_ignoreEmptyRoleName; }
    QList<int> removedIds() const { return m_removedIds; }
    QString pattern() const { return m_pattern; }
    int filterDelayMs() const { return m_filterDelayMs; }

    void classBegin() override;
    void componentComplete() override;

public slots:
    bool set_idRoleName(const QString &idRoleName);
    bool set_filterTextRoleName(const QString &filterTextRoleName);
    bool set_ignoreEmptyRoleName(const QString &ignoreEmptyRoleName);
    bool set_removedIds(const QList<int> &removedIds);
    bool set_pattern(const QString &pattern);
    bool set_filterDelayMs(int filterDelayMs);

    int roleNameToRole(const QByteArray &roleName) const;
    int filteredRowToSourceRow(int rowIndex) const;
    int sourceRowToFilteredRow(int rowIndex) const;
    int indexOfValue(const QVariant &value, int role) const;

signals:
    void idRoleNameChanged(const QString &idRoleName);
    void filterTextRoleNameChanged(const QString &filterTextRoleName);
    void ignoreEmptyRoleNameChanged(const QString &ignoreEmptyRoleName);
    void removedIdsChanged(const QList<int> &removedIds);
    void patternChanged(const QString &pattern);
    void filterDelayMsChanged(int filterDelayMs);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &sourceLeft, const QModelIndex &sourceRight) const override;

private:
    void handlePatternChanged(const QString &pattern);
    // The lowest role whose name is roleName among this model's role names (the source's).
    int resolveRole(const QString &roleName, int fallback) const;
    void resolveFilterTextRole();
    void resolveIdRole();
    void resolveIgnoreEmptyRole();

    QString m_idRoleName;
    QString m_filterTextRoleName;
    QString m_ignoreEmptyRoleName;
    QList<int> m_removedIds;
    QString m_pattern;
    int m_filterDelayMs = 400;
    int m_idRole = -1;
    int m_filterTextRole = 0;
    int m_ignoreEmptyRole = -1;
    QTimer *m_debounce = nullptr;
    // The pattern cut into words once per change, not once per row.
    QStringList m_patternWords;
};
