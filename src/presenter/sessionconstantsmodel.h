#pragma once

#include "kavoriid.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// One session constant: what the log records, and the value the user set in its place.
struct SessionConstantRow
{
    KavoriId::Raw channelId = 0;
    QString name;
    QString units;
    double loggedValue = 0;
    bool fromLog = false;
    bool hasOverride = false;
    double overrideValue = 0;
};

// The session constants of the reference log with the user's overrides, for the session
// constants dialog. Edits take effect here at once and leave as signals; the worker's next report
// replaces every row.
class SessionConstantsModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Roles {
        ChannelIdRole = Qt::UserRole + 1,
        NameRole,
        UnitsRole,
        LoggedValueRole,
        EffectiveValueRole,
        OverriddenRole,
        FromLogRole,
    };

    explicit SessionConstantsModel(QObject *parent = nullptr);
    ~SessionConstantsModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return rowCount(); }

    // One report of the worker: `constants` keyed by the channel id in decimal.
    void setSessionConstants(const QVariantMap &constants, const QHash<KavoriId::Raw, QString> &names,
                             const QHash<KavoriId::Raw, QString> &units, const QHash<KavoriId::Raw, double> &overrides);

    const QList<SessionConstantRow> &rows() const { return m_rows; }

    Q_INVOKABLE void setOverride(KavoriId::Raw channelId, double value, const QString &name = QString(),
                                 const QString &units = QString());
    Q_INVOKABLE void clearOverride(KavoriId::Raw channelId);
    Q_INVOKABLE void clearAllOverrides();
    // Both return an empty text on success, else what went wrong.
    Q_INVOKABLE QString exportToYaml(const QString &urlOrPath);
    Q_INVOKABLE QString importFromYaml(const QVariant &urlOrPathOrList);

signals:
    void countChanged();
    void overrideChanged(KavoriId::Raw channelId, double value, bool isOverride);
    void allOverridesCleared();

private:
    int rowOf(KavoriId::Raw channelId) const;
    void clearRowOverride(int row);
    void removeRow(int row);
    static double effectiveValue(const SessionConstantRow &row);

    QList<SessionConstantRow> m_rows;
};
