#pragma once

#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// The floating gauges of one canvas, each kept as an open record of named values. The QML views
// read the published list and write single keys back; this class only fills in defaults, gives out
// identities, publishes and converts to and from the layout's JSON array.
class FloatingGaugesPresenter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList gauges READ gauges NOTIFY gaugesChanged)

public:
    explicit FloatingGaugesPresenter(QObject *parent = nullptr);

    QVariantList gauges() const { return m_gauges; }

    Q_INVOKABLE int addGauge();
    Q_INVOKABLE int cloneGauge(int id);
    Q_INVOKABLE void removeGauge(int id);
    Q_INVOKABLE void setGaugeProperty(int id, const QString &key, const QVariant &value);
    Q_INVOKABLE void setGaugeProperties(int id, const QVariantMap &properties);
    Q_INVOKABLE QString toJsonString() const;
    Q_INVOKABLE void fromJsonString(const QString &json);

    QJsonArray toJson() const;
    void fromJson(const QJsonArray &array);

    static QVariantList defaultColorBands();

signals:
    void gaugesChanged(const QVariantList &gauges);
    void gaugesModified();

private:
    int indexOf(int id) const;
    void publish();
    static QVariant normalised(const QVariant &value);

    QList<QVariantMap> m_records;
    QVariantList m_gauges;
    int m_nextId = 1;
};
