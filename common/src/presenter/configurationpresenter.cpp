/*
 * Holds four protobuf messages (function, volatile, device and client), each mounted in its own
 * ConfigRoot, and changes them through commands that name fields by path. A set or update call
 * must mount a message first; after that, modify picks the root and applyCommand runs the command,
 * raises the iteration counter, emits configChanged with a copy and refreshes the cached channels
 * and enumerations, and modify finally calls the hook for that type. Edits leave their old value
 * in an undo history kept per tag, and undo and redo replay those entries through the same
 * applyCommand. Commands that shift or replace elements drop the history entries whose paths they
 * make stale.
 */
#include "configurationpresenter.h"

#include "configchannellistmodel.h"
#include "configenumlistmodel.h"
#include "configfieldlistmodel.h"
#include "configlistmodel.h"
#include "configmapmodel.h"
#include "configmodel.h"
#include "configtablemodel.h"
#include "configvariantlistmodel.h"
#include "configurationpresenter_p.h"
#include "propertysetter.h"
#include "protobufreflection.h"

#include "messages.pb.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSize>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/util/message_differencer.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

namespace {

// QML and queued calls name the command types before the program entry runs.
const int registeredCommandTypes = [] {
    qRegisterMetaType<ConfigurationCommand>("ConfigurationCommand");
    return qRegisterMetaType<ConfigurationCommand::Cmd>("ConfigurationCommand::Cmd");
}();

// New() on the source yields the same concrete type, so this deep copy works without knowing the
// schema. Receivers of a copy are not affected by later edits of the mounted message.
std::shared_ptr<Message> copyOf(const Message &message)
{
    std::shared_ptr<Message> copy(message.New());
    copy->CopyFrom(message);
    return copy;
}

// Where a path's field lies: the message holding it, the field, and for "name[i]" the element
// index with a negative i counted from the end.
template<typename M>
struct FieldAt
{
    // M is either Message or const Message, and that choice decides in locateField whether the
    // lookup is read-only.
    M *parent = nullptr;
    const FieldDescriptor *field = nullptr;
    bool indexed = false;
    // Already counted from the start once locateField has run. It stays -1 for a plain name and
    // can lie outside the list when error is invalidIndex.
    int index = -1;
    QString parentPath;
    QString last;
    // The log text of the first piece that failed; null when the field was found.
    const char *error = nullptr;
};

// These are named arrays, not repeated literals, because logLocateError tells the errors apart by
// address.
constexpr char invalidPath[] = "Invalid path";
constexpr char invalidField[] = "Invalid field";
constexpr char invalidIndex[] = "Invalid index";

// Splits off the last piece of the path, finds the message that holds it and then looks the field
// up by name. For "a.b[-1]" with three elements in b, the parent is a, the field is b and the
// index becomes -1 + 3 = 2. A repeated field named without an index is accepted here, so callers
// that need a single value must check for it.
template<typename M>
FieldAt<M> locateField(M *message, const QString &path)
{
    FieldAt<M> at;
    std::tie(at.parentPath, at.last) = splitFieldPath(path);
    if constexpr (std::is_const_v<M>)
        at.parent = readMessageByPath(message, at.parentPath);
    else
        at.parent = findMessageByPath(message, at.parentPath);
    if (!at.parent) {
        at.error = invalidPath;
        return at;
    }
    at.indexed = at.last.contains(QLatin1Char('['));
    const QString name = at.indexed ? splitIndexedName(at.last).first : at.last;
    at.field = name.isEmpty() ? nullptr : at.parent->GetDescriptor()->FindFieldByName(name.toStdString());
    // An index on a field that is not repeated counts as an invalid field, since FieldSize below
    // may be asked of repeated fields only.
    if (!at.field || (at.indexed && !at.field->is_repeated())) {
        at.field = nullptr;
        at.error = invalidField;
        return at;
    }
    if (at.indexed) {
        const int size = at.parent->GetReflection()->FieldSize(*at.parent, at.field);
        const int index = splitIndexedName(at.last).second;
        // With three elements, -1 gives 2 and -3 gives 0, while -4 gives -1 and is refused, as is
        // 3. On an empty list no index passes.
        at.index = index < 0 ? index + size : index;
        if (at.index < 0 || at.index >= size)
            at.error = invalidIndex;
    }
    return at;
}

template<typename M>
void logLocateError(const FieldAt<M> &at, const QString &path)
{
    // Compares pointers, not text. The whole path is logged when the parent was not found,
    // otherwise just the last piece, because the part before it was good.
    if (at.error == invalidPath)
        qInfo() << at.error << path;
    else
        qInfo() << at.error << at.last;
}

// Compares paths as text, so both must write their indices the same way. "a.b" covers "a.b",
// "a.b.c" and "a.b[0]" but not "a.bc". An empty ancestor stands for the whole message and covers
// every path.
bool isAtOrBelow(const QString &path, const QString &ancestor)
{
    if (ancestor.isEmpty() || path == ancestor)
        return true;
    if (!path.startsWith(ancestor) || path.size() == ancestor.size())
        return false;
    // Reading this character is within bounds because equal lengths were ruled out above. It must
    // begin a new piece or an index, or else the match is just a shared prefix of two names.
    const QChar next = path.at(ancestor.size());
    return next == QLatin1Char('.') || next == QLatin1Char('[');
}

// Takes 64-bit arguments so that the limits of both qint32 and quint32 fit without wrapping.
bool inRange(qlonglong value, qlonglong low, qlonglong high)
{
    return value >= low && value <= high;
}

} // namespace

