// The edits that change a configuration's shape: elements of repeated fields appended, removed,
// resized, duplicated and moved, tables resized and sorted, and a message copied over another.
#include "configurationpresenter.h"
#include "configurationpresenter_p.h"
#include "protobufreflection.h"

#include "messages.pb.h"

#include <QDebug>
#include <QSize>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using namespace configurationfields;

namespace {

// Beyond these a resize asks for more memory than any configuration needs, and protobuf answers
// with bad_alloc.
constexpr qint64 maximumElements = 1000000;
constexpr qint64 maximumTableCells = 1000000;

// A sort order for breakpoints in which a NaN cannot break std::sort: after every number.
bool headerBefore(double a, double b)
{
    return !std::isnan(a) && (std::isnan(b) || a < b);
}

// Each message along a path from the root, read only; empty when a piece does not resolve.
QList<const Message *> messageChain(const Message *root, const QString &path)
{
    QList<const Message *> chain{root};
    if (path.isEmpty())
        return chain;
    for (const QString &piece : path.split(QLatin1Char('.'))) {
        const Message *next = readMessageByPath(chain.last(), piece);
        if (!next)
            return {};
        chain.append(next);
    }
    return chain;
}

// The message a path's last piece lies in, and that message's field of that name (null when it
// has none); none at all (told) when the path names no message.
struct FieldOf
{
    Message *parent = nullptr;
    const FieldDescriptor *field = nullptr;
};

std::optional<FieldOf> fieldOf(ConfigRoot *root, const QString &parentPath, const QString &name, const QString &path)
{
    Message *parent = findMessageByPath(root->mountedMessage(), parentPath);
    if (!parent) {
        qInfo() << "Invalid path" << path;
        return std::nullopt;
    }
    return FieldOf{parent, name.isEmpty() ? nullptr : parent->GetDescriptor()->FindFieldByName(name.toStdString())};
}

// An element of a repeated field as a path names it ("a.b[2]"): the message holding the field,
// the field, its own path and the element's index.
struct RepeatedElement
{
    Message *parent = nullptr;
    const FieldDescriptor *field = nullptr;
    QString fieldPath;
    int index = 0;
};

// The element `path` names, or none (told, with what was asked for) when the path names no
// message or no repeated field.
std::optional<RepeatedElement> repeatedElementAt(ConfigRoot *root, const QString &path, const char *action)
{
    const auto [parentPath, last] = splitFieldPath(path);
    const auto [name, i] = splitIndexedName(last);
    const std::optional<FieldOf> at = fieldOf(root, parentPath, name, path);
    if (!at)
        return std::nullopt;
    const auto [parent, field] = *at;
    if (!field || !field->is_repeated()) {
        qInfo() << "Illegal" << action << "on non-repeated field : " << last;
        return std::nullopt;
    }
    return RepeatedElement{parent, field, joinPath(parentPath, name), i};
}

} // namespace

QString ConfigurationPresenter::append(ConfigRoot *root, const QString &path, const QVariant &value)
{
    const auto [parentPath, last] = splitFieldPath(path);
    const std::optional<FieldOf> at = fieldOf(root, parentPath, last, path);
    if (!at)
        return {};
    const auto [parent, field] = *at;
    if (!field || !field->is_repeated()) {
        qInfo() << "Illegal append on non-repeated field : " << last;
        return {};
    }
    const auto *reflection = parent->GetReflection();
    const int n = reflection->FieldSize(*parent, field);
    // Everything that can refuse happens before the rows are announced.
    switch (field->type()) {
    case FieldDescriptor::TYPE_MESSAGE:
        addElement(root, parent, field, path, std::unique_ptr<Message>(newElement(parent, field)), value.toMap());
        break;
    case FieldDescriptor::TYPE_DOUBLE:
    case FieldDescriptor::TYPE_UINT32: {
        const std::optional<QVariant> stored = valueForField(field, value);
        if (!stored) {
            qInfo() << "Invalid value" << value;
            return {};
        }
        emit root->beginInsertRows(path, n, n);
        if (field->type() == FieldDescriptor::TYPE_DOUBLE)
            reflection->AddDouble(parent, field, stored->toDouble());
        else
            reflection->AddUInt32(parent, field, stored->toUInt());
        emit root->endInsertRows(path);
        break;
    }
    default:
        qInfo() << "Unsupported field type for append" << int(field->type());
        break;
    }
    return {};
}

