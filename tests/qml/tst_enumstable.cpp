/*
 * Builds a small QML object holding the Enums singleton, then walks its meta-object and the
 * schema's file descriptor side by side. Enums and their values are paired by index, so a missing,
 * renamed, renumbered or reordered entry fails a comparison.
 */
#include "protoschemas.h"

#include <google/protobuf/descriptor.h>

#include <QMetaEnum>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

#include <memory>

// The QML enumeration singleton must say exactly what the schema says, aliases and order included.
class TestEnumsTable : public QObject
{
    Q_OBJECT

private slots:
    void matchesConstantsSchema()
    {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/modules"));
        QQmlComponent component(&engine);
        component.setData("import QtQml\nimport Kavori.UIComponents 1.0\nQtObject { property QtObject table: Enums }",
                          QUrl());
        std::unique_ptr<QObject> holder(component.create());
        // A failed import or an unknown type leaves holder null, and the component's error string
        // then tells why.
        QVERIFY2(holder, qPrintable(component.errorString()));
        QObject *enums = holder->property("table").value<QObject *>();
        QVERIFY(enums);
        const QMetaObject *meta = enums->metaObject();

        const google::protobuf::FileDescriptor *file = api::reflectionAnchor()->file();
        QCOMPARE(file->name(), std::string("constants.proto"));
        // The fixed count makes a schema that gains or loses an enum fail here, even when both
        // sides still agree.
        QCOMPARE(file->enum_type_count(), 61);
        // The offset leaves out enumerators inherited from base classes, which have no partner in
        // the schema.
        QCOMPARE(meta->enumeratorCount() - meta->enumeratorOffset(), file->enum_type_count());
        for (int e = 0; e < file->enum_type_count(); ++e) {
            const google::protobuf::EnumDescriptor *schema = file->enum_type(e);
            const QMetaEnum qml = meta->enumerator(meta->enumeratorOffset() + e);
            QCOMPARE(QByteArray(qml.name()), QByteArray::fromStdString(schema->name()));
            QCOMPARE(qml.keyCount(), schema->value_count());
            // Keys are compared by position because aliases share a number, and a lookup by number
            // would find just one of their names.
            for (int v = 0; v < schema->value_count(); ++v) {
                QCOMPARE(QByteArray(qml.key(v)), QByteArray::fromStdString(schema->value(v)->name()));
                QCOMPARE(qml.value(v), schema->value(v)->number());
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestEnumsTable)
#include "tst_enumstable.moc"
