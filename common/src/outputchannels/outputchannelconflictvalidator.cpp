/*
 * Walks a protobuf message by reflection along path patterns from YAML documents and lists the
 * channel identities found, each with a readable location. buildWriterTables has to run first; it
 * compiles the patterns into tables that the const methods then merely read. collectAllWriters
 * sends each matching entry through collectWriters and the recursive visitSegment, which builds
 * the concrete path and asks buildLocation for the breadcrumb text. conflictsAmong groups the
 * writers by channel. The free functions handle the pattern syntax and read single fields, with an
 * empty or zero answer where a field does not fit.
 */
#include "outputchannelconflictvalidator.h"

#include <protobufreflection.h>
#include <yamlconversion.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <algorithm>

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

bool OutputChannelConflictValidator::isValidChannelId(KavoriId::Raw id)
{
    return id != 0 && id != idNone;
}

void OutputChannelConflictValidator::clear()
{
    m_writerEntries.clear();
    m_systemWriters.clear();
    m_profiles.clear();
    m_entrySegments.clear();
    m_segmentExpressions.clear();
    // An expression without a pattern matches any text, so after a clear isWriterField relies on
    // the empty entry table, not on this, to say no.
    m_writerFieldExpression = QRegularExpression();
}

// Fails as a whole: one row that has no path or is not a map rejects the document, as does a
// missing or empty list. Rows read before the failure stay in entries, so the caller should pass a
// list it can throw away. Label and location may be empty.
bool loadWriterEntries(const QVariant &document, const QString &messageType,
                       QList<OutputChannelConflictValidator::WriterEntry> &entries)
{
    if (messageType.isEmpty() || yamlIsNull(document) || !yamlIsMap(document))
        return false;
    const QVariant writers = yamlDocumentToMap(document).value(QStringLiteral("writers"));
    for (const QVariant &itemValue : yamlIsList(writers) ? yamlToList(writers) : QVariantList()) {
        const QVariantMap item = yamlIsMap(itemValue) ? yamlToMap(itemValue) : QVariantMap();
        const QString path = yamlToString(item.value(QStringLiteral("path")));
        if (path.isEmpty())
            return false;
        entries.append({messageType, path, yamlToString(item.value(QStringLiteral("label"))),
                        yamlToString(item.value(QStringLiteral("location")))});
    }
    return !entries.isEmpty();
}

// Loads into locals and fills the members after the last check, so a failure on the way leaves the
// tables as empty as clear made them.
bool OutputChannelConflictValidator::buildWriterTables(const QString &profilesPath, const QString &writersPath,
                                                       const QString &messageType)
{
    clear();
    if (profilesPath.isEmpty() || writersPath.isEmpty() || messageType.isEmpty())
        return false;
    const std::optional<QVariant> profilesDocument = loadYamlFile(profilesPath);
    if (!profilesDocument)
        return false;
    const std::optional<QVariant> writersDocument = loadYamlFile(writersPath);
    if (!writersDocument)
        return false;

    QHash<QString, LocationProfile> profiles;
    QList<WriterEntry> entries;
    QList<SystemWriterChannel> systemChannels;
    if (!loadProfiles(*profilesDocument, profiles) || !loadWriterEntries(*writersDocument, messageType, entries)
        || !loadSystemWriters(*writersDocument, systemChannels))
        return false;

    m_profiles = profiles;
    m_writerEntries = entries;
    // A module has no field, so it gets a path built from its name and channel, and the name alone
    // serves as its location.
    for (const SystemWriterChannel &channel : systemChannels)
        m_systemWriters.append(
            {channel.first, QStringLiteral("#system/%1/%2").arg(channel.second).arg(channel.first), channel.second});

    QStringList alternatives;
    for (const WriterEntry &entry : m_writerEntries) {
        m_entrySegments.append(splitPathPattern(entry.path));
        alternatives.append(QStringLiteral("(?:%1)").arg(segmentPatternToRegex(entry.path)));
    }
    // The outer group makes both anchors hold for every alternative; without it ^ would bind to
    // the first alone and $ to the last. The pattern "a.b[].c" matches "a.b[2].c" but not
    // "a.b[2]".
    m_writerFieldExpression = QRegularExpression(QStringLiteral("^(?:%1)$").arg(alternatives.join(u'|')));
    m_writerFieldExpression.optimize();
    for (const LocationProfile &profile : std::as_const(m_profiles)) {
        for (const LocationStep &step : profile.steps) {
            if (!step.writerLabel && !m_segmentExpressions.contains(step.segment)) {
                QRegularExpression expression(segmentPatternToRegex(step.segment));
                expression.optimize();
                m_segmentExpressions.insert(step.segment, expression);
            }
        }
    }
    return true;
}

