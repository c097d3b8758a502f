/*
 * Checks the word behind KavoriEnum, where the id takes the low 20 bits and the user flag bit 20,
 * along with its debug text and its access through the meta-object.
 */
#include "kavorienum.h"

#include <QMetaType>
#include <QTest>

class TestKavoriEnum : public QObject
{
    Q_OBJECT

private slots:
    void wordLayoutAndOrder()
    {
        const KavoriEnum user = KavoriEnum::make(7, true);
        QCOMPARE(user.raw(), 0x100007u);
        QCOMPARE(user.id(), 7u);
        QVERIFY(user.isUser());
        // Bit 20 of the id is masked off, so an oversized id cannot turn on the user flag.
        QCOMPARE(KavoriEnum::make(0x1FFFFF, false).raw(), 0xFFFFFu);
        QVERIFY(!KavoriEnum().isValid());
        // Ordering is by the whole word: every user enumeration follows every fixed one.
        QVERIFY(KavoriEnum::make(0xFFFFF, false) < KavoriEnum::make(1, true));
        QVERIFY(KavoriEnum(5) == KavoriEnum::make(5, false));
    }

    void debugFormKeepsStreamSpacing()
    {
        QString text;
        {
            // Destroying the stream flushes it, so the text is compared after this scope.
            QDebug debug(&text);
            debug << KavoriEnum(0x100007) << "next";
        }
        QCOMPARE(text, QStringLiteral("KavoriEnum(id=7, user=true) next "));
    }

    void gadgetExposesRaw()
    {
        const QMetaObject &meta = KavoriEnum::staticMetaObject;
        const int index = meta.indexOfProperty("raw");
        QVERIFY(index >= 0);
        KavoriEnum value(0x100003);
        QCOMPARE(meta.property(index).readOnGadget(&value).toUInt(), 0x100003u);
    }
};

QTEST_GUILESS_MAIN(TestKavoriEnum)
#include "tst_kavorienum.moc"