QString ConfigurationPresenter::remove(ConfigRoot *root, const QString &path)
{
    if (!splitFieldPath(path).second.endsWith(QLatin1Char(']')))
        return {};
    const std::optional<RepeatedElement> element = repeatedElementAt(root, path, "remove");
    if (!element)
        return {};
    const auto &[parent, field, fieldPath, i] = *element;
    const auto *reflection = parent->GetReflection();
    const int n = reflection->FieldSize(*parent, field);
    if (i < 0 || i >= n)
        return {};
    const QString invalidated = resolveAllNegativeIndices(root->mountedMessage(), fieldPath);
    emit root->beginRemoveRows(fieldPath, i, i);
    for (int k = i; k + 1 < n; ++k)
        reflection->SwapElements(parent, field, k, k + 1);
    reflection->RemoveLast(parent, field);
    emit root->endRemoveRows(fieldPath);
    return invalidated;
}

QString ConfigurationPresenter::resize(ConfigRoot *root, const QString &path, const QVariant &value)
{
    const auto [parentPath, last] = splitFieldPath(path);
    const std::optional<FieldOf> at = fieldOf(root, parentPath, last, path);
    if (!at)
        return {};
    const auto [parent, field] = *at;
    if (!field)
        return {};
    if (!field->is_repeated()) {
        qInfo() << "Invalid field" << last;
        return {};
    }
    // A value that is no number would read as 0 and empty the field.
    bool ok = false;
    const qlonglong wanted = value.toLongLong(&ok);
    if (!ok || wanted > maximumElements) {
        qInfo() << "Invalid size" << value;
        return {};
    }
    const auto *reflection = parent->GetReflection();
    const int n = reflection->FieldSize(*parent, field);
    const int count = int(wanted);
    if (count == n || count < 0)
        return {};
    const QString invalidated = resolveAllNegativeIndices(root->mountedMessage(), path);
    if (count > n) {
        const bool message = field->type() == FieldDescriptor::TYPE_MESSAGE;
        if (!message && field->type() != FieldDescriptor::TYPE_DOUBLE) {
            qInfo() << "Unsupported field type for resize" << int(field->type());
            return {};
        }
        emit root->beginInsertRows(path, n, count - 1);
        for (int k = n; k < count; ++k) {
            if (message)
                reflection->AddMessage(parent, field);
            else
                reflection->AddDouble(parent, field, 0.0);
        }
        emit root->endInsertRows(path);
    } else {
        emit root->beginRemoveRows(path, count, n - 1);
        for (int k = count; k < n; ++k)
            reflection->RemoveLast(parent, field);
        emit root->endRemoveRows(path);
    }
    return invalidated;
}

QString ConfigurationPresenter::duplicate(ConfigRoot *root, const QString &path, const QVariant &value)
{
    const std::optional<RepeatedElement> element = repeatedElementAt(root, path, "duplicate");
    if (!element)
        return {};
    const auto &[parent, field, fieldPath, i] = *element;
    if (field->type() != FieldDescriptor::TYPE_MESSAGE) {
        qInfo() << "Illegal duplicate on non-message field : " << splitFieldPath(path).second;
        return {};
    }
    const auto *reflection = parent->GetReflection();
    const int n = reflection->FieldSize(*parent, field);
    if (i < 0 || i >= n) {
        qInfo() << "Invalid index" << splitFieldPath(path).second;
        return {};
    }
    std::unique_ptr<Message> copy(newElement(parent, field));
    copy->CopyFrom(reflection->GetRepeatedMessage(*parent, field, i));
    addElement(root, parent, field, fieldPath, std::move(copy), value.toMap());
    return {};
}

void ConfigurationPresenter::addElement(ConfigRoot *root, Message *parent, const FieldDescriptor *field,
                                        const QString &fieldPath, std::unique_ptr<Message> element,
                                        const QVariantMap &fields)
{
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        if (setValueAtPath(root, element.get(), it.key(), it.value(), false).result == SetResult::Failed)
            return;
    }
    const int n = parent->GetReflection()->FieldSize(*parent, field);
    emit root->beginInsertRows(fieldPath, n, n);
    parent->GetReflection()->AddAllocatedMessage(parent, field, element.release());
    emit root->endInsertRows(fieldPath);
}

