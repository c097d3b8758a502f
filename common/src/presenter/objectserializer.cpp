/*
 * Copies an object's properties into a JSON object and back by way of the meta-object system. save
 * packs the text with packFile; load unpacks and parses it before the first property is written,
 * so a file that fails either step changes nothing. Names are resolved against one folder, which
 * save creates when needed.
 */
#include "objectserializer.h"

#include "packcontainer.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>

namespace {

// Compares the type by name, which needs no QML header. An invalid variant has a null type name,
// which qstrcmp accepts.
bool isScriptValue(const QVariant &value)
{
    return qstrcmp(value.typeName(), "QJSValue") == 0;
}

QJsonObject propertiesAsJson(const QObject &object)
{
    QJsonObject json;
    const QMetaObject *meta = object.metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const QVariant value = property.read(&object);
        // Functions and other script values have no JSON form worth keeping.
        if (isScriptValue(value))
            continue;
        json.insert(QString::fromLatin1(property.name()), QJsonValue::fromVariant(value));
    }
    return json;
}

// Driven by the object's properties, not by the file: keys the object does not know are ignored,
// and properties the file lacks keep their values.
void writeProperties(QObject &object, const QJsonObject &json)
{
    const QMetaObject *meta = object.metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const QJsonValue value = json.value(QString::fromLatin1(property.name()));
        if (value.isNull() || value.isUndefined())
            continue;
        // The property's own conversion applies; read-only properties refuse the write and stay as they are.
        property.write(&object, value.toVariant());
    }
}

} // namespace

ObjectSerializer::ObjectSerializer(const QString &folder, QObject *parent) : QObject(parent), m_folder(folder) { }

void ObjectSerializer::save(QObject *object, const QString &name)
{
    if (!object) {
        qInfo() << "ObjectSerializer::save: no object for" << name;
        return;
    }
    // On a fresh installation the folder does not exist yet.
    QDir().mkpath(m_folder);
    const QByteArray text = QJsonDocument(propertiesAsJson(*object)).toJson(QJsonDocument::Indented);
    if (!packFile(filePath(name), text))
        qInfo() << "ObjectSerializer::save: could not write" << filePath(name);
}

bool ObjectSerializer::load(QObject *object, const QString &name)
{
    if (!object)
        return false;
    const UnpackedFile file = unpackFile(filePath(name));
    if (!file.ok)
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.payload, &error);
    // A JSON array parses without an error, hence the separate test for an object.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qInfo() << "ObjectSerializer::load: not a JSON object:" << filePath(name) << error.errorString();
        return false;
    }
    writeProperties(*object, document.object());
    return true;
}

// A file that does not exist is no error here: the result of remove is ignored.
void ObjectSerializer::clear(const QString &name)
{
    QFile::remove(filePath(name));
}

QString ObjectSerializer::filePath(const QString &name) const
{
    return m_folder + QLatin1Char('/') + name;
}