namespace configurationfields {

// The root message has an empty path, and its fields must not start with a dot.
QString joinPath(const QString &parent, const QString &last)
{
    return parent.isEmpty() ? last : parent + QLatin1Char('.') + last;
}

// Converts a value from QML into the form setValueAtPath compares with the current one and then
// stores. An empty optional means the value is refused, so out-of-range numbers are turned down
// instead of being wrapped or cut.
std::optional<QVariant> valueForField(const FieldDescriptor *field, const QVariant &value)
{
    bool ok = false;
    switch (field->type()) {
    case FieldDescriptor::TYPE_DOUBLE: {
        const double number = value.toDouble(&ok);
        return ok ? std::optional<QVariant>(number) : std::nullopt;
    }
    case FieldDescriptor::TYPE_FLOAT: {
        const double number = value.toDouble(&ok);
        // Rounding through float first gives the value the field can really hold: 0.1 becomes
        // about 0.10000000149. Without it, setting 0.1 again would look like a change each time.
        return ok ? std::optional<QVariant>(double(float(number))) : std::nullopt;
    }
    case FieldDescriptor::TYPE_INT64:
    case FieldDescriptor::TYPE_SFIXED64:
    case FieldDescriptor::TYPE_SINT64: {
        const qlonglong number = value.toLongLong(&ok);
        return ok ? std::optional<QVariant>(number) : std::nullopt;
    }
    case FieldDescriptor::TYPE_UINT64:
    case FieldDescriptor::TYPE_FIXED64: {
        const qulonglong number = value.toULongLong(&ok);
        return ok ? std::optional<QVariant>(number) : std::nullopt;
    }
    case FieldDescriptor::TYPE_INT32:
    case FieldDescriptor::TYPE_SFIXED32:
    case FieldDescriptor::TYPE_SINT32: {
        // Read as 64 bits and checked before narrowing: 2147483647 passes, 2147483648 is refused.
        const qlonglong number = value.toLongLong(&ok);
        if (!ok || !inRange(number, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()))
            return std::nullopt;
        return QVariant(int(number));
    }
    case FieldDescriptor::TYPE_UINT32:
    case FieldDescriptor::TYPE_FIXED32: {
        // Read as signed so that -1 is seen as negative and refused, not turned into 4294967295.
        // The upper limit 4294967295 still fits in the signed 64-bit number.
        const qlonglong number = value.toLongLong(&ok);
        if (!ok || !inRange(number, 0, std::numeric_limits<quint32>::max()))
            return std::nullopt;
        return QVariant(uint(number));
    }
    case FieldDescriptor::TYPE_BOOL:
        // A boolean is not refused: whatever QVariant cannot convert counts as false.
        return QVariant(value.toBool());
    case FieldDescriptor::TYPE_STRING:
        if (!value.canConvert<QString>())
            return std::nullopt;
        return QVariant(value.toString());
    case FieldDescriptor::TYPE_ENUM: {
        // The number is tried first, so the text "3" is taken as the value 3 and a name is looked
        // up just when this conversion fails.
        const int number = value.toInt(&ok);
        const auto *type = field->enum_type();
        if (!ok) {
            // QML may name the value as the schema does.
            const auto *named = type->FindValueByName(value.toString().toStdString());
            if (!named || value.typeId() != QMetaType::QString)
                return std::nullopt;
            return QVariant(named->number());
        }
        // A closed enumeration would keep an unknown number aside as an unknown field.
        if (type->file()->syntax() == google::protobuf::FileDescriptor::SYNTAX_PROTO2
            && !type->FindValueByNumber(number))
            return std::nullopt;
        // With an open enumeration, as in proto3, a number that has no name also gets here and is
        // stored as it is.
        return QVariant(number);
    }
    // Bytes travel as a list of numbers from 0 to 255. A byte array is unpacked into such a list,
    // and text is refused because it does not say which encoding is meant.
    case FieldDescriptor::TYPE_BYTES: {
        if (value.typeId() == QMetaType::QByteArray) {
            QVariantList list;
            // The cast to uchar keeps bytes above 127 positive where char is signed: 0xFF gives
            // 255, not -1.
            for (const char byte : value.toByteArray())
                list.append(int(uchar(byte)));
            return QVariant(list);
        }
        if (value.typeId() == QMetaType::QString || !value.canConvert<QVariantList>())
            return std::nullopt;
        QVariantList list;
        for (const QVariant &element : value.toList()) {
            const int byte = element.toInt(&ok);
            // One bad element refuses the whole list, so a field is not written in part.
            if (!ok || !inRange(byte, 0, 255))
                return std::nullopt;
            list.append(byte);
        }
        return QVariant(list);
    }
    // A message has no single value to store. setValueAtPath returns for such fields before it
    // asks for a conversion.
    case FieldDescriptor::TYPE_MESSAGE:
    case FieldDescriptor::TYPE_GROUP:
        return std::nullopt;
    }
    return std::nullopt;
}

// Creates an empty element of the field's message type without adding it to the parent, so the
// caller owns it until it hands it over. Using the parent's own factory makes the type match the
// parent, also for messages built at run time.
Message *newElement(Message *parent, const FieldDescriptor *field)
{
    return parent->GetReflection()->GetMessageFactory()->GetPrototype(field->message_type())->New();
}

} // namespace configurationfields

