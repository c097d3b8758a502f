// The bundles built into the program: a compiled translation per language, which a translator
// loads, and the main window's own images.
#include <QImage>
#include <QTranslator>
#include <QtTest>

class tst_ResourceBundles : public QObject
{
    Q_OBJECT

private slots:
    void translations_data();
    void translations();
    void images_data();
    void images();
};

void tst_ResourceBundles::translations_data()
{
    QTest::addColumn<QString>("language");
    for (const char *language : {"de", "en", "es", "fr", "it", "ja", "ko", "pt", "ru", "zh"})
        QTest::newRow(language) << QString::fromLatin1(language);
}

void tst_ResourceBundles::translations()
{
    QFETCH(QString, language);
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/i18n/pellaris/pellaris_") + language + QStringLiteral(".qm")));
    // Not translated yet: every text stays as written.
    QCOMPARE(translator.translate("Main", "Create Window"), QString());
}

void tst_ResourceBundles::images_data()
{
    QTest::addColumn<QString>("path");
    for (const char *name : {"kaplot", "menu-minimise", "menu-maximise", "menu-restore", "menu-close"})
        QTest::newRow(name) << QStringLiteral(":/assets/%1.png").arg(QLatin1String(name));
}

void tst_ResourceBundles::images()
{
    QFETCH(QString, path);
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.width(), image.height());
    QVERIFY(image.hasAlphaChannel());
}

QTEST_GUILESS_MAIN(tst_ResourceBundles)
#include "tst_resourcebundles.moc"
