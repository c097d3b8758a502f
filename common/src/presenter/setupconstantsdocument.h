#pragma once

#include "kavoriid.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

class ChannelManagerCommon;

namespace api {
class SetupConstants;
}

// Constant values for channels, grouped in named sections, as kept in setup-constants YAML files
// and in the api::SetupConstants message.
struct SetupConstantsEntry
{
    KavoriId::Raw channelId = 0; // 0: no channel; never written nor applied
    double value = 0;
    QString valueStr;
    QString name;
    QString units;
};

struct SetupConstantsSection
{
    QString name;
    QList<SetupConstantsEntry> entries;
};

struct SetupConstantsDocument
{
    int version = 1;
    QList<SetupConstantsSection> sections;
};

struct SetupConstantsMergeResult
{
    int sectionsAdded = 0;
    int entriesAdded = 0;
    int entriesUpdated = 0;
};

// `value`, unless it is exactly 0 and `valueStr` is set: then the text read as a C-locale
// number, and nothing when it is none.
std::optional<double> setupConstantsEffectiveValue(const SetupConstantsEntry &entry);

SetupConstantsEntry setupConstantsEntryFromMap(const QVariantMap &map, KavoriId::Raw defaultChannelId);
// Empty name and units are filled from `channels` when it is given.
QVariantMap setupConstantsEntryToMap(const SetupConstantsEntry &entry, ChannelManagerCommon *channels = nullptr);
// A key of the short "constants" form: a decimal channel id from 1 to 2^32 - 1, blanks around it
// allowed.
bool parseConstantKey(const QString &key, KavoriId::Raw *channelId);
bool parseConstantsMap(const QVariantMap &constants, SetupConstantsSection *section, QString *error = nullptr);

bool loadSetupConstants(const QString &path, SetupConstantsDocument *document, QString *error = nullptr);
// The file is replaced whole or left as it was.
bool saveSetupConstants(const QString &path, const SetupConstantsDocument &document, QString *error = nullptr,
                        ChannelManagerCommon *channels = nullptr);
SetupConstantsDocument setupConstantsFromSession(const QHash<KavoriId, double> &values,
                                                 const QHash<KavoriId, QString> &names,
                                                 const QHash<KavoriId, QString> &units, const QString &sectionTitle);
SetupConstantsDocument setupConstantsFromMessage(const api::SetupConstants &message);
void setupConstantsToMessage(const SetupConstantsDocument &document, api::SetupConstants *message);
SetupConstantsMergeResult mergeSetupConstants(SetupConstantsDocument *target, const SetupConstantsDocument &source);
QHash<KavoriId, double> setupConstantValues(const SetupConstantsDocument &document);