using namespace configurationfields;

// The three caches start as empty messages, not null pointers, because refreshCache compares
// against them and fills them in place.
ConfigurationPresenter::ConfigurationPresenter(ChannelManager *channelManager, const QString &packageName,
                                               const google::protobuf::EnumDescriptor *anchor)
    : m_userChannels(std::make_shared<api::Channels>()), m_userEnums(std::make_shared<api::UserEnums>()),
      m_enumAssociations(std::make_shared<api::EnumAssociations>()), m_channelManager(channelManager)
{
    m_root = new ConfigRoot(Function, packageName, anchor, this);
    emit rootChanged(m_root);
    m_volatileRoot = new ConfigRoot(Volatile, packageName, anchor, this);
    emit volatileRootChanged(m_volatileRoot);
    m_deviceRoot = new ConfigRoot(Device, packageName, anchor, this);
    emit deviceRootChanged(m_deviceRoot);
    m_clientRoot = new ConfigRoot(Client, packageName, anchor, this);
    emit clientRootChanged(m_clientRoot);
}

ConfigurationPresenter::~ConfigurationPresenter() = default;

ConfigurationPresenter::MessagePointer ConfigurationPresenter::configuration() const
{
    return m_root->sharedMessage();
}

ConfigurationPresenter::MessagePointer ConfigurationPresenter::volatileConfiguration() const
{
    return m_volatileRoot->sharedMessage();
}

ConfigurationPresenter::MessagePointer ConfigurationPresenter::deviceConfiguration() const
{
    return m_deviceRoot->sharedMessage();
}

ConfigurationPresenter::MessagePointer ConfigurationPresenter::clientConfiguration() const
{
    return m_clientRoot->sharedMessage();
}

// Returns 0 both for a count of zero and for no count at all; the flag, which must not be null,
// tells the two apart. It is false when nothing is mounted or the message has no single
// "iteration" field.
static unsigned iterationOf(const ConfigRoot *root, bool *hasIterationCount)
{
    Q_ASSERT(hasIterationCount);
    *hasIterationCount = false;
    const Message *message = root->message();
    if (!message)
        return 0;
    const FieldDescriptor *field = message->GetDescriptor()->FindFieldByName("iteration");
    if (!field || field->is_repeated())
        return 0;
    *hasIterationCount = true;
    return fieldValue(message, field).toUInt();
}

unsigned ConfigurationPresenter::configurationIteration(bool *hasIterationCount) const
{
    return iterationOf(m_root, hasIterationCount);
}

unsigned ConfigurationPresenter::volatileConfigurationIteration(bool *hasIterationCount) const
{
    return iterationOf(m_volatileRoot, hasIterationCount);
}