QList<OutputChannelWriter> OutputChannelConflictValidator::collectAllWriters(const Message &message) const
{
    QList<OutputChannelWriter> writers;
    const QString typeName = QString::fromStdString(message.GetDescriptor()->name());
    for (const WriterEntry &entry : m_writerEntries) {
        if (entry.messageType == typeName)
            collectWriters(message, entry, writers);
    }
    // Appended whatever the message type, so a single field set to a module's channel already
    // makes two writers.
    writers.append(m_systemWriters);
    return writers;
}

QList<OutputChannelConflict> OutputChannelConflictValidator::findConflicts(const Message &message) const
{
    return conflictsAmong(collectAllWriters(message));
}

// Writers keep their given order within a channel. The channel name is left empty for the caller
// to fill.
QList<OutputChannelConflict> OutputChannelConflictValidator::conflictsAmong(const QList<OutputChannelWriter> &writers)
{
    QHash<KavoriId::Raw, QList<OutputChannelWriter>> byChannel;
    for (const OutputChannelWriter &writer : writers)
        byChannel[writer.channelId].append(writer);
    QList<OutputChannelConflict> conflicts;
    for (auto it = byChannel.cbegin(); it != byChannel.cend(); ++it) {
        if (it.value().size() > 1)
            conflicts.append({it.key(), QString(), it.value()});
    }
    // QHash iterates in no fixed order; without the sort, equal scans could list their conflicts
    // differently.
    std::sort(conflicts.begin(), conflicts.end(),
              [](const OutputChannelConflict &a, const OutputChannelConflict &b) { return a.channelId < b.channelId; });
    return conflicts;
}

bool OutputChannelConflictValidator::isWriterField(const QString &fieldPath) const
{
    if (fieldPath.isEmpty() || m_writerEntries.isEmpty())
        return false;
    return m_writerFieldExpression.match(fieldPath).hasMatch();
}

// ---- The writer walk ----

void OutputChannelConflictValidator::collectWriters(const Message &message, const WriterEntry &entry,
                                                    QList<OutputChannelWriter> &writers) const
{
    // Rows of m_entrySegments run parallel to m_writerEntries. Of two equal entries the first is
    // found, which has the same path and so the same segments; an entry from outside the table is
    // split on the spot.
    const qsizetype row = m_writerEntries.indexOf(entry);
    const QList<PathSegment> segments = row >= 0 && row < m_entrySegments.size() ? m_entrySegments.at(row)
                                                                                 : splitPathPattern(entry.path);
    if (segments.isEmpty())
        return;
    StepTextCache cache;
    visitSegment(message, message, segments, 0, QString(), entry, writers, cache);
}

// Handles segment k on the message reached so far and recurses for the next. prefix is the
// concrete path up to here, with zero-based indices: "b[]" under prefix "a" with two elements
// visits "a.b[0]" and "a.b[1]". root goes along unchanged, because buildLocation resolves its
// paths from the top. A field at the end of the pattern has to be a uint32 and one in the middle a
// message; others yield nothing.
void OutputChannelConflictValidator::visitSegment(const Message &root, const Message &current,
                                                  const QList<PathSegment> &segments, int k, const QString &prefix,
                                                  const WriterEntry &entry, QList<OutputChannelWriter> &writers,
                                                  StepTextCache &cache) const
{
    if (k >= segments.size())
        return;
    const PathSegment &segment = segments.at(k);
    const FieldDescriptor *field = current.GetDescriptor()->FindFieldByName(segment.name.toStdString());
    // A pattern whose "[]" marks disagree with the field ends its branch: reflection would abort
    // on the wrong kind of access.
    if (!field || field->is_repeated() != segment.repeated)
        return;
    const bool last = k == segments.size() - 1;
    const auto *reflection = current.GetReflection();
    // Drops identities that name no channel before the costlier location is built.
    const auto append = [&](KavoriId::Raw id, const QString &path) {
        if (isValidChannelId(id))
            writers.append({id, path, buildLocation(root, path, entry, &cache)});
    };
    if (segment.repeated) {
        const int n = reflection->FieldSize(current, field);
        for (int i = 0; i < n; ++i) {
            const QString piece = indexedSegmentName(segment.name, i);
            const QString path = prefix.isEmpty() ? piece : prefix + u'.' + piece;
            if (last) {
                if (field->type() == FieldDescriptor::TYPE_UINT32)
                    append(reflection->GetRepeatedUInt32(current, field, i), path);
            } else if (field->type() == FieldDescriptor::TYPE_MESSAGE) {
                visitSegment(root, reflection->GetRepeatedMessage(current, field, i), segments, k + 1, path, entry,
                             writers, cache);
            }
        }
        return;
    }
    const QString path = prefix.isEmpty() ? segment.name : prefix + u'.' + segment.name;
    if (last) {
        if (field->type() == FieldDescriptor::TYPE_UINT32)
            append(reflection->GetUInt32(current, field), path);
    } else if (field->type() == FieldDescriptor::TYPE_MESSAGE) {
        // GetMessage of an unset field is the default instance: nothing is created.
        visitSegment(root, reflection->GetMessage(current, field), segments, k + 1, path, entry, writers, cache);
    }
}

