#pragma once

#include "kavoriid.h"

#include <QMap>
#include <QString>

// One channel of the channel manager's catalogue (fixed) or of the client configuration (user),
// held by value in the manager's record lists; the channel list models read these fields in place.
struct ChannelRecord
{
    KavoriId::Raw channelId = 0;
    QString name;
    QString abbreviation;
    uint32_t baseUnitsId = 0; // unit of the stored values; 0 = none
    uint32_t unitsId = 0; // unit the values are shown in
    uint32_t overrideUnitsId = 0; // the user's preferred unit; 0 = none
    QString baseUnits;
    QString units;
    QString quantity;
    bool isEvent = false;
    bool isString = false;
    bool isRuntime = true;
    int typeId = 1; // 2 marks a channel that may not be written
    QString typeName;
    QString category;
    QString color;
    int baseDecPlaces = 0;
    int decPlaces = 0; // in the shown unit, never below 0
    int decPlacesOffset = 0; // the user's change of decimal places
    double displayMin = 0;
    double displayMax = 100;
    double warningMin = 0;
    double warningMax = 100;
    bool neverStale = false;
    bool interpolate = false;
    double lowpassFrequencyHz = 0;
    double lowpassFrequencyOverrideHz = 0;
    double effectiveLowpassFrequencyHz = 0;
    double lowpassTimeConstant = 0; // seconds
    QString variableName;
    QMap<int, QString> enumTexts;
    int accessLevel = 0; // an AccessLevel::Level value
};