QString ConfigurationPresenter::move(ConfigRoot *root, const QString &path, const QVariant &value)
{
    const std::optional<RepeatedElement> element = repeatedElementAt(root, path, "move");
    if (!element)
        return {};
    const auto &[parent, field, fieldPath, i] = *element;
    bool ok = false;
    const int j = value.toInt(&ok);
    const auto *reflection = parent->GetReflection();
    const int n = reflection->FieldSize(*parent, field);
    if (!ok || i == j || i < 0 || i >= n || j < 0 || j >= n)
        return {};
    const QString invalidated = resolveAllNegativeIndices(root->mountedMessage(), fieldPath);
    const int step = i < j ? 1 : -1;
    for (int k = i; k != j; k += step)
        reflection->SwapElements(parent, field, k, k + step);
    emit root->dataChanged(fieldPath);
    return invalidated;
}

// The table a path names, created when the singular field was unset; null for anything else,
// told when the path names no message.
static api::Table *tableAt(Message *message, const QString &path)
{
    const auto [parentPath, last] = splitFieldPath(path);
    Message *parent = findMessageByPath(message, parentPath);
    if (!parent) {
        qInfo() << "Invalid path" << path;
        return nullptr;
    }
    const FieldDescriptor *field = parent->GetDescriptor()->FindFieldByName(last.toStdString());
    if (!field || field->is_repeated() || field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE
        || field->message_type() != api::Table::descriptor())
        return nullptr;
    return dynamic_cast<api::Table *>(parent->GetReflection()->MutableMessage(parent, field));
}

QString ConfigurationPresenter::tableResize(ConfigRoot *root, const QString &path, const QVariant &value)
{
    api::Table *table = tableAt(root->mountedMessage(), path);
    if (!table)
        return {};
    if (!value.canConvert<QSize>()) {
        qInfo() << "Invalid size" << value;
        return {};
    }
    const QSize wanted = value.toSize();
    const qint64 width = std::max<qint64>(wanted.width() < 0 ? qint64(table->columncount()) : wanted.width(), 1);
    const qint64 height = std::max<qint64>(wanted.height() < 0 ? qint64(table->rowcount()) : wanted.height(), 1);
    if (width > maximumTableCells || height > maximumTableCells || width * height > maximumTableCells) {
        qInfo() << "Invalid size" << value;
        return {};
    }
    const QString invalidated = resolveAllNegativeIndices(root->mountedMessage(), path);
    table->set_columncount(uint32_t(width));
    table->set_rowcount(uint32_t(height));
    const auto resizeNumbers = [](google::protobuf::RepeatedField<double> *numbers, int count) {
        if (numbers->size() > count)
            numbers->Truncate(count);
        while (numbers->size() < count)
            numbers->Add(0.0);
    };
    auto *rows = table->mutable_rows();
    while (rows->size() > int(height))
        rows->RemoveLast();
    while (rows->size() < int(height))
        rows->Add();
    for (api::TableRow &row : *rows)
        resizeNumbers(row.mutable_columns(), int(width));
    resizeNumbers(table->mutable_columnheaders(), int(width));
    resizeNumbers(table->mutable_rowheaders(), int(height));
    emit root->dataChanged(path);
    return invalidated;
}

QString ConfigurationPresenter::tableSort(ConfigRoot *root, const QString &path, bool columns)
{
    api::Table *table = tableAt(root->mountedMessage(), path);
    if (!table)
        return {};
    const QString invalidated = resolveAllNegativeIndices(root->mountedMessage(), path);
    auto *headers = columns ? table->mutable_columnheaders() : table->mutable_rowheaders();
    std::sort(headers->begin(), headers->end(), headerBefore);
    emit root->dataChanged(path);
    return invalidated;
}

QString ConfigurationPresenter::recursiveOverwrite(ConfigRoot *root, const QString &path, const QVariant &value)
{
    if (value.typeId() != QMetaType::QString) {
        qInfo() << "Invalid destination path type" << value;
        return {};
    }
    const QString destinationPath = value.toString();
    Message *message = root->mountedMessage();
    const QList<const Message *> source = messageChain(message, path);
    const QList<const Message *> destination = messageChain(message, destinationPath);
    if (source.isEmpty() || destination.isEmpty())
        return {};
    // Across types protobuf aborts; onto itself, an ancestor or a descendant the clear would
    // destroy what the copy then reads.
    const bool related = source.contains(destination.last()) || destination.contains(source.last());
    if (source.last()->GetDescriptor() != destination.last()->GetDescriptor() || related) {
        qInfo() << "Invalid destination path" << destinationPath;
        return {};
    }
    const QString invalidated = resolveAllNegativeIndices(message, destinationPath);
    Message *target = findMessageByPath(message, destinationPath);
    Q_ASSERT(target);
    target->CopyFrom(*source.last());
    emit root->dataChanged(destinationPath);
    return invalidated;
}
