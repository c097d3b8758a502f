#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace YAML {
class Node;
}

// Report of a failed YAML operation. `code` is the 1-based line of an error the YAML library raised,
// 0 for failures found here.
struct YamlError
{
    int code = 0;
    QString message;

    void reset()
    {
        code = 0;
        message.clear();
    }
};

std::optional<QVariant> yamlNodeToVariant(const YAML::Node &node);
QVariant yamlScalarToVariant(const YAML::Node &node);
bool variantToYaml(const QVariant &value, YAML::Node &node, YamlError *error = nullptr);

std::optional<QVariant> yamlToVariant(const QString &text, YamlError *error = nullptr);
std::optional<QString> variantToYamlText(const QVariant &value, YamlError *error);
QString variantToYamlText(const QVariant &value);

std::optional<QVariant> loadYamlFile(const QString &path, YamlError *error = nullptr);
// Writes the document to a copy that then replaces the file whole. A file that could not be
// written gives the system's reason in `writeReason` too, for a caller that names the file itself.
bool saveYamlFile(const QString &path, const QVariant &value, YamlError *error = nullptr,
                  QString *writeReason = nullptr);

inline bool yamlIsNull(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

inline bool yamlIsMap(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantMap || value.canConvert<QVariantMap>();
}

inline bool yamlIsList(const QVariant &value)
{
    // Qt lets a text convert to a list of its characters; a text is a scalar here.
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray)
        return false;
    return value.typeId() == QMetaType::QVariantList || value.canConvert<QVariantList>();
}

inline bool yamlIsScalar(const QVariant &value)
{
    return !yamlIsMap(value) && !yamlIsList(value);
}

inline QVariantMap yamlToMap(const QVariant &value)
{
    return yamlIsNull(value) ? QVariantMap() : value.toMap();
}

inline QVariantList yamlToList(const QVariant &value)
{
    return yamlIsNull(value) ? QVariantList() : value.toList();
}

inline QVariantMap yamlDocumentToMap(const QVariant &value)
{
    return value.toMap();
}

inline QString yamlToString(const QVariant &value, const QString &fallback = QString())
{
    return yamlIsNull(value) ? fallback : value.toString();
}

inline bool yamlToBool(const QVariant &value, bool fallback = false)
{
    return yamlIsNull(value) ? fallback : value.toBool();
}
