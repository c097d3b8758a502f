/*
 * Tests the HMAC functions for signed logs, the hook registry that log22 calls them through, and
 * the start-up code that finds the key. Key, hooks, environment variable and settings store are
 * all process-wide state, so init() clears them before each case. Signatures are checked against
 * an HMAC computed here from its parts, not against the signing code itself. Settings go to a
 * temporary directory, which must be in place before the first settings access.
 */
#include "log22hooks.h"
#include "log2authcorvale.h"
#include "log2fixtures.h"

#include "hmac.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Tag = std::array<uint8_t, 32>;

// Signs data and returns the tag. A non-null pointer replaces the data address while the size
// still comes from data, which allows an arbitrary address together with size 0. The tag starts
// zeroed.
Tag sign(uint32_t productTag, const QByteArray &data, const uint8_t *pointer = nullptr)
{
    Tag tag{};
    signLogDataHmac(productTag, pointer ? pointer : reinterpret_cast<const uint8_t *>(data.constData()),
                    uint32_t(data.size()), tag.data());
    return tag;
}

// HMAC-SHA-256 under the test key of the product tag and size (little-endian) followed by the data.
Tag reference(uint32_t productTag, const QByteArray &data)
{
    // For product tag 7 and no data the message is 07 00 00 00 00 00 00 00: the tag, then the
    // size.
    QByteArray message(8, '\0');
    qToLittleEndian<uint32_t>(productTag, message.data());
    qToLittleEndian<uint32_t>(uint32_t(data.size()), message.data() + 4);
    message += data;
    const QByteArray key = log2TestKey();
    Tag tag{};
    hmac_sha256(reinterpret_cast<const unsigned char *>(key.constData()), 32,
                reinterpret_cast<const unsigned char *>(message.constData()), uint32_t(message.size()), tag.data(), 32);
    return tag;
}

// Calls the verify function directly, so the result does not depend on which hooks are installed.
bool verify(uint32_t productTag, const QByteArray &data, const Tag &tag)
{
    return verifyLogDataHmac(productTag, reinterpret_cast<const uint8_t *>(data.constData()), uint32_t(data.size()),
                             tag.data());
}

} // namespace

