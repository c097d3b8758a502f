#pragma once

#include <QObject>
#include <QString>

// Keeps the properties of an object (in practice a QML object such as the style) as a JSON object in a
// small sealed file under one folder, and loads them back into an object of the same kind.
class ObjectSerializer : public QObject
{
    Q_OBJECT

public:
    explicit ObjectSerializer(const QString &folder, QObject *parent = nullptr);

    QString folder() const { return m_folder; }

public slots:
    void save(QObject *object, const QString &name);
    // False, with the object untouched, unless the file unpacks and holds a JSON object.
    bool load(QObject *object, const QString &name);
    void clear(const QString &name);

private:
    QString filePath(const QString &name) const;

    const QString m_folder;
};
