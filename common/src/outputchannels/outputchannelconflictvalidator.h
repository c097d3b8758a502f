#pragma once

#include "outputchanneldocuments.h"

#include <kavoriid.h>

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QString>

namespace google::protobuf {
class Message;
}

// One producer of a channel: a configuration field ("a.b[2].channelId") or a firmware module
// ("#system/IMU/16777377"), with the text that tells a user where it is.
struct OutputChannelWriter
{
    KavoriId::Raw channelId = 0;
    QString fieldPath;
    QString location;

    friend bool operator==(const OutputChannelWriter &, const OutputChannelWriter &) = default;
};

struct OutputChannelConflict
{
    KavoriId::Raw channelId = 0;
    QString channelName;
    QList<OutputChannelWriter> writers;

    friend bool operator==(const OutputChannelConflict &, const OutputChannelConflict &) = default;
};

// One part of a path pattern: a field name, walked element by element when `repeated`.
struct PathSegment
{
    QString name;
    bool repeated = false;

    friend bool operator==(const PathSegment &, const PathSegment &) = default;
};

// Finds which fields of a configuration message, and which firmware modules, write which
// channels, by the path patterns of a writers document, and reports channels with several writers.
class OutputChannelConflictValidator
{
public:
    struct WriterEntry
    {
        QString messageType;
        QString path;
        QString label;
        QString location;

        friend bool operator==(const WriterEntry &, const WriterEntry &) = default;
    };

    // Replaces every table from the two documents; all tables stay empty when this fails.
    bool buildWriterTables(const QString &profilesPath, const QString &writersPath, const QString &messageType);

    // Every configured writer of the message (entries of its type, in table order), then every
    // system writer.
    QList<OutputChannelWriter> collectAllWriters(const google::protobuf::Message &message) const;
    // The channels with more than one writer, ascending by identity.
    QList<OutputChannelConflict> findConflicts(const google::protobuf::Message &message) const;
    // The same grouping for writers already collected.
    static QList<OutputChannelConflict> conflictsAmong(const QList<OutputChannelWriter> &writers);

    bool isWriterField(const QString &fieldPath) const;
    static bool isValidChannelId(KavoriId::Raw id);

    QString buildLocation(const google::protobuf::Message &root, const QString &fieldPath,
                          const WriterEntry &entry) const;

    const QList<WriterEntry> &writerEntries() const { return m_writerEntries; }
    const QList<OutputChannelWriter> &systemWriters() const { return m_systemWriters; }
    const QHash<QString, LocationProfile> &profiles() const { return m_profiles; }

private:
    // The texts of steps already built during one walk, by step and item path: the writers below
    // one item share its breadcrumb parts.
    using StepTextCache = QHash<QPair<const LocationStep *, QString>, QString>;

    QString buildLocation(const google::protobuf::Message &root, const QString &fieldPath, const WriterEntry &entry,
                          StepTextCache *cache) const;
    QString stepText(const google::protobuf::Message &item, const LocationStep &step, int index) const;
    void collectWriters(const google::protobuf::Message &message, const WriterEntry &entry,
                        QList<OutputChannelWriter> &writers) const;
    void visitSegment(const google::protobuf::Message &root, const google::protobuf::Message &current,
                      const QList<PathSegment> &segments, int k, const QString &prefix, const WriterEntry &entry,
                      QList<OutputChannelWriter> &writers, StepTextCache &cache) const;
    void clear();

    QList<WriterEntry> m_writerEntries;
    QList<OutputChannelWriter> m_systemWriters;
    QHash<QString, LocationProfile> m_profiles;

    // Compiled once per load: the split patterns of the entries, the unanchored expression of
    // every step segment, and one anchored alternation of every entry's pattern.
    QList<QList<PathSegment>> m_entrySegments;
    QHash<QString, QRegularExpression> m_segmentExpressions;
    QRegularExpression m_writerFieldExpression;
};

// Readers of the writer rows of a writers document; false on a malformed document.
bool loadWriterEntries(const QVariant &document, const QString &messageType,
                       QList<OutputChannelConflictValidator::WriterEntry> &entries);

QList<PathSegment> splitPathPattern(const QString &pattern);
QString indexedSegmentName(const QString &name, int index);
QString segmentPatternToRegex(const QString &pattern);
bool matchSegmentPrefix(const QString &fieldPath, const QString &segmentPattern, QString &prefix, int &index);
bool matchSegmentPrefix(const QString &fieldPath, const QRegularExpression &expression, QString &prefix, int &index);
const google::protobuf::Message *messageAtPath(const google::protobuf::Message &root, const QString &path);
QString readStringField(const google::protobuf::Message &message, const QString &fieldName);
QString readEnumName(const google::protobuf::Message &message, const QString &fieldName);
int32_t readIntField(const google::protobuf::Message &message, const QString &fieldName);
QString substituteIndex(const QString &title, int index);
