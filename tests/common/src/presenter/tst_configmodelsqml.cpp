/*
 * Checks the models from QML, where views use them, instead of through their C++ methods. The QML
 * text in views declares the models bound to config.clientRoot, with Instantiators that make one
 * object per row, and small functions that the test calls to edit or read. An edit travels from
 * QML to the presenter's modify(), through the root to the models and back into the bindings,
 * which the test then reads as properties of the view. A second test creates the registered types
 * on their own.
 */
#include "configmodelfixture.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTest>

using Cmd = ConfigurationCommand::Cmd;

namespace {

// Each model as a view declares it, bound to the client root, with delegates that read roles by
// name; paths, keys and names come from QML strings and numbers.
constexpr const char *views = R"(
    import QtQml
    import QtQml.Models
    import Kavori 1.0
    QtObject {
        property ConfigModel last: ConfigModel { root: config.clientRoot; path: "tableChannels.tableChannels[-1]" }
        property string lastName: last.valid ? last.data.name : ""
        property int lastColumns: last.valid ? last.data.table_columnCount : -1

        property ConfigListModel channels: ConfigListModel { root: config.clientRoot; path: "userChannels.channels" }
        property Instantiator channelRows: Instantiator {
            model: channels
            delegate: QtObject { property string rowPath: model.path; property string rowName: model.name }
        }

        property ConfigChannelListModel channelList: ConfigChannelListModel {
            root: config.clientRoot; path: "userChannels.channels"
        }
        property Instantiator channelListRows: Instantiator {
            model: channelList
            delegate: QtObject {
                property string rowName: model.name
                property bool user: model.isUser
                property int base: model.baseId
            }
        }

        property ConfigEnumListModel triggers: ConfigEnumListModel { root: config.clientRoot; name: "TxCanTriggerType" }
        property Instantiator triggerRows: Instantiator {
            model: triggers
            delegate: QtObject { property string text: model.text; property int number: model.number }
        }

        property ConfigMapModel byId: ConfigMapModel {
            root: config.clientRoot; path: "userChannels.channels"; keyField: "id"; key: 268435458
        }
        property string mapped: byId.valid ? byId.data.name : ""

        property ConfigVariantListModel variants: ConfigVariantListModel {
            root: config.clientRoot; path: "userChannels.channels"
        }
        property int variantCount: variants.valid ? variants.list.length : -1
        property string firstVariant: variants.valid ? variants.list[0].name : ""

        function edit(path, value, unused) {
            config.modify(ConfigurationCommand.Edit, path, value, ConfigurationPresenter.Client)
        }
        function valueOf(role, row, unused) { return channels.value(role, row) }
        function rowText(instantiator, row, property) { return instantiator.objectAt(row)[property] }
    })";

// Calls a function of the view with exactly three arguments, since invokeMethod() looks for a
// method with a matching parameter list. That is why edit() and valueOf() in the QML take an
// unused third parameter. Untyped QML parameters and results are QVariant, so the arguments and
// the result have that type here too.
QVariant call(QObject *object, const char *function, const QVariant &a = {}, const QVariant &b = {},
              const QVariant &c = {})
{
    QVariant result;
    const bool called = QMetaObject::invokeMethod(object, function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a),
                                                  Q_ARG(QVariant, b), Q_ARG(QVariant, c));
    Q_ASSERT(called);
    return result;
}

} // namespace

class TestConfigModelsQml : public QObject
{
    Q_OBJECT

private slots:
    // Has to run before a QML component is loaded, as the import of Kavori depends on registered
    // types.
    void initTestCase() { registerConfigurationTypes(); }
    void bindingsFollowEdits();
    void creatableTypes();
};

