#pragma once

#include <QMap>
#include <QString>

#include <vector>

// Reads and writes the definition texts of enumerated channels. Two forms exist: a JSON array of
// objects ({"value":…, "name":…, "shortName":…, "description":…}) and a list of value=name pairs
// separated by semicolons. The parser keeps no state, so every function may run on any thread.
class EnumParser
{
public:
    struct Entry
    {
        Entry(int value, QString name, QString description, QString shortName);
        Entry(int value, QString name);

        int value = 0;
        QString name;
        QString description;
        QString shortName;

        bool operator==(const Entry &other) const = default;
    };

    static std::vector<Entry> parse(const QString &text);
    static QMap<int, QString> parseToMap(const QString &text);

    static QString normalizeWhitespace(const QString &text);
    static bool isJsonArrayText(const QString &text);
    static bool isKeyValueText(const QString &text);
    static std::vector<Entry> parseJsonArray(const QString &text);
    static std::vector<Entry> parseKeyValueText(const QString &text);

    static QString toJsonText(const std::vector<Entry> &entries);
    static QString toKeyValueText(const std::vector<Entry> &entries);
};