QString OutputChannelConflictValidator::buildLocation(const Message &root, const QString &fieldPath,
                                                      const WriterEntry &entry) const
{
    return buildLocation(root, fieldPath, entry, nullptr);
}

// Builds the breadcrumb from the steps of the entry's profile. A required step that does not match
// or has no text gives up the whole breadcrumb for the plain label, while an optional one is left
// out. With label "Speed", step texts "Axis 3" and "Motor" and labelPrefix set, the result is
// "Speed: Axis 3 → Motor".
QString OutputChannelConflictValidator::buildLocation(const Message &root, const QString &fieldPath,
                                                      const WriterEntry &entry, StepTextCache *cache) const
{
    const auto profileIt = m_profiles.constFind(entry.location);
    if (profileIt == m_profiles.cend())
        return entry.label;
    const LocationProfile &profile = *profileIt;
    QStringList parts;
    for (const LocationStep &step : profile.steps) {
        if (step.writerLabel) {
            if (!entry.label.isEmpty())
                parts.append(entry.label);
            continue;
        }
        QString prefix;
        int index = 1;
        const auto expression = m_segmentExpressions.constFind(step.segment);
        const bool matched = expression != m_segmentExpressions.cend()
            ? matchSegmentPrefix(fieldPath, *expression, prefix, index)
            : matchSegmentPrefix(fieldPath, step.segment, prefix, index);
        if (!matched) {
            if (step.optional)
                continue;
            return entry.label;
        }
        QString text;
        // The index needs no place in the key: it is read from the prefix, so for one step equal
        // prefixes mean equal indices. The step's address serves as its identity and holds while
        // m_profiles is unchanged, so the cache must not outlive a reload.
        const QPair<const LocationStep *, QString> key(&step, prefix);
        const auto cached = cache ? cache->constFind(key) : StepTextCache::const_iterator();
        if (cache && cached != cache->cend()) {
            text = *cached;
        } else {
            const Message *item = messageAtPath(root, prefix);
            // A missing item and an empty text end the step alike.
            if (item)
                text = stepText(*item, step, index);
            // Empty texts are stored as well, so a failing step is not worked out again for each
            // writer below the same item.
            if (cache)
                cache->insert(key, text);
        }
        if (text.isEmpty()) {
            if (step.optional)
                continue;
            return entry.label;
        }
        parts.append(text);
    }
    if (parts.isEmpty())
        return entry.label;
    const QString joined = parts.join(QStringLiteral(" \u2192 "));
    return profile.labelPrefix ? entry.label + QStringLiteral(": ") + joined : joined;
}

// Takes the main text from the first configured source: lookup, field, then enum name. The title
// steps in when that text is empty. The numbers come last, so they can follow a title too.
QString OutputChannelConflictValidator::stepText(const Message &item, const LocationStep &step, int index) const
{
    QString text;
    if (!step.lookupField.isEmpty()) {
        const QString value = readStringField(item, step.lookupField);
        text = step.lookupValues.value(value, value);
        if (!step.appendField.isEmpty()) {
            const QString appended = readStringField(item, step.appendField);
            if (!appended.isEmpty())
                text += step.appendSeparator + appended;
        }
    } else if (!step.field.isEmpty()) {
        text = readStringField(item, step.field);
    } else if (!step.enumField.isEmpty()) {
        text = readEnumName(item, step.enumField);
    }
    if (text.isEmpty() && !step.title.isEmpty())
        text = substituteIndex(step.title, index);
    if (!step.appendHexField.isEmpty()) {
        // The cast undoes the one in readIntField: 4294967295 arrives as -1 and prints as
        // ffffffff. Zero, also the answer for a missing field, adds nothing.
        const auto h = static_cast<uint32_t>(readIntField(item, step.appendHexField));
        if (h != 0)
            text += QStringLiteral(" (0x%1)").arg(QString::number(h, 16));
    }
    if (!step.appendIntField.isEmpty()) {
        const int32_t n = readIntField(item, step.appendIntField);
        if (!(step.appendIntSkipZero && n == 0))
            text += step.appendIntPrefix + QString::number(n) + step.appendIntSuffix;
    }
    return text;
}

