#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRawFont>
#include <QTest>

#include <memory>

// The icon font in the resources is the family the style names, and it draws the glyph names.
class TestIconFont : public QObject
{
    Q_OBJECT

private slots:
    void glyphNamesReachTheFont()
    {
        const QString path = QStringLiteral(":/fonts/MaterialSymbolsOutlined.ttf");
        if (!QFile::exists(path))
            QSKIP("the icon font was not fetched into this build (scripts/fetch-icon-font.sh)");
        const int id = QFontDatabase::addApplicationFont(path);
        QVERIFY(id >= 0);

        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/modules"));
        QQmlComponent component(&engine);
        component.setData("import QtQml\nimport Kavori.UIComponents 1.0\n"
                          "QtObject { property string family: Style.iconFontFamily;"
                          " property var glyphs: [FontIcons.close, FontIcons.chevronRight, FontIcons.check_circle,"
                          " FontIcons.warning, FontIcons.notifications, FontIcons.delete_forever, FontIcons._print] }",
                          QUrl());
        std::unique_ptr<QObject> probe(component.create());
        QVERIFY2(probe, qPrintable(component.errorString()));
        // The variable font's family carries its optical size after the name the style asks for;
        // the program maps the plain name onto it.
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        QVERIFY2(!families.isEmpty() && families.first().startsWith(probe->property("family").toString()),
                 qPrintable(families.join(QLatin1Char(','))));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QRawFont raw(file.readAll(), 24);
        QVERIFY(raw.isValid());
        for (const QVariant &glyph : probe->property("glyphs").toList()) {
            const QString text = glyph.toString();
            QCOMPARE(text.size(), 1);
            QVERIFY2(raw.supportsCharacter(text.at(0)), qPrintable(QString::number(text.at(0).unicode(), 16)));
        }
    }
};

QTEST_MAIN(TestIconFont)
#include "tst_iconfont.moc"
