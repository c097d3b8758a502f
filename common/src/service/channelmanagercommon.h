#pragma once

#include "accesslevel.h"
#include "kavoriid.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariant>

// The channel questions every view, model and presenter asks, answered on the GUI thread by the
// channel manager and on the worker thread by the log channel registry.
class ChannelManagerCommon : public QObject
{
    Q_OBJECT

public:
    explicit ChannelManagerCommon(QObject *parent = nullptr);

public slots:
    virtual QString name(KavoriId::Raw id) = 0;
    virtual QString variableName(KavoriId::Raw id) = 0;
    virtual QString displayValue(KavoriId::Raw id, QVariant value, bool convertUnits = true) = 0;
    virtual QString units(KavoriId::Raw id) = 0;
    virtual int decPlaces(KavoriId::Raw id) = 0;
    virtual double value(KavoriId::Raw id, double rawValue) = 0;
    virtual double rawValue(KavoriId::Raw id, double value) = 0;
    virtual AccessLevel::Level accessLevel(KavoriId::Raw id) = 0;
    virtual QByteArray getPreferencesDatabaseAsBytes() const = 0;
    virtual void setPreferencesDatabaseFromBytes(QByteArray data) = 0;
    virtual bool exportEnabled(KavoriId::Raw id) = 0;

signals:
    void channelUnitsChanged(KavoriId id);
    void channelLowpassFilterChanged(KavoriId id);
    void channelDecimalPlacesChanged(KavoriId id);
    void channelExportedChanged(KavoriId id);
    void channelPropertiesChanged();
};