unsigned ConfigurationPresenter::deviceConfigurationIteration(bool *hasIterationCount) const
{
    return iterationOf(m_deviceRoot, hasIterationCount);
}

// Emits on every call, also when the state stays the same.
void ConfigurationPresenter::setActive(bool active)
{
    m_active = active;
    emit activeChanged(m_active);
}

bool ConfigurationPresenter::set_currentFilename(const QString &currentFilename)
{
    return assignAndNotify(this, m_currentFilename, currentFilename, &ConfigurationPresenter::currentFilenameChanged);
}

// A null message is ignored and the current configuration stays. The histories go first because
// their paths and old values belong to the message being replaced.
void ConfigurationPresenter::setBinaryConfiguration(std::shared_ptr<Message> config)
{
    if (!config)
        return;
    clearUndoStack();
    QElapsedTimer elapsed;
    elapsed.start();
    // This alters the caller's own object. Fields the schema does not know are removed so that
    // they do not travel on into copies.
    config->DiscardUnknownFields();
    // A directly connected slot receives the message before it is mounted, so changes it makes
    // there are mounted too.
    emit justBeforeMountingConfig(config);
    m_root->setMessage(config);
    emit justAfterMountingConfig(m_root->sharedMessage());
    // Copied after both mounting signals, so that what their direct slots did to the mounted
    // message is included. The hook and configChanged share this one copy.
    const std::shared_ptr<Message> copy = copyOf(*m_root->mountedMessage());
    // Refreshed before the hook and configChanged so that both can rely on caches that were
    // already compared with the new message.
    refreshCaches();
    configurationUpdated(copy);
    emit configChanged(copy);
    qInfo() << "Set configuration took" << elapsed.elapsed() << "ms";
}

void ConfigurationPresenter::setBinaryVolatileConfiguration(std::shared_ptr<Message> config)
{
    mountBeside(m_volatileRoot, std::move(config), &ConfigurationPresenter::volatileConfigurationUpdated);
}

void ConfigurationPresenter::setBinaryDeviceConfiguration(std::shared_ptr<Message> config)
{
    mountBeside(m_deviceRoot, std::move(config), &ConfigurationPresenter::deviceConfigurationUpdated);
}

// The volatile and device messages are mounted as they come: no caches hang on them.
void ConfigurationPresenter::mountBeside(ConfigRoot *root, std::shared_ptr<Message> config,
                                         void (ConfigurationPresenter::*updated)(std::shared_ptr<Message>))
{
    if (!config)
        return;
    clearUndoStack();
    // Taken before mounting, so configChanged carries the message as it arrived even if the root
    // or the hook alters the original.
    const std::shared_ptr<Message> copy = copyOf(*config);
    root->setMessage(config);
    (this->*updated)(config);
    emit configChanged(copy);
}

void ConfigurationPresenter::setBinaryClientConfiguration(std::shared_ptr<Message> config)
{
    if (!config)
        return;
    clearUndoStack();
    // Mounts a copy, so the caller's message and the mounted one stay separate.
    m_clientRoot->setMessage(copyOf(*config));
    clientConfigurationUpdated(m_clientRoot->sharedMessage());
    // Only the channels are looked up again here. refreshCache asks the function root first, so
    // the client's channels are used when that root yields none.
    refreshCache(QStringLiteral("userChannels"), m_userChannels, &ConfigurationPresenter::userChannelsChanged);
    emit configChanged(copyOf(*m_clientRoot->mountedMessage()));
}

// Swaps the function message quietly: unlike setBinaryConfiguration it keeps the undo histories
// and the caches, calls no hook and emits no configChanged. Entries already in the histories are
// later replayed against the new message.
void ConfigurationPresenter::updateBinaryConfiguration(std::shared_ptr<Message> config)
{
    if (!config)
        return;
    emit justBeforeMountingConfig(config);
    m_root->setMessage(config);
    emit justAfterMountingConfig(m_root->sharedMessage());
}

// Unmounts the function, volatile and device messages. The client message stays mounted, as it
// does not belong to the file being closed.
void ConfigurationPresenter::close()
{
    m_active = false;
    emit activeChanged(false);
    m_root->clear();
    m_volatileRoot->clear();
    m_deviceRoot->clear();
    set_currentFilename(QString());
    // The histories are shared by all four roots, so undo steps for the client configuration go as
    // well.
    clearUndoStack();
}

// This and the three hooks below do nothing here. They are called after a message is mounted and,
// through callHook, after a published command.
void ConfigurationPresenter::configurationUpdated(std::shared_ptr<Message>) { }

void ConfigurationPresenter::volatileConfigurationUpdated(std::shared_ptr<Message>) { }