class TestLog2AuthCorvale : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before the first init(), and init() is the first to call settings(). The
    // static store there is therefore created with the temporary path already set.
    void initTestCase()
    {
        // A settings store of the test's own, before anything reads one.
        QVERIFY(m_config.isValid());
        // On Unix, QSettings places user-scope files below this directory.
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    }

    // Runs before each data row too, so a key configured by one row cannot satisfy the next.
    void init()
    {
        removeLog2Auth();
        qunsetenv("PELLARIS_LOG_INTEGRITY_KEY");
        settings().clear();
    }

    void cleanupTestCase() { removeLog2Auth(); }

    // Without hooks, signing gives a zero tag and verification refuses everything tried, even an
    // empty payload. The hooks count as installed when both are set.
    void defaultsBeforeInstallation()
    {
        QVERIFY(!log22::hmacHooksInstalled());
        const QByteArray data("frames");
        Tag tag;
        // Filled with ones first, so the zeros below prove that signPayload wrote the tag.
        tag.fill(0xFF);
        log22::signPayload(1, reinterpret_cast<const uint8_t *>(data.constData()), 6, tag.data());
        QCOMPARE(tag, Tag{});
        // The tag that signing has just produced is refused as well.
        QVERIFY(!log22::verifyPayload(1, reinterpret_cast<const uint8_t *>(data.constData()), 6, tag.data()));
        QVERIFY(!log22::verifyPayload(0, nullptr, 0, tag.data()));

        log22::setHmacHooks(signLogDataHmac, nullptr);
        QVERIFY(!log22::hmacHooksInstalled());
        log22::setHmacHooks(signLogDataHmac, verifyLogDataHmac);
        QVERIFY(log22::hmacHooksInstalled());
        log22::setHmacHooks(nullptr, nullptr);
        QVERIFY(!log22::hmacHooksInstalled());
    }

    void signAndVerify()
    {
        setLogIntegrityKey(log2TestKey());
        // The explicit length is needed: without it the array would end at the first zero byte and
        // hold one byte instead of 7.
        const QByteArray data("\xAA\x00\x00\x00\x00\x01\x00", 7);
        const Tag tag = sign(log22::corvaleProductTag, data);
        QCOMPARE(tag, reference(log22::corvaleProductTag, data));
        QVERIFY(verify(log22::corvaleProductTag, data, tag));

        Tag lastByteChanged = tag;
        // Changing a single bit of the last byte shows that the comparison reaches the end of the
        // tag.
        lastByteChanged[31] ^= 1;
        QVERIFY(!verify(log22::corvaleProductTag, data, lastByteChanged));
        // Same data under another product tag gives another signature, so a tag cannot be moved
        // between products.
        QVERIFY(sign(log22::corvaleProductTag + 1, data) != tag);

        // Size 0 covers the 8 header bytes alone, whatever the data pointer.
        const uint8_t somewhere = 0x55;
        QCOMPARE(sign(7, QByteArray(), &somewhere), reference(7, QByteArray()));
        QCOMPARE(sign(7, QByteArray()), reference(7, QByteArray()));
    }

    void nothingVerifiesWithoutKey()
    {
        setLogIntegrityKey(log2TestKey());
        // Made while the key is set, so this tag is a correct one and its refusal below is due to
        // the missing key.
        const Tag tag = sign(log22::corvaleProductTag, "x");
        clearLogIntegrityKey();
        log22::setHmacHooks(signLogDataHmac, verifyLogDataHmac);
        QVERIFY(!verify(log22::corvaleProductTag, "x", tag));
        QCOMPARE(sign(log22::corvaleProductTag, "x"), Tag{});
        // The key must have 32 bytes. A 31-byte one is refused and leaves no key configured.
        QVERIFY(!setLogIntegrityKey(QByteArray(31, 'k')));
        QVERIFY(!logIntegrityKeyConfigured());
    }

    // Differences at the first and at the last byte catch a loop that skips either end. Zero bytes
    // compare as equal.
    void constantTimeEqualsComparesAll_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("same") << QByteArray("abcdef") << QByteArray("abcdef") << true;
        QTest::newRow("first differs") << QByteArray("abcdef") << QByteArray("Abcdef") << false;
        QTest::newRow("last differs") << QByteArray("abcdef") << QByteArray("abcdeF") << false;
        QTest::newRow("empty") << QByteArray() << QByteArray() << true;
    }

    void constantTimeEqualsComparesAll()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(bool, equal);
        // One length serves both inputs, so the two columns of a row must be equally long.
        QCOMPARE(constantTimeEquals(reinterpret_cast<const uint8_t *>(a.constData()),
                                    reinterpret_cast<const uint8_t *>(b.constData()), size_t(a.size())),
                 equal);
    }

    // Where the key comes from at start-up; a bad value is refused without being shown.
    void installReadsConfiguredKey_data()
    {
        QTest::addColumn<QByteArray>("environment");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("warning");
        // 32 key bytes give 64 digits.
        const QByteArray hex = log2TestKey().toHex();
        QTest::newRow("environment") << hex << QString() << true << QString();
        // Upper-case digits are accepted as well.
        QTest::newRow("settings store") << QByteArray() << QString::fromLatin1(hex.toUpper()) << true << QString();
        // "00" would be refused as a setting. Since no warning is expected, the environment value
        // wins before the setting can cause one.
        QTest::newRow("environment before settings") << hex << QStringLiteral("00") << true << QString();
        QTest::newRow("nothing configured")
            << QByteArray() << QString() << false
            << QStringLiteral("installCorvaleLogAuth: no log integrity key is configured; signed log2 files are "
                              "refused");
        // 62 digits, the text of a 31-byte key. The warning names the source of the bad value but
        // not the value.
        QTest::newRow("too short")
            << hex.left(62) << QString() << false
            << QStringLiteral("installCorvaleLogAuth: the environment variable PELLARIS_LOG_INTEGRITY_KEY is not 64 "
                              "hexadecimal digits; signed log2 files are refused");
        // 63 good digits and a "g" make the right length, so the check of the characters has to
        // refuse it.
        QTest::newRow("not hexadecimal")
            << QByteArray() << QString::fromLatin1(hex.left(63) + "g") << false
            << QStringLiteral("installCorvaleLogAuth: the setting logIntegrity/key is not 64 hexadecimal digits; "
                              "signed log2 files are refused");
    }

    void installReadsConfiguredKey()
    {
        QFETCH(QByteArray, environment);
        QFETCH(QString, setting);
        QFETCH(bool, installed);
        QFETCH(QString, warning);
        // An empty column means "not configured": the variable stays unset, which init() has
        // ensured.
        if (!environment.isEmpty())
            qputenv("PELLARIS_LOG_INTEGRITY_KEY", environment);
        if (!setting.isEmpty()) {
            settings().setValue(QStringLiteral("logIntegrity/key"), setting);
            // Writes the value out now, so that code with a QSettings object of its own finds it.
            settings().sync();
        }
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, warning.toLatin1());

        // Key and hooks go together: either both are in place or neither is.
        QCOMPARE(installCorvaleLogAuth(), installed);
        QCOMPARE(log22::hmacHooksInstalled(), installed);
        QCOMPARE(logIntegrityKeyConfigured(), installed);
        // A matching signature shows that the digits were decoded into the right key bytes, not
        // merely accepted.
        if (installed)
            QCOMPARE(sign(log22::corvaleProductTag, "frames"), reference(log22::corvaleProductTag, "frames"));
    }

private:
    static QSettings &settings()
    {
        static QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kavori"),
                               QStringLiteral("Pellaris"));
        return store;
    }

    // Removes the directory and the settings in it when the test object is destroyed.
    QTemporaryDir m_config;
};

QTEST_GUILESS_MAIN(TestLog2AuthCorvale)
#include "tst_log2authcorvale.moc"
