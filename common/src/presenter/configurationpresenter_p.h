// Helpers shared by the pieces of ConfigurationPresenter (configurationpresenter*.cpp); included by
// those only.
#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace google::protobuf {
class FieldDescriptor;
class Message;
} // namespace google::protobuf

namespace configurationfields {

QString joinPath(const QString &parent, const QString &last);

// The value as the field stores it, in the form reading it back gives; empty when it does not
// convert (text that is no number would otherwise be stored as 0). Message fields take no value.
std::optional<QVariant> valueForField(const google::protobuf::FieldDescriptor *field, const QVariant &value);

// A new, empty element for a repeated message field of `parent`; the caller owns it.
google::protobuf::Message *newElement(google::protobuf::Message *parent,
                                      const google::protobuf::FieldDescriptor *field);

} // namespace configurationfields