void ConfigurationPresenter::deviceConfigurationUpdated(std::shared_ptr<Message>) { }

void ConfigurationPresenter::clientConfigurationUpdated(std::shared_ptr<Message>) { }

// Takes a plain int because history entries store the type that way. An unknown type gives null,
// which callers check for.
ConfigRoot *ConfigurationPresenter::rootOfType(int type) const
{
    switch (type) {
    case Volatile:
        return m_volatileRoot;
    case Function:
        return m_root;
    case Device:
        return m_deviceRoot;
    case Client:
        return m_clientRoot;
    default:
        return nullptr;
    }
}

void ConfigurationPresenter::callHook(int type, std::shared_ptr<Message> copy)
{
    switch (type) {
    case Volatile:
        volatileConfigurationUpdated(std::move(copy));
        break;
    case Function:
        configurationUpdated(std::move(copy));
        break;
    case Device:
        deviceConfigurationUpdated(std::move(copy));
        break;
    case Client:
        clientConfigurationUpdated(std::move(copy));
        break;
    default:
        break;
    }
}

// Takes the message at the path from the first root that has it, the function root before the
// client root, and copies it into the cache. The signal goes out only after a real change.
template<typename Cache, typename Signal>
void ConfigurationPresenter::refreshCache(const QString &path, const std::shared_ptr<Cache> &cache, Signal changed)
{
    const Message *found = nullptr;
    for (const ConfigRoot *root : {m_root, m_clientRoot}) {
        if (root->hasMessage() && (found = readMessageByPath(root->message(), path)))
            break;
    }
    // Said also of a path the configuration's kind has no field for: this program's client
    // configuration has no enumerations, and every edit of it tells so, twice, in the log.
    if (!found) {
        qInfo() << "Invalid path" << path;
        return;
    }
    // CopyFrom needs both messages to be of the same type and aborts otherwise, so a field of this
    // name with another type is passed over.
    if (found->GetDescriptor() != cache->GetDescriptor())
        return;
    // This runs after every published command, so equal content must not signal, or listeners
    // would update on each unrelated edit.
    if (google::protobuf::util::MessageDifferencer::Equals(*found, *cache))
        return;
    // Filled in place instead of replaced, so holders of the shared pointer see the new content.
    cache->CopyFrom(*found);
    emit(this->*changed)(cache);
}

void ConfigurationPresenter::refreshCaches()
{
    refreshCache(QStringLiteral("userChannels"), m_userChannels, &ConfigurationPresenter::userChannelsChanged);
    refreshCache(QStringLiteral("userEnums"), m_userEnums, &ConfigurationPresenter::userEnumsChanged);
    refreshCache(QStringLiteral("enumAssociations"), m_enumAssociations,
                 &ConfigurationPresenter::enumAssociationsChanged);
}

// The context item only decides which undo history an edit goes to. Without a mounted message the
// command is logged and dropped.
void ConfigurationPresenter::modify(QQuickItem *context, ConfigurationCommand::Cmd cmd, const QString &path,
                                    const QVariant &value, ConfigType type)
{
    const QString undoTag = undoTagFor(context);
    ConfigRoot *root = rootOfType(type);
    if (!root)
        return;
    if (!root->hasMessage()) {
        qInfo() << (type == Volatile ? "No rt config" : "No config");
        return;
    }
    // The hook runs last and gets a fresh copy, taken after the slots of configChanged and the
    // cache refresh have run.
    if (applyCommand(root, undoTag, cmd, path, value, false))
        callHook(type, copyOf(*root->mountedMessage()));
}

// Without a context item the edit goes to the common history for items that have no tag.
void ConfigurationPresenter::modify(ConfigurationCommand::Cmd cmd, const QString &path, const QVariant &value,
                                    ConfigType type)
{
    modify(nullptr, cmd, path, value, type);
}

// An invalid QVariant means the type, the message, the path or the index was not found. Negative
// indices are allowed, and nothing is created on the way because the lookup is const.
QVariant ConfigurationPresenter::read(const QString &path, ConfigType type)
{
    const ConfigRoot *root = rootOfType(type);
    if (!root)
        return {};
    if (!root->hasMessage()) {
        qInfo() << "No config";
        return {};
    }
    const FieldAt<const Message> at = locateField<const Message>(root->message(), path);
    if (at.error) {
        logLocateError(at, path);
        return {};
    }
    return at.indexed ? repeatedFieldValue(at.parent, at.field, at.index) : fieldValue(at.parent, at.field);
}

