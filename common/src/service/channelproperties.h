/*
 * Holds one channel's display settings as a plain value that Qt's property system, QVariant and
 * JSON can all handle. Copies are independent and a change is not signalled, so whoever alters a
 * copy has to hand it on. The map type at the end holds one such value per channel id, ordered by
 * id.
 */
#pragma once

#include "kavoriid.h"

#include <QColor>
#include <QJsonObject>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QString>

// A channel's display properties, as the channel manager and the worker-side registry hand them around.
class ChannelProperties
{
    // A gadget has properties but no signals and no QObject identity, which lets the class be
    // copied and compared by value. A new field has to be added to this list by hand and, where
    // wanted, to operator==, readJson and toJson.
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString abbreviation MEMBER abbreviation)
    Q_PROPERTY(QString units MEMBER units)
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(QString quantity MEMBER quantity)
    Q_PROPERTY(QString category MEMBER category)
    Q_PROPERTY(int decPlaces MEMBER decPlaces)
    Q_PROPERTY(double displayMin MEMBER displayMin)
    Q_PROPERTY(double displayMax MEMBER displayMax)
    Q_PROPERTY(double warningMin MEMBER warningMin)
    Q_PROPERTY(double warningMax MEMBER warningMax)
    Q_PROPERTY(bool interpolate MEMBER interpolate)
    Q_PROPERTY(QString variableName MEMBER variableName)
    Q_PROPERTY(int baseUnitsId MEMBER baseUnitsId)
    Q_PROPERTY(int currentUnitsId MEMBER currentUnitsId)

public:
    QString name;
    QString abbreviation;
    QString units;
    QColor color;
    QString quantity;
    QString category;
    // Holds only until readJson runs: JSON without this key sets 0, not 3.
    int decPlaces = 3;
    double displayMin = 0;
    double displayMax = 0;
    double warningMin = 0;
    double warningMax = 0;
    bool interpolate = true;
    QString variableName;
    int baseUnitsId = 0;
    int currentUnitsId = 0;

    void readJson(const QJsonObject &json);
    QJsonObject toJson() const;

    // variableName is an identifier derived from the name, not a display property: it is not compared.
    friend bool operator==(const ChannelProperties &a, const ChannelProperties &b);
    // Follows operator==, so a change check built on it does not see a change of variableName
    // alone.
    friend bool operator!=(const ChannelProperties &a, const ChannelProperties &b) { return !(a == b); }

public slots:
    // The setters store what they are given, with no range check and no ordering of minimum and
    // maximum.
    void set_name(const QString &v) { name = v; }
    void set_abbreviation(const QString &v) { abbreviation = v; }
    void set_units(const QString &v) { units = v; }
    void set_color(const QColor &v) { color = v; }
    void set_quantity(const QString &v) { quantity = v; }
    void set_category(const QString &v) { category = v; }
    void set_decPlaces(int v) { decPlaces = v; }
    void set_displayMin(double v) { displayMin = v; }
    void set_displayMax(double v) { displayMax = v; }
    void set_warningMin(double v) { warningMin = v; }
    void set_warningMax(double v) { warningMax = v; }
    void set_interpolate(bool v) { interpolate = v; }
    void set_variableName(const QString &v) { variableName = v; }
    void set_baseUnitsId(int v) { baseUnitsId = v; }
    void set_currentUnitsId(int v) { currentUnitsId = v; }
};

// Lets a QVariant carry the class; it has to come after the complete class definition.
Q_DECLARE_METATYPE(ChannelProperties)

using ChannelIdToProperties = QMap<KavoriId, ChannelProperties>;
