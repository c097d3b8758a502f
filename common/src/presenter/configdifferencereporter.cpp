#include "configdifferencereporter.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/printer.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/unknown_field_set.h>

#include <string>

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::UnknownField;

void ConfigDifferenceReporter::ReportAdded(const Message &, const Message &,
                                           const std::vector<SpecificField> &fieldPath)
{
    m_added.append(formatFieldPath(fieldPath));
}

void ConfigDifferenceReporter::ReportDeleted(const Message &, const Message &,
                                             const std::vector<SpecificField> &fieldPath)
{
    m_deleted.append(formatFieldPath(fieldPath));
}

void ConfigDifferenceReporter::ReportModified(const Message &, const Message &,
                                              const std::vector<SpecificField> &fieldPath)
{
    if (fieldPath.empty())
        return;
    const SpecificField &last = fieldPath.back();
    if (last.field ? last.field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE
                   : last.unknown_field_type == UnknownField::TYPE_GROUP)
        return;
    m_modified.append(formatFieldPath(fieldPath));
}

QString ConfigDifferenceReporter::formatFieldPath(const std::vector<SpecificField> &fieldPath)
{
    std::string text;
    {
        // The stream hands its buffer back to `text` only when it and the printer are gone.
        google::protobuf::io::StringOutputStream stream(&text);
        google::protobuf::io::Printer printer(&stream, '$');
        for (std::size_t i = 0; i < fieldPath.size(); ++i) {
            const SpecificField &element = fieldPath[i];
            // The value level of a map entry adds nothing: the entry's position already names it.
            if (element.field && i > 0 && element.field->name() == "value" && fieldPath[i - 1].field
                && fieldPath[i - 1].field->is_map())
                continue;
            if (i > 0)
                printer.Print(".");
            if (!element.field)
                printer.PrintRaw(std::to_string(element.unknown_field_number));
            else if (element.field->is_extension())
                printer.Print("($name$)", "name", element.field->full_name());
            else
                printer.PrintRaw(element.field->name());
            if (element.index >= 0)
                printer.Print("[$name$]", "name", std::to_string(element.index));
        }
    }
    return QString::fromStdString(text);
}