// Does not use locateField because the last piece must be a bare field name: "list[0]" matches no
// field and gives 0. Since 0 is also the size of an empty list, only the log tells an error apart.
int ConfigurationPresenter::size(const QString &path, ConfigType type)
{
    const ConfigRoot *root = rootOfType(type);
    if (!root)
        return 0;
    if (!root->hasMessage()) {
        qInfo() << "No config";
        return 0;
    }
    const auto [parentPath, last] = splitFieldPath(path);
    const Message *parent = readMessageByPath(root->message(), parentPath);
    if (!parent) {
        qInfo() << "Invalid path" << path;
        return 0;
    }
    const FieldDescriptor *field = parent->GetDescriptor()->FindFieldByName(last.toStdString());
    if (!field || !field->is_repeated()) {
        qInfo() << "Invalid field or field not repeated" << last;
        return 0;
    }
    return fieldSize(parent, field);
}

// Returns whether the command was published. Edit and FileSave decide that by their result, Copy
// and unknown commands return early, and the others are published once they have run. fromHistory
// is true during undo and redo and keeps the edit from being recorded again.
bool ConfigurationPresenter::applyCommand(ConfigRoot *root, const QString &undoTag, int cmd, const QString &path,
                                          const QVariant &value, bool fromHistory)
{
    bool result = true;
    // Path below which recorded edits no longer fit. Null means nothing became stale, whereas an
    // empty but non-null path means the whole message did, hence the isNull test further down.
    QString invalidated;
    switch (cmd) {
    case ConfigurationCommand::Edit: {
        const ValueSet set = setValueAtPath(root, root->mountedMessage(), path, value, true);
        result = set.result == SetResult::Changed;
        // Records the value from before the edit under the resolved path, so that undoing is
        // simply another Edit. An edit to the same value leaves neither an entry nor a signal.
        if (result && !fromHistory)
            record(undoTag, UndoEntry{set.resolvedPath, set.before, ConfigurationCommand::Edit, root->type(), false});
        break;
    }
    case ConfigurationCommand::Append:
        append(root, path, value);
        break;
    case ConfigurationCommand::Remove:
        invalidated = remove(root, path);
        break;
    case ConfigurationCommand::Resize:
        invalidated = resize(root, path, value);
        break;
    case ConfigurationCommand::Duplicate:
        duplicate(root, path, value);
        break;
    case ConfigurationCommand::Move:
        invalidated = move(root, path, value);
        break;
    case ConfigurationCommand::TableResize:
        invalidated = tableResize(root, path, value);
        break;
    case ConfigurationCommand::TableSortColumns:
        invalidated = tableSort(root, path, true);
        break;
    case ConfigurationCommand::TableSortRows:
        invalidated = tableSort(root, path, false);
        break;
    case ConfigurationCommand::RecursizeOverwrite:
        invalidated = recursiveOverwrite(root, path, value);
        break;
    case ConfigurationCommand::Copy:
        // Copying changes nothing, so it is never published.
        copy(root, path, value);
        return false;
    case ConfigurationCommand::Paste:
        invalidated = paste(root, path);
        break;
    case ConfigurationCommand::FileLoad:
        fileLoad(root, path, value);
        break;
    case ConfigurationCommand::FileSave:
        result = fileSave(root, path, value);
        break;
    case ConfigurationCommand::DBCExport:
        dbcExport(root, path, value);
        break;
    case ConfigurationCommand::DBCImport:
        dbcImport(root, path, value);
        break;
    default:
        qInfo() << "Illegal command" << cmd;
        return false;
    }
    // Done before the publishing step, so slots of configChanged that call undo do not meet stale
    // entries.
    if (!invalidated.isNull())
        dropHistoryBelow(root->type(), invalidated);
    if (!result)
        return false;
    Message *message = root->mountedMessage();
    // Raised before the copy is made so that receivers see the new number. It is not recorded, so
    // an undo counts up as well and does not bring an old number back. Being unsigned, it goes
    // from 4294967295 to 0.
    if (const FieldDescriptor *iteration = message->GetDescriptor()->FindFieldByName("iteration");
        iteration && !iteration->is_repeated())
        setFieldValue(message, iteration, fieldValue(message, iteration).toUInt() + 1u);
    emit configChanged(copyOf(*message));
    // Here the caches follow configChanged, and the hook in modify comes after both.
    refreshCaches();
    return result;
}

