#pragma once

#include <kavoriid.h>

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

// One step of a location profile: which item of a writer's path it describes and how.
struct LocationStep
{
    QString segment;
    QString title;
    QString field;
    QString enumField;
    bool optional = false;
    bool writerLabel = false;
    QString lookupField;
    QHash<QString, QString> lookupValues;
    QString appendField;
    QString appendSeparator = QStringLiteral(" - ");
    QString appendHexField;
    QString appendIntField;
    QString appendIntPrefix;
    QString appendIntSuffix;
    bool appendIntSkipZero = false;
};

struct LocationProfile
{
    bool labelPrefix = false;
    QList<LocationStep> steps;
};

// A channel that a firmware module always publishes, with the module's label.
using SystemWriterChannel = QPair<KavoriId::Raw, QString>;

// Readers of the parsed documents (as the YAML service gives them). Each returns false on a
// malformed document; the output is then to be discarded by the caller.
bool loadProfiles(const QVariant &document, QHash<QString, LocationProfile> &profiles);
bool readLocationProfile(const QVariant &value, LocationProfile &profile);
LocationStep readLocationStep(const QVariantMap &map);
bool loadSystemWriters(const QVariant &document, QList<SystemWriterChannel> &channels);

// A channel identity of a document: a number or decimal text whose low 32 bits are a real
// channel; nothing for anything else.
std::optional<KavoriId::Raw> readChannelIdentity(const QVariant &value);

// Resource paths of the shipped documents; the resources are registered on first use.
QString outputChannelProfilesPath();
QString outputChannelWritersDashPath();
QString outputChannelWritersDynoPath();
