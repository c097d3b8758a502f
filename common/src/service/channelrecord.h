#pragma once

#include "kavoriid.h"

#include <QMap>
#include <QString>

// One channel or event of the channel manager's catalogue, held by value in its fixed list (from
// the channel database) and its user list (from the client configuration). Copies share enumTexts.
struct ChannelRecord
{
    KavoriId::Raw channelId = 0;
    QString name;
    QString abbreviation;
    quint32 baseUnitsId = 0;
    quint32 unitsId = 0;
    quint32 overrideUnitsId = 0;
    QString baseUnits;
    QString units;
    QString quantity;
    bool isEvent = false;
    bool isString = false;
    bool isRuntime = true;
    // Type 2 marks a channel that may not be written.
    int typeId = 1;
    QString typeName;
    QString category;
    QString color;
    int baseDecPlaces = 0;
    int decPlaces = 0;
    int decPlacesOffset = 0;
    double displayMin = 0;
    double displayMax = 100;
    double warningMin = 0;
    double warningMax = 100;
    bool neverStale = false;
    bool interpolate = false;
    double lowpassFrequencyHz = 0;
    double lowpassFrequencyOverrideHz = 0;
    double effectiveLowpassFrequencyHz = 0;
    double lowpassTimeConstant = 0;
    QString variableName;
    QMap<int, QString> enumTexts;
    // An AccessLevel::Level value; event lists hide events of level 2 or more.
    int accessLevel = 0;
};