// Writes one value and reports what became of it; a refusal returns the default result. The
// message is passed apart from the root, which serves only to emit dataChanged when notify is set.
ConfigurationPresenter::ValueSet ConfigurationPresenter::setValueAtPath(ConfigRoot *root, Message *message,
                                                                        const QString &path, const QVariant &value,
                                                                        bool notify)
{
    ValueSet set;
    // Looked at read-only first: an unchanged or refused value must not create sub-messages.
    const FieldAt<const Message> at = locateField<const Message>(message, path);
    if (at.error) {
        logLocateError(at, path);
        return set;
    }
    // A list cannot be set as a whole here, only one element at a time by its index.
    if (at.field->is_repeated() && !at.indexed) {
        qInfo() << "Invalid field" << at.last;
        return set;
    }
    set.before = at.indexed ? repeatedFieldValue(at.parent, at.field, at.index) : fieldValue(at.parent, at.field);
    // Message fields are left alone and reported as unchanged, with their current value in before.
    if (at.field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
        set.result = SetResult::Unchanged;
        return set;
    }
    const std::optional<QVariant> stored = valueForField(at.field, value);
    if (!stored) {
        qInfo() << "Invalid value" << value;
        return set;
    }
    // Resolved while the list still has its present size. An undo entry for "list[-1]" would
    // otherwise point to another element once the list has grown.
    set.resolvedPath = resolveAllNegativeIndices(message, path);
    if (*stored == set.before) {
        set.result = SetResult::Unchanged;
        return set;
    }
    // Looked up again for writing, since the parent found read-only need not be part of the
    // message yet. The field and index found before still hold.
    Message *parent = findMessageByPath(message, at.parentPath);
    Q_ASSERT(parent);
    if (at.indexed)
        setRepeatedFieldValue(parent, at.field, at.index, *stored);
    else
        setFieldValue(parent, at.field, *stored);
    // Read back from the field, so that only a difference the field really shows counts as a
    // change.
    const QVariant after = at.indexed ? repeatedFieldValue(parent, at.field, at.index) : fieldValue(parent, at.field);
    set.result = after == set.before ? SetResult::Unchanged : SetResult::Changed;
    // The path goes out as the caller wrote it, negative indices included.
    if (set.result == SetResult::Changed && notify)
        emit root->dataChanged(path);
    return set;
}

// Climbs the visual parents and takes the nearest undoTag, so controls inside one tagged item
// share a history. Items without a tag, and a null item, share a common one.
QString ConfigurationPresenter::undoTagFor(QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        const QVariant tag = item->property("undoTag");
        if (tag.isValid())
            return tag.toString();
    }
    return QString(QLatin1String(""));
}

void ConfigurationPresenter::record(const QString &undoTag, UndoEntry entry)
{
    m_undoHistory[undoTag].append(std::move(entry));
    // A new edit makes the undone steps of the same tag obsolete. Other tags keep theirs.
    if (auto redo = m_redoHistory.find(undoTag); redo != m_redoHistory.end())
        redo->clear();
}

void ConfigurationPresenter::clearUndoStack()
{
    m_undoHistory.clear();
    m_redoHistory.clear();
}

void ConfigurationPresenter::startUndoGroup(QQuickItem *context)
{
    const QString tag = undoTagFor(context);
    qInfo() << "Start undo group" << tag;
    // The start and end of a group get the same marker, so replay can read a group from either
    // side. Both calls must resolve to the same tag or the group stays open. The type and command
    // in a marker are just fillers.
    m_undoHistory[tag].append(UndoEntry{QString(), QVariant(), ConfigurationCommand::None, Function, true});
}

void ConfigurationPresenter::endUndoGroup(QQuickItem *context)
{
    const QString tag = undoTagFor(context);
    qInfo() << "End undo group" << tag;
    m_undoHistory[tag].append(UndoEntry{QString(), QVariant(), ConfigurationCommand::None, Function, true});
}

void ConfigurationPresenter::undo(QQuickItem *context)
{
    replay(context, m_undoHistory, m_redoHistory);
}

void ConfigurationPresenter::redo(QQuickItem *context)
{
    replay(context, m_redoHistory, m_undoHistory);
}