void TestConfigModelsQml::bindingsFollowEdits()
{
    QQmlEngine engine;
    auto presenter = configfixture::presenter();
    // The name config must exist before create(), because the bindings are evaluated while the
    // view is built. The context takes no ownership of the presenter, which is declared ahead of
    // the view and so outlives it.
    engine.rootContext()->setContextProperty("config", presenter.get());
    QQmlComponent component(&engine);
    component.setData(views, QUrl());
    std::unique_ptr<QObject> view(component.create());
    QVERIFY2(view, qPrintable(component.errorString()));
    // Reads a property of the delegate object for one row, which shows that the role reached the
    // delegate and not just that the model holds the value.
    const auto text = [&](const char *instantiator, int row, const char *property) {
        return call(view.get(), "rowText", view->property(instantiator), row, property);
    };

    QCOMPARE(view->property("lastName"), QVariant("t2"));
    QCOMPARE(view->property("lastColumns"), QVariant(2));
    QCOMPARE(text("channelRows", 3, "rowPath"), QVariant("userChannels.channels[3]"));
    QCOMPARE(text("channelRows", 1, "rowName"), QVariant("c1"));
    QCOMPARE(text("channelListRows", 1, "rowName"), QVariant("c1"));
    QCOMPARE(text("channelListRows", 1, "user"), QVariant(true));
    // Row 1 is the channel that byId finds under the key 268435458, or 0x10000002; the channel
    // list shows it with isUser true and baseId 2.
    QCOMPARE(text("channelListRows", 1, "base"), QVariant(2));
    QCOMPARE(view->property("triggerRows").value<QObject *>()->property("count"), QVariant(7));
    QCOMPARE(text("triggerRows", 6, "text"), QVariant("On Change"));
    // The row and the enum number differ: the seventh entry, row 6, has number 10. A view has to
    // store number, not the row.
    QCOMPARE(text("triggerRows", 6, "number"), QVariant(10));
    QCOMPARE(view->property("mapped"), QVariant("c1"));
    QCOMPARE(view->property("variantCount"), QVariant(4));
    QCOMPARE(call(view.get(), "valueOf", "color", 2), QVariant("blue"));

    // The first two edits reach the same element, once by its index 2 and once by [-1], and the
    // model at [-1] must follow both. The edit of channel 1 has to show up in the list, the
    // channel list and the look-up by id.
    call(view.get(), "edit", "tableChannels.tableChannels[2].name", "renamed");
    call(view.get(), "edit", "tableChannels.tableChannels[-1].table.columnCount", 6);
    call(view.get(), "edit", "userChannels.channels[1].name", "first");
    call(view.get(), "edit", "userChannels.channels[0].name", "zero");
    // Checked without running an event loop, so the bindings must be up to date by the time
    // modify() returns.
    QCOMPARE(view->property("lastName"), QVariant("renamed"));
    QCOMPARE(view->property("lastColumns"), QVariant(6));
    QCOMPARE(text("channelRows", 1, "rowName"), QVariant("first"));
    QCOMPARE(text("channelListRows", 1, "rowName"), QVariant("first"));
    QCOMPARE(view->property("mapped"), QVariant("first"));
    QCOMPARE(view->property("firstVariant"), QVariant("zero"));

    // The view has a function for edits alone, so the append is sent from C++. The Instantiators
    // must create a fifth object, at row 4, or the two row reads below would find nothing.
    presenter->modify(Cmd::Append, "userChannels.channels", QVariantMap{{"name", "c4"}},
                      ConfigurationPresenter::Client);
    QCOMPARE(view->property("variantCount"), QVariant(5));
    QCOMPARE(text("channelRows", 4, "rowPath"), QVariant("userChannels.channels[4]"));
    QCOMPARE(text("channelListRows", 4, "rowName"), QVariant("c4"));
}

// Creates each type with no properties set, so a model has to cope with having neither root nor
// path. The class name is compared as well, which catches a type registered under the name of
// another.
void TestConfigModelsQml::creatableTypes()
{
    QQmlEngine engine;
    for (const char *type : {"ConfigModel", "ConfigListModel", "ConfigChannelListModel", "ConfigEnumListModel",
                             "ConfigMapModel", "ConfigVariantListModel"}) {
        QQmlComponent component(&engine);
        component.setData(QByteArray("import Kavori 1.0\n") + type + " {}", QUrl());
        std::unique_ptr<QObject> made(component.create());
        QVERIFY2(made, qPrintable(component.errorString()));
        QCOMPARE(QByteArray(made->metaObject()->className()), QByteArray(type));
    }
}

QTEST_GUILESS_MAIN(TestConfigModelsQml)
#include "tst_configmodelsqml.moc"