// "a.b[].c" becomes a, then b marked repeated, then c. Empty parts are skipped, so an empty
// pattern gives no segments and collectWriters stops at once.
QList<PathSegment> splitPathPattern(const QString &pattern)
{
    QList<PathSegment> segments;
    for (const QString &part : pattern.split(u'.', Qt::SkipEmptyParts)) {
        if (part.endsWith(QStringLiteral("[]")))
            segments.append({part.chopped(2), true});
        else
            segments.append({part, false});
    }
    return segments;
}

// The format has to fit the expression from segmentPatternToRegex, or the paths built by the walk
// would match no pattern with "[]".
QString indexedSegmentName(const QString &name, int index)
{
    return name + u'[' + QString::number(index) + u']';
}

// Escapes all but ASCII letters, digits and the underscore. Those must stay bare, since a
// backslash can give them another meaning, as in \d for a digit.
static QString escapedPart(QStringView part)
{
    QString out;
    out.reserve(part.size() * 2);
    for (const QChar c : part) {
        const char16_t u = c.unicode();
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
        if (!plain)
            out += u'\\';
        out += c;
    }
    return out;
}

// Writes each "[]" as a captured number, so that the element index can be read back: "a.b[]" turns
// into a\.b\[(\d+)\]. No anchors are added; a caller that needs them wraps the result.
QString segmentPatternToRegex(const QString &pattern)
{
    QString out;
    for (const QString &part : pattern.split(u'.', Qt::SkipEmptyParts)) {
        if (!out.isEmpty())
            out += QStringLiteral("\\.");
        if (part.endsWith(QStringLiteral("[]")))
            out += escapedPart(QStringView(part).chopped(2)) + QStringLiteral("\\[(\\d+)\\]");
        else
            out += escapedPart(part);
    }
    return out;
}

// Gives the matched text and a one-based index for display. On "a[0].b[4].c" the pattern "a[].b[]"
// yields prefix "a[0].b[4]" and index 5, taken from the last bracket. A pattern without brackets
// yields index 1; without a match both outputs stay untouched.
bool matchSegmentPrefix(const QString &fieldPath, const QRegularExpression &expression, QString &prefix, int &index)
{
    const QRegularExpressionMatch match = expression.match(fieldPath);
    if (!match.hasMatch())
        return false;
    prefix = match.captured(0);
    index = 1;
    for (int group = match.lastCapturedIndex(); group >= 1; --group) {
        const QString captured = match.captured(group);
        if (!captured.isEmpty()) {
            index = captured.toInt() + 1;
            break;
        }
    }
    return true;
}

bool matchSegmentPrefix(const QString &fieldPath, const QString &segmentPattern, QString &prefix, int &index)
{
    return matchSegmentPrefix(fieldPath, QRegularExpression(segmentPatternToRegex(segmentPattern)), prefix, index);
}

const Message *messageAtPath(const Message &root, const QString &path)
{
    return readMessageByPath(&root, path);
}

// Repeated fields count as missing, because the singular getters used by the readers below must
// not be called on them.
static const FieldDescriptor *singularField(const Message &message, const QString &fieldName)
{
    const FieldDescriptor *field = message.GetDescriptor()->FindFieldByName(fieldName.toStdString());
    return field && !field->is_repeated() ? field : nullptr;
}

QString readStringField(const Message &message, const QString &fieldName)
{
    const FieldDescriptor *field = singularField(message, fieldName);
    if (!field || field->type() != FieldDescriptor::TYPE_STRING)
        return {};
    return QString::fromStdString(message.GetReflection()->GetString(message, field));
}

QString readEnumName(const Message &message, const QString &fieldName)
{
    const FieldDescriptor *field = singularField(message, fieldName);
    if (!field || field->type() != FieldDescriptor::TYPE_ENUM)
        return {};
    const auto *value = message.GetReflection()->GetEnum(message, field);
    return value ? QString::fromStdString(value->name()) : QString();
}

// Reads both 32-bit kinds through one signed type, so a caller that wants the unsigned value has
// to cast back. Zero also stands for a missing field or one of another type.
int32_t readIntField(const Message &message, const QString &fieldName)
{
    const FieldDescriptor *field = singularField(message, fieldName);
    if (!field)
        return 0;
    if (field->type() == FieldDescriptor::TYPE_INT32)
        return message.GetReflection()->GetInt32(message, field);
    if (field->type() == FieldDescriptor::TYPE_UINT32)
        return static_cast<int32_t>(message.GetReflection()->GetUInt32(message, field));
    return 0;
}

// Replaces every mark: "Axis %index%" with 3 gives "Axis 3". A title without a mark comes back as
// it is.
QString substituteIndex(const QString &title, int index)
{
    QString out = title;
    return out.replace(QStringLiteral("%index%"), QString::number(index));
}