// Moves one entry, or one whole group, from source to target and applies it. With M as marker, the
// list M, e1, e2, M is replayed as e2 then e1, and target receives M, e2, e1, M with the values to
// go back to. Replaying that in turn starts with e1, so the original order returns.
void ConfigurationPresenter::replay(QQuickItem *context, QHash<QString, QList<UndoEntry>> &source,
                                    QHash<QString, QList<UndoEntry>> &target)
{
    const QString tag = undoTagFor(context);
    // Looked up with constFind so that asking for an unknown tag does not create an empty history.
    const auto found = source.constFind(tag);
    if (found == source.constEnd() || found->isEmpty())
        return;
    bool groupMode = false;
    if (source[tag].last().groupMarker) {
        groupMode = true;
        // The closing marker becomes the opening one in target, which keeps the group intact for
        // the way back.
        target[tag].append(source[tag].takeLast());
        if (source[tag].isEmpty())
            return;
    }
    // The lists are looked up afresh each time: replaying can change the histories.
    while (!source[tag].isEmpty()) {
        const UndoEntry entry = source[tag].takeLast();
        if (groupMode && entry.groupMarker) {
            target[tag].append(entry);
            return;
        }
        UndoEntry inverse = entry;
        ConfigRoot *root = rootOfType(entry.configType);
        // The current value must be read before the entry is applied, because it is what the
        // opposite step has to restore.
        if (entry.cmd == ConfigurationCommand::Edit && root)
            inverse.value = read(entry.path, ConfigType(entry.configType));
        target[tag].append(inverse);
        qInfo() << "Undo/Redo" << entry.cmd << entry.path << entry.value;
        // Passing true is essential: recording this edit would add it to the undo history a second
        // time and clear the redo history.
        if (root && root->hasMessage())
            applyCommand(root, tag, entry.cmd, entry.path, entry.value, true);
        if (!groupMode)
            return;
    }
}

// Goes through both histories of every tag. After an element is removed or moved, an entry for
// "list[2]" would write into a different element, so such entries are dropped.
void ConfigurationPresenter::dropHistoryBelow(int configType, const QString &resolvedPath)
{
    for (auto *history : {&m_undoHistory, &m_redoHistory}) {
        for (QList<UndoEntry> &entries : *history) {
            entries.removeIf([&](const UndoEntry &entry) {
                // Markers stay so that groups keep both ends, even if nothing is left between
                // them. Entries of the other configuration types have their own paths and are not
                // touched.
                return !entry.groupMarker && entry.configType == configType && isAtOrBelow(entry.path, resolvedPath);
            });
        }
    }
}

// Must run before any QML that imports Kavori 1.0 is loaded. The names given to qRegisterMetaType
// let queued connections look the types up by their text.
void registerConfigurationTypes()
{
    qRegisterMetaType<ConfigRoot *>("ConfigRoot*");
    qRegisterMetaType<google::protobuf::Message *>("google::protobuf::Message*");
    qRegisterMetaType<std::shared_ptr<google::protobuf::Message>>("std::shared_ptr<google::protobuf::Message>");
    qRegisterMetaType<std::shared_ptr<api::Channels>>("std::shared_ptr<api::Channels>");
    qRegisterMetaType<ConfigurationPresenter::ConfigType>("ConfigurationPresenter::ConfigType");
    qRegisterMetaType<ConfigurationCommand::Cmd>("ConfigurationCommand::Cmd");
    // Uncreatable registration gives QML the enumeration values, such as the command names,
    // without letting it create objects.
    qmlRegisterUncreatableMetaObject(ConfigurationCommand::staticMetaObject, "Kavori", 1, 0, "ConfigurationCommand",
                                     QString());
    qmlRegisterUncreatableType<ConfigurationPresenter>("Kavori", 1, 0, "ConfigurationPresenter",
                                                       QStringLiteral("Can not create this class"));
    qmlRegisterUncreatableType<ConfigRoot>("Kavori", 1, 0, "ConfigRoot",
                                           QStringLiteral("ConfigRoot is created by ConfigurationPresenter"));
    // In contrast to the types above, these models are meant to be created in QML itself.
    qmlRegisterType<ConfigModel>("Kavori", 1, 0, "ConfigModel");
    qmlRegisterType<ConfigListModel>("Kavori", 1, 0, "ConfigListModel");
    qmlRegisterType<ConfigChannelListModel>("Kavori", 1, 0, "ConfigChannelListModel");
    qmlRegisterType<ConfigEnumListModel>("Kavori", 1, 0, "ConfigEnumListModel");
    qmlRegisterType<ConfigMapModel>("Kavori", 1, 0, "ConfigMapModel");
    qmlRegisterType<ConfigVariantListModel>("Kavori", 1, 0, "ConfigVariantListModel");
    qmlRegisterType<ConfigTableModel>("Kavori", 1, 0, "ConfigTableModel");
    qmlRegisterType<ConfigTableAxisModel>("Kavori", 1, 0, "ConfigTableAxisModel");
    qmlRegisterType<ConfigFieldListModel>("Kavori", 1, 0, "ConfigFieldListModel");
}
