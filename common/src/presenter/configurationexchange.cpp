// The configuration presenter's commands that move configuration out of and into it: the
// clipboard, message files and CAN database files.
#include "configurationpresenter.h"

#include "channelmanager.h"
#include "dbcexport.h"
#include "dbcimport.h"
#include "localfilepaths.h"
#include "messagejson.h"
#include "packcontainer.h"
#include "protobufreflection.h"
#include "toastmanager.h"

#include "messages.pb.h"

#include <QClipboard>
#include <QDataStream>
#include <QDebug>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIODevice>
#include <QMimeData>
#include <QUrl>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <algorithm>
#include <limits>

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

namespace {

// The clipboard exists only in a GUI application; elsewhere the clipboard commands do nothing.
QClipboard *clipboard()
{
    // The cast gives null for a plain QCoreApplication and also while no application object
    // exists, so QGuiApplication::clipboard() is asked only when there is a GUI application behind
    // it.
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

// An application named "My App" gives "application/MyApp/". The name is part of every clipboard
// format, so renaming the application also changes which clipboard data its paste finds.
QString mimeBase()
{
    QString name = QCoreApplication::applicationName();
    name.remove(QLatin1Char(' '));
    return QStringLiteral("application/") + name + QLatin1Char('/');
}

// Uses the short type name without its package: api.UserEnum in "My App" becomes
// "application/MyApp/UserEnum". copy() compares types by the same short name.
QString singleFormat(const Descriptor *type)
{
    return mimeBase() + QString::fromStdString(type->name());
}

QString listFormat(const Descriptor *type)
{
    return singleFormat(type) + QStringLiteral("[]");
}

// Pinned, so that another build reads what this one wrote.
void prepareStream(QDataStream &stream)
{
    // Both the writer in copy() and the reader in clipboardBlobs() set up their stream here.
    // Settings changed on one side alone would make the count and the blob lengths read wrongly.
    stream.setVersion(QDataStream::Qt_6_0);
    stream.setByteOrder(QDataStream::BigEndian);
}

// For api.UserEnums this gives "api.UserEnums 1". parsedPayload() compares the whole text, so
// changing either the name or the number makes files saved before the change be refused.
QString messageFileHeader(const Descriptor *type)
{
    return QString::fromStdString(type->full_name()) + QStringLiteral(" 1");
}

// An empty parent must not leave a leading dot: "" and "enums" give "enums", while "a.b" and "c"
// give "a.b.c".
QString joinPath(const QString &parent, const QString &last)
{
    return parent.isEmpty() ? last : parent + QLatin1Char('.') + last;
}

// Made by the parent's own factory, so that AddAllocatedMessage can later adopt the element into
// that parent. The caller owns the returned pointer.
Message *newElement(const Message *parent, const FieldDescriptor *field)
{
    return parent->GetReflection()->GetMessageFactory()->GetPrototype(field->message_type())->New();
}

// The blobs on the clipboard for one element type: the list format first, else the single one.
QList<QByteArray> clipboardBlobs(const QMimeData *mime, const Descriptor *type)
{
    QList<QByteArray> blobs;
    QByteArray list = mime->data(listFormat(type));
    if (!list.isEmpty()) {
        const QByteArray plain = unpackBytes(list);
        if (!plain.isEmpty()) {
            QDataStream stream(plain);
            prepareStream(stream);
            qint32 count = 0;
            stream >> count;
            // The count is read from the clipboard, so the stream status decides as well: a count
            // of 5 followed by only two whole blobs ends at the third read and keeps the two. A
            // negative count reads nothing.
            for (qint32 k = 0; k < count && stream.status() == QDataStream::Ok; ++k) {
                QByteArray blob;
                stream >> blob;
                if (stream.status() != QDataStream::Ok)
                    break;
                if (!blob.isEmpty())
                    blobs.append(blob);
            }
        }
    }
    // The list is preferred because the single format carries only the first of several copied
    // elements. The single format is read when the list is absent, does not unpack or yields no
    // blob.
    if (!blobs.isEmpty())
        return blobs;
    QByteArray single = mime->data(singleFormat(type));
    if (single.isEmpty()) {
        qInfo() << "Mime data empty";
        return {};
    }
    const QByteArray plain = unpackBytes(single);
    if (plain.isEmpty()) {
        qInfo() << "DecodeMime data empty";
        return {};
    }
    return {plain};
}

// A message file's payload parsed into a fresh message of `type`, only when the header names that
// type: a file of another type would parse into garbage or silently into nothing.
QString translated(const char *text)
{
    // Free functions have no tr() of their own. Naming the presenter's class as the context files
    // these texts with those its methods pass through tr().
    return QCoreApplication::translate("ConfigurationPresenter", text);
}

// The payload as a message of the prototype's type; null, with the reason for the user in
// `refusal`, when the file holds another type or does not parse.
std::unique_ptr<Message> parsedPayload(const HeaderedFile &file, const Message &prototype, QString *refusal)
{
    const QString wanted = QString::fromStdString(prototype.GetDescriptor()->full_name());
    if (file.header != messageFileHeader(prototype.GetDescriptor())) {
        qInfo() << "Incorrect message type";
        // The part before the first space is the type name: "api.UserEnums 1" gives
        // "api.UserEnums". An empty header gives an empty name and so the shorter message.
        const QString held = file.header.section(QLatin1Char(' '), 0, 0);
        *refusal = held.isEmpty() ? translated("it holds no %1").arg(wanted)
                                  : translated("it holds %1, not %2").arg(held, wanted);
        return nullptr;
    }
    // New() on the prototype yields the same concrete class from the same factory, which lets
    // fileLoad() hand the result over to a repeated field. Parsing into a separate message leaves
    // the configuration untouched when the payload is refused.
    std::unique_ptr<Message> parsed(prototype.New());
    if (!parsed->ParseFromArray(file.payload.constData(), int(file.payload.size()))) {
        qInfo() << "Failed to parse load file contents";
        *refusal = translated("its contents do not read as %1").arg(wanted);
        return nullptr;
    }
    return parsed;
}

void showFileProblem(const QString &text)
{
    ToastManager::instance().show(text, ToastManager::Error, 8000);
}

} // namespace

void ConfigurationPresenter::putConfigOnClipboardAsJson()
{
    QClipboard *board = clipboard();
    if (!board)
        return;
    // Cleared before the configuration is looked at, so with none present the clipboard ends up
    // empty instead of keeping its earlier content.
    board->clear();
    if (m_root->hasMessage())
        board->setText(messageToJson(*m_root->message()));
}

// The result is empty without a configuration, for a path that does not resolve and for a failed
// serialization, but equally for a message with no field set, which serializes to zero bytes.
std::string ConfigurationPresenter::getPartialConfigSerializedString(const QString &path)
{
    if (!m_root->hasMessage())
        return {};
    const Message *message = readMessageByPath(m_root->message(), path);
    if (!message) {
        qInfo() << "Invalid path" << path;
        return {};
    }
    std::string serialized;
    if (!message->SerializeToString(&serialized))
        return {};
    return serialized;
}

// Copies one or several messages as serialized blobs. Paths listed in `value` take precedence and
// `path` is used only when they give none. Paths that do not resolve or serialize are skipped one
// by one, and the clipboard is replaced only if at least one blob remains.
void ConfigurationPresenter::copy(ConfigRoot *root, const QString &path, const QVariant &value)
{
    QStringList paths;
    if (value.typeId() == QMetaType::QStringList) {
        paths = value.toStringList();
    } else if (value.canConvert<QVariantList>()) {
        // A general list, such as an array from QML, is taken element by element. Elements without
        // a text form come out as empty strings and are dropped.
        for (const QVariant &element : value.toList()) {
            const QString text = element.toString();
            if (!text.isEmpty())
                paths.append(text);
        }
    }
    if (paths.isEmpty() && !path.isEmpty())
        paths.append(path);
    if (paths.isEmpty()) {
        qInfo() << "Copy: no paths";
        return;
    }
    const Descriptor *expected = nullptr;
    QList<QByteArray> blobs;
    for (const QString &each : paths) {
        const Message *message = readMessageByPath(root->message(), each);
        if (!message) {
            qInfo() << "Invalid path" << each;
            continue;
        }
        const Descriptor *type = message->GetDescriptor();
        if (!expected) {
            // The first path that resolves fixes the type, since a clipboard format names just
            // one. Paths to a UserEnum, a CanTxMessageGroup and another UserEnum therefore copy
            // the two enums, in that order.
            expected = type;
        } else if (type->name() != expected->name()) {
            qInfo() << "Copy: skipping path of mixed type" << each << QString::fromStdString(type->name()) << "expected"
                    << QString::fromStdString(expected->name());
            continue;
        }
        std::string serialized;
        if (!message->SerializeToString(&serialized)) {
            qInfo() << "Copy: serialize failed" << each;
            continue;
        }
        blobs.append(QByteArray::fromStdString(serialized));
    }
    QClipboard *board = clipboard();
    if (blobs.isEmpty() || !board)
        return;
    QByteArray list;
    {
        // The layout is a 32-bit count followed by that many byte arrays, exactly what
        // clipboardBlobs() reads back. The inner scope closes the stream before the bytes are
        // packed.
        QDataStream stream(&list, QIODevice::WriteOnly);
        prepareStream(stream);
        stream << qint32(blobs.size());
        for (const QByteArray &blob : blobs)
            stream << blob;
    }
    auto *mime = new QMimeData;
    // Three copied elements put the first under the single format and all three under the list
    // format. `blobs` is known to be non-empty here, so first() is valid and `expected` is set.
    mime->setData(singleFormat(expected), packBytes(blobs.first()));
    mime->setData(listFormat(expected), packBytes(list));
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    board->setMimeData(mime);
}

// Inserts the clipboard's elements into a repeated message field: "a.items" appends, "a.items[1]"
// inserts behind element 1. Returns the field's path when existing elements were shifted, and an
// empty string when the new ones went to the end or nothing was pasted.
QString ConfigurationPresenter::paste(ConfigRoot *root, const QString &path)
{
    const auto [parentPath, last] = splitFieldPath(path);
    Message *parent = findMessageByPath(root->mountedMessage(), parentPath);
    if (!parent) {
        qInfo() << "Invalid path" << path;
        return {};
    }
    const bool indexed = last.contains(QLatin1Char('['));
    const auto [indexedName, index] = splitIndexedName(last);
    const QString name = indexed ? indexedName : last;
    // A name that is not a field of the parent, or a field that holds no messages, ends the paste
    // without a change.
    const FieldDescriptor *field = name.isEmpty() ? nullptr
                                                  : parent->GetDescriptor()->FindFieldByName(name.toStdString());
    if (!field || field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE)
        return {};
    if (!field->is_repeated()) {
        qInfo() << "Paste into a singular message field is not possible" << path;
        return {};
    }
    const auto *reflection = parent->GetReflection();
    const int n = reflection->FieldSize(*parent, field);
    // The row signals name the repeated field itself, so the index is taken off: "a.items[1]" is
    // announced as "a.items".
    const QString fieldPath = indexed ? joinPath(parentPath, name) : path;
    // With three elements, index 1 inserts at position 2, and index 2 or any larger one lands at
    // 3, the end.
    const int position = indexed ? std::clamp(index + 1, 0, n) : n;

    QClipboard *board = clipboard();
    const QMimeData *mime = board ? board->mimeData() : nullptr;
    if (!mime) {
        qInfo() << "No mime data";
        return {};
    }
    // Parsed aside first: a blob that does not parse adds nothing, and only what parsed is announced.
    std::vector<std::unique_ptr<Message>> elements;
    // The clipboard is asked for the field's element type, so data copied from a type with another
    // name is not found.
    for (const QByteArray &blob : clipboardBlobs(mime, field->message_type())) {
        std::unique_ptr<Message> element(newElement(parent, field));
        if (element->ParseFromArray(blob.constData(), int(blob.size())))
            elements.push_back(std::move(element));
        else
            qInfo() << "Paste: clipboard data does not parse";
    }
    if (elements.empty())
        return {};
    const QString invalidated = joinPath(parentPath, name);
    const int m = int(elements.size());
    // The announced range is inclusive and counts only parsed elements: position 1 with two
    // elements gives rows 1 to 2. The change has to happen between the begin and end signals, so
    // that listeners can keep their row counts in step.
    emit root->beginInsertRows(fieldPath, position, position + m - 1);
    for (int k = 0; k < m; ++k) {
        // The field takes ownership of the released element but can only append it, so the swaps
        // then carry it forward. With A B C, position 1 and new X Y, X is added at 3 and moves to
        // 1, giving A X B C. Y is added at 4 and moves to 2, giving A X Y B C. Starting each walk
        // at n + k and ending it at position + k keeps both the old and the new elements in order.
        reflection->AddAllocatedMessage(parent, field, elements[std::size_t(k)].release());
        for (int at = n + k; at > position + k; --at)
            reflection->SwapElements(parent, field, at, at - 1);
    }
    emit root->endInsertRows(fieldPath);
    // Elements after the insertion moved: recorded edits there would land on others.
    return position < n ? invalidated : QString();
}

// Writes the message at `path` behind a header naming its type, which fileLoad() checks later.
// True is returned only once the file is written. Serialization and writing failures are shown to
// the user, while an unresolved path is only logged.
bool ConfigurationPresenter::fileSave(ConfigRoot *root, const QString &path, const QVariant &value)
{
    const QString file = localPathFromUrlString(value.toString());
    const Message *message = readMessageByPath(root->message(), path);
    if (!message) {
        qInfo() << "Invalid path" << path;
        return false;
    }
    std::string serialized;
    QString reason;
    if (!message->SerializeToString(&serialized)) {
        // `reason` is filled either here or by packWithHeader(), depending on which step failed,
        // and both cases share the report below.
        reason = tr("the configuration could not be written out");
    } else if (packWithHeader(file, messageFileHeader(message->GetDescriptor()), QByteArray::fromStdString(serialized),
                              &reason)) {
        return true;
    }
    qInfo() << "Failed to save file" << file << reason;
    showFileProblem(tr("Could not save %1: %2.").arg(QFileInfo(file).fileName(), reason));
    return false;
}

// The last part of the path selects the effect: none replaces the parent message, "items[2]"
// replaces that element, a singular field is replaced, and a repeated field gets one more element.
// In each case the payload is parsed completely before the configuration is changed or a signal is
// sent.
void ConfigurationPresenter::fileLoad(ConfigRoot *root, const QString &path, const QVariant &value)
{
    const QString fileName = QFileInfo(localPathFromUrlString(value.toString())).fileName();
    const HeaderedFile file = readHeaderedFile(localPathFromUrlString(value.toString()));
    if (!file.ok) {
        qInfo() << "Failed to load file";
        showFileProblem(tr("Could not load %1: it is not a file this program saved, or it is damaged.").arg(fileName));
        return;
    }
    // Wraps parsedPayload() so that a refusal is shown to the user at once. The branches below
    // need only test for null, and each passes a prototype of the type its target holds.
    const auto parsed = [&](const Message &prototype) {
        QString refusal;
        std::unique_ptr<Message> loaded = parsedPayload(file, prototype, &refusal);
        if (!loaded)
            showFileProblem(tr("Could not load %1: %2.").arg(fileName, refusal));
        return loaded;
    };
    const auto [parentPath, last] = splitFieldPath(path);
    Message *parent = findMessageByPath(root->mountedMessage(), parentPath);
    if (!parent) {
        qInfo() << "Invalid path" << path;
        return;
    }
    // With no last part there is no field to name, so the message found for the parent path is
    // replaced as a whole and messageChanged is sent instead of a change at a path.
    if (last.isEmpty()) {
        if (const auto loaded = parsed(*parent)) {
            // CopyFrom clears the target first, so fields absent from the file do not keep their
            // earlier values. The message object itself stays in place.
            parent->CopyFrom(*loaded);
            emit root->messageChanged();
        }
        return;
    }
    const auto *reflection = parent->GetReflection();
    if (last.contains(QLatin1Char('['))) {
        const auto [name, i] = splitIndexedName(last);
        const FieldDescriptor *field = name.isEmpty() ? nullptr
                                                      : parent->GetDescriptor()->FindFieldByName(name.toStdString());
        if (!field || !field->is_repeated() || field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) {
            qInfo() << "Illegal file load on non-repeated message field : " << last;
            return;
        }
        // Reflection must not be asked for an element that is not there. Unlike in paste(), the
        // index is not clamped, because an existing element is to be overwritten: with three
        // elements only 0 to 2 pass.
        if (i < 0 || i >= reflection->FieldSize(*parent, field)) {
            qInfo() << "Index out of bounds" << i;
            return;
        }
        Message *target = reflection->MutableRepeatedMessage(parent, field, i);
        if (const auto loaded = parsed(*target)) {
            target->CopyFrom(*loaded);
            emit root->dataChanged(path);
        }
        return;
    }
    const FieldDescriptor *field = parent->GetDescriptor()->FindFieldByName(last.toStdString());
    if (!field || field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE)
        return;
    if (!field->is_repeated()) {
        // For an unset field GetMessage returns the default instance, which is enough to tell the
        // type. MutableMessage would create the field, so it is called only after the payload has
        // parsed, and a refused file does not leave an empty message behind.
        const Message &prototype = reflection->GetMessage(*parent, field);
        if (const auto loaded = parsed(prototype)) {
            reflection->MutableMessage(parent, field)->CopyFrom(*loaded);
            emit root->dataChanged(path);
        }
        return;
    }
    // The repeated field may have no element to take the type from, so an empty one is made to
    // serve as the prototype.
    std::unique_ptr<Message> prototype(newElement(parent, field));
    if (auto loaded = parsed(*prototype)) {
        const int n = reflection->FieldSize(*parent, field);
        // One row is added at the end: with four elements present, the range is 4 to 4. The field
        // owns the loaded message once it is released to it.
        emit root->beginInsertRows(path, n, n);
        reflection->AddAllocatedMessage(parent, field, loaded.release());
        emit root->endInsertRows(path);
    }
}

namespace {

// The message as the generated type, also when it is held by another factory's message.
template<typename Generated>
Generated asGenerated(const Message &message)
{
    // The cast fails when the message has the right type by descriptor but another C++ class, as a
    // dynamic message does. It is then carried over through its serialized bytes. Either way the
    // caller gets its own copy, independent of the configuration.
    if (const auto *generated = dynamic_cast<const Generated *>(&message))
        return *generated;
    Generated converted;
    converted.ParseFromString(message.SerializeAsString());
    return converted;
}

// Appends one copy of each built message to the repeated field, announced as one insertion.
template<typename Built>
void appendBuilt(ConfigRoot *root, Message *parent, const FieldDescriptor *field, const QString &path,
                 const QList<const Built *> &built)
{
    // `built` must not be empty, or the announced range would end before it begins. With two
    // elements present and three built ones, the range is 2 to 4. The pointers stay owned by the
    // caller and need to live only until this returns.
    const auto *reflection = parent->GetReflection();
    const int n = reflection->FieldSize(*parent, field);
    emit root->beginInsertRows(path, n, n + int(built.size()) - 1);
    for (const Built *message : built) {
        // The element is created by the parent's factory and filled from bytes, so it does not
        // matter whether the built message has the same C++ class. If parsing fails, the element
        // still stays, because its row has already been announced.
        Message *element = reflection->AddMessage(parent, field);
        if (!element->ParseFromString(message->SerializeAsString()))
            qWarning() << "DBC import: element did not take the imported message";
    }
    emit root->endInsertRows(path);
}

} // namespace

// Only the two CAN message group types can be exported. Any other type at the path is logged and
// no file is written.
void ConfigurationPresenter::dbcExport(ConfigRoot *root, const QString &path, const QVariant &value)
{
    const Message *message = readMessageByPath(root->message(), path);
    if (!message) {
        qWarning() << "Invalid path" << path;
        return;
    }
    const Descriptor *type = message->GetDescriptor();
    if (!type) {
        qWarning() << "No descriptor for message at path" << path;
        return;
    }
    const QString fileName = value.toString();
    const std::string name = type->name();
    // The type is recognised by its descriptor's name, not by its C++ class, so a group from
    // another factory also matches and asGenerated() converts it for the exporter.
    if (name == "CanTxMessageGroup") {
        if (exportToDbc(asGenerated<api::CanTxMessageGroup>(*message), fileName, m_channelManager))
            qInfo() << "Successfully exported CAN Tx data set to DBC format:" << fileName;
        else
            qWarning() << "Failed to export CAN Tx data set to DBC format:" << fileName;
    } else if (name == "CanRxMessageGroup") {
        if (exportToDbc(asGenerated<api::CanRxMessageGroup>(*message), fileName, m_channelManager))
            qInfo() << "Successfully exported CAN Rx data set to DBC format:" << fileName;
        else
            qWarning() << "Failed to export CAN Rx data set to DBC format:" << fileName;
    } else {
        qWarning() << "Unsupported message type for DBC export:" << QString::fromStdString(name);
    }
}

// Reads a CAN database file into the repeated field at `path`. The field's name decides what is
// taken from the file: enums, a transmit group or, for every other name, a receive group. holds()
// then checks that choice against the field's real element type, so a misleading name ends in a
// refusal.
void ConfigurationPresenter::dbcImport(ConfigRoot *root, const QString &path, const QVariant &value)
{
    // `value` may be a plain path or a file URL, and only the URL form is converted.
    QString file = value.toString();
    if (file.startsWith(QLatin1String("file://")))
        file = QUrl(file).toLocalFile();
    if (file.isEmpty()) {
        qWarning() << "Invalid filename for DBC import:" << value;
        return;
    }
    const auto [parentPath, name] = splitFieldPath(path);
    Message *parent = findMessageByPath(root->mountedMessage(), parentPath);
    if (!parent) {
        qWarning() << "Invalid base path for DBC import:" << parentPath;
        return;
    }
    const Descriptor *parentType = parent->GetDescriptor();
    if (!parentType) {
        qWarning() << "No descriptor for parent message at path" << parentPath;
        return;
    }
    // The last part has to be a bare field name. One with an index, such as "enums[0]", matches no
    // field and is refused.
    const FieldDescriptor *field = name.isEmpty() ? nullptr : parentType->FindFieldByName(name.toStdString());
    if (!field || !field->is_repeated()) {
        qWarning() << "Field" << name << "is not a repeated field";
        return;
    }
    // What the file gives must be what the field holds, or it is refused before anything is announced.
    const auto holds = [&](const Descriptor *built) {
        // Scalar fields have no message type, so a repeated number or string is refused too. Full
        // names are compared because the same type can have different descriptor objects when the
        // message comes from another pool.
        const bool same = field->message_type() && field->message_type()->full_name() == built->full_name();
        if (!same)
            qWarning() << "Field" << QString::fromStdString(field->name()) << "does not hold"
                       << QString::fromStdString(built->full_name());
        return same;
    };
    const auto *reflection = parent->GetReflection();
    if (name.compare(QLatin1String("enums"), Qt::CaseInsensitive) == 0) {
        if (!holds(api::UserEnum::descriptor()))
            return;
        // New enums are numbered after those already there: existing ids 3 and 7 give a first id
        // of 8. An empty set, or a parent that is not a UserEnums message, starts at 1.
        std::uint32_t firstId = 1;
        if (parentType->full_name() == api::UserEnums::descriptor()->full_name()) {
            std::uint32_t largest = 0;
            bool any = false;
            const api::UserEnums existingEnums = asGenerated<api::UserEnums>(*parent);
            for (const api::UserEnum &existing : existingEnums.enums()) {
                largest = any ? std::max(largest, existing.id()) : existing.id();
                any = true;
            }
            firstId = any ? largest + 1 : 1;
        }
        const api::UserEnums built = userEnumsFromDbc(file, firstId);
        // This check also keeps appendBuilt() from being called with an empty list.
        if (built.enums_size() == 0) {
            qWarning() << "No enums found in DBC file:" << file;
            return;
        }
        // The list points into `built`, which has to stay alive and unchanged until appendBuilt()
        // has copied the enums.
        QList<const api::UserEnum *> enums;
        for (const api::UserEnum &each : built.enums())
            enums.append(&each);
        appendBuilt(root, parent, field, path, enums);
        qInfo() << "Successfully imported" << built.enums_size() << "enums from DBC file:" << file
                << "(starting from ID" << firstId << ")";
        return;
    }
    auto *channelManager = static_cast<ChannelManagerCommon *>(m_channelManager);
    // The match may be anywhere in the name and ignores case, so "canTxGroups" counts as transmit.
    // The enum test comes first, since a field called "enums" is handled and left above.
    if (name.contains(QLatin1String("tx"), Qt::CaseInsensitive)
        || name.contains(QLatin1String("transmit"), Qt::CaseInsensitive)) {
        if (!holds(api::CanTxMessageGroup::descriptor()))
            return;
        if (const auto group = txMessageGroupFromDbc(file, channelManager, QString())) {
            // The type is given explicitly because it cannot be deduced from a braced list.
            // `group` keeps owning the message, and the configuration receives a copy.
            appendBuilt<api::CanTxMessageGroup>(root, parent, field, path, {group.get()});
            qInfo() << "Successfully imported DBC file as new Tx message group:" << file;
        } else {
            qWarning() << "Failed to import DBC file as TX:" << file;
        }
        return;
    }
    // Reached by each name that matched neither case above, without asking for "rx" in it. The
    // element type alone decides whether the import goes on.
    if (!holds(api::CanRxMessageGroup::descriptor()))
        return;
    // A null group means that nothing was built. No rows have been announced by then, so the
    // configuration and its listeners stay as they were.
    if (const auto group = rxMessageGroupFromDbc(file, channelManager, QString())) {
        appendBuilt<api::CanRxMessageGroup>(root, parent, field, path, {group.get()});
        qInfo() << "Successfully imported DBC file as new Rx message group:" << file;
    } else {
        qWarning() << "Failed to import DBC file as RX:" << file;
    }
}
