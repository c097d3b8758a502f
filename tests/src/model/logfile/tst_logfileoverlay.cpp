/*
 * Checks how a LogFileOverlay is found, read, edited and saved as a YAML sidecar beside its log.
 * Each test starts from an empty folder that init() clears, writes sidecars by hand or through the
 * overlay, and compares the result with the text lines of describe(). Two sidecar names matter
 * throughout: the current one, which is written, and a legacy one, which is read when the current
 * one is absent and removed by a successful save. The whole run uses a German locale, so numbers
 * that followed the locale would come out wrong. The failure tests also check what is left in the
 * folder afterwards.
 */
#include "filesizelimit.h"
#include "logfileoverlay.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstring>

namespace {

// QVERIFY and QCOMPARE return from this helper alone. The test is marked as failed, but its caller
// goes on. The destructor closes the file, so the text is on disk when the call ends.
void writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(text), text.size());
}

// The marker keeps a file that cannot be opened apart from an empty one. unreadableSidecar() needs
// that, as one of its rows expects an empty file to be kept.
QByteArray readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The overlay as sorted lines: "notes ...", "channel id scale offset name extra", "constant id value name".
QStringList describe(const LogFileOverlay &overlay)
{
    QStringList lines;
    if (!overlay.notes.isEmpty())
        lines.append(QStringLiteral("notes ") + overlay.notes);
    // An entry without name and extra keys ends in two blanks, as in "channel 42 2 0  ", because
    // the blanks around the empty fields stay. Expected lines must hold them too.
    for (auto it = overlay.channels.cbegin(); it != overlay.channels.cend(); ++it) {
        QStringList extra;
        for (auto e = it->extra.cbegin(); e != it->extra.cend(); ++e)
            extra.append(e.key() + QLatin1Char('=') + e.value().toString());
        // arg() with numbers ignores the default locale, so 14.7 keeps its point under German
        // settings. Name and extra go in through one call, so a name holding "%5" would not be
        // filled in by the second text.
        lines.append(QStringLiteral("channel %1 %2 %3 %4 %5")
                         .arg(it.key().raw())
                         .arg(it->scale)
                         .arg(it->offset)
                         .arg(it->name, extra.join(QLatin1Char(','))));
    }
    for (auto it = overlay.constants.cbegin(); it != overlay.constants.cend(); ++it)
        lines.append(QStringLiteral("constant %1 %2 %3").arg(it.key().raw()).arg(it->value).arg(it->name));
    // Sorted as text, not by id: "channel 100" comes before "channel 20".
    lines.sort();
    return lines;
}

} // namespace

// Qt Test calls init() before each test and each data row, so the paths are set and the folder is
// cleared every time.
class TestLogFileOverlay : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_log;
    QString m_current;
    QString m_legacy;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // German writes a decimal comma. Both the C library and Qt are switched, so "scale: 0.5"
        // in writing() and the numbers in the reading rows hold only if the overlay keeps to the
        // point.
        std::setlocale(LC_ALL, "de_DE.UTF-8");
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    void init()
    {
        // The dot inside the name is there to show that just the last suffix is exchanged and
        // "run.2024" stays whole.
        m_log = m_dir.filePath(QStringLiteral("run.2024.klo"));
        m_current = m_dir.filePath(QStringLiteral("run.2024.kly"));
        m_legacy = m_dir.filePath(QStringLiteral("run.2024.kloy"));
        // Each name is tried both ways: removeRecursively() clears a folder and does nothing for a
        // file, and remove() then takes the file. The listing leaves out hidden names, so a test
        // that makes such a file must remove it itself.
        for (const QString &name : QDir(m_dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            QDir(m_dir.filePath(name)).removeRecursively();
            QFile::remove(m_dir.filePath(name));
        }
    }

    void paths_data()
    {
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("legacy");
        QTest::newRow("dots in the name") << "logs/run.2024.klo"
                                          << "logs/run.2024.kly"
                                          << "logs/run.2024.kloy";
        // With no suffix to replace, the new one is appended.
        QTest::newRow("no dot") << "logs/run"
                                << "logs/run.kly"
                                << "logs/run.kloy";
        // A name without a folder comes back with "./" in front, so callers must not expect the
        // plain name.
        QTest::newRow("bare name") << "a.klf"
                                   << "./a.kly"
                                   << "./a.kloy";
    }

    void paths()
    {
        QFETCH(QString, log);
        QFETCH(QString, current);
        QFETCH(QString, legacy);
        QCOMPARE(LogFileOverlay::overlayPathForLog(log), current);
        QCOMPARE(LogFileOverlay::legacyOverlayPathForLog(log), legacy);
    }

    void channelKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<uint>("id");
        // The ids carry a u because the type streamed into a row must be exactly that of its
        // column, here uint.
        QTest::newRow("42") << "42" << true << 42u;
        QTest::newRow("blanks around") << " 42\t" << true << 42u;
        // 4294967295 is the largest 32-bit value. One more must be refused and not wrap round to
        // 0.
        QTest::newRow("largest") << "4294967295" << true << 4294967295u;
        QTest::newRow("too large") << "4294967296" << false << 0u;
        // Zero is refused although it is a number; the setters in edits() ignore id 0 in the same
        // way.
        QTest::newRow("zero") << "0" << false << 0u;
        QTest::newRow("hex") << "0x10" << false << 0u;
        QTest::newRow("text") << "abc" << false << 0u;
        QTest::newRow("signed") << "+5" << false << 0u;
        QTest::newRow("empty") << "" << false << 0u;
    }

    void channelKey()
    {
        QFETCH(QString, key);
        QFETCH(bool, accepted);
        QFETCH(uint, id);
        KavoriId parsed;
        QCOMPARE(LogFileOverlay::parseOverlayChannelKey(key, &parsed), accepted);
        // After a refusal the id must still read 0, the value these rows give.
        QCOMPARE(parsed.raw(), id);
    }

    void reading_data()
    {
        QTest::addColumn<QByteArray>("yaml");
        QTest::addColumn<QStringList>("overlay");
        QTest::addColumn<QStringList>("warnings");
        // ' 42' and '42' both parse to id 42. The blank sorts before the digit 4, so '42' comes
        // last and its scale 2 replaces the 3. The four keys that are no ids are skipped, each
        // with a warning.
        QTest::newRow("keys naming one id: the last in key order wins")
            << QByteArray(
                   "channels:\n  ' 42': 3\n  '42': {scale: 2}\n  '0': 2\n  abc: 2\n  '0x10': 2\n  '4294967296': 2\n")
            << QStringList{"channel 42 2 0  "} << QStringList{"'0'", "'0x10'", "'4294967296'", "'abc'"};
        // Entry 1 has just a name, entry 2 differs from scale 1 by 1e-13, and entry 3 has a scale
        // that is no number and counts as 1. All three change nothing and are dropped without a
        // warning; entry 4 keeps its name because its scale is 2.
        QTest::newRow("identity entries are dropped")
            << QByteArray("channels:\n  1: {name: RPM}\n  2: {scale: 1.0000000000001, offset: 0}\n"
                          "  3: {scale: abc}\n  4: {scale: 2, name: MAP}\n")
            << QStringList{"channel 4 2 0 MAP "} << QStringList();
        // A bare number is taken as the scale. Bare text and a list give no entry, and an unknown
        // key inside a channel is kept as extra.
        QTest::newRow("bare values and extra keys")
            << QByteArray("channels:\n  5: 2\n  6: abc\n  7: [1, 2]\n  8: {color: red, offset: -1.5}\n"
                          "notes: some text\nother: 1\n")
            << QStringList{"channel 5 2 0  ", "channel 8 1 -1.5  color=red", "notes some text"} << QStringList();
        // A bare number is the constant's value. Entry 10 has none and is skipped with a warning;
        // entry 11 has one that is no number and is dropped silently.
        QTest::newRow("constants") << QByteArray("constants:\n  10: {name: Lambda}\n  11: {value: abc}\n  12: 14.7\n"
                                                 "  13: {value: 2.5, name: Boost, unit: bar}\n  x: 1\n")
                                   << QStringList{"constant 12 14.7 ", "constant 13 2.5 Boost"}
                                   << QStringList{"constants entry 10 missing value", "'x'"};
        // A section of the wrong kind counts as absent: no entries, no warning, and the open still
        // succeeds.
        QTest::newRow("non-map sections")
            << QByteArray("channels: [1, 2]\nconstants: 5\nnotes: ~\n") << QStringList() << QStringList();
    }

    void reading()
    {
        QFETCH(QByteArray, yaml);
        QFETCH(QStringList, overlay);
        QFETCH(QStringList, warnings);
        writeText(m_current, yaml);
        // Works in both directions: an announced warning is let through, and one that does not
        // come fails the test.
        for (const QString &warning : warnings)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));
        // The pattern matches any warning with text, so a row fails on each one it did not
        // announce above.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        LogFileOverlay read;
        // A successful open must leave the caller's error text alone, and this value would show a
        // write to it.
        QString error = QStringLiteral("untouched");
        QVERIFY(read.openForLog(m_log, &error));
        QCOMPARE(error, QStringLiteral("untouched"));
        QCOMPARE(describe(read), overlay);
    }

    void sidecarChoice()
    {
        LogFileOverlay overlay;
        // No sidecar exists yet. That is no error: the open succeeds with an empty overlay and
        // sets the paths that a later save needs.
        QVERIFY(overlay.openForLog(m_log));
        QCOMPARE(overlay.logPath, m_log);
        QCOMPARE(overlay.overlayPath, m_current);
        QCOMPARE(overlay.legacyOverlayPath, m_legacy);
        QVERIFY(describe(overlay).isEmpty());
        // An empty overlay writes no file, so opening and saving a log without edits leaves
        // nothing beside it.
        QVERIFY(overlay.saveLogFileOverlay());
        QVERIFY(!QFile::exists(m_current));

        // both exist: only the current one is read
        writeText(m_current, "notes: current\n");
        writeText(m_legacy, "notes: legacy\n");
        QVERIFY(overlay.openForLog(m_log));
        QCOMPARE(overlay.notes, QStringLiteral("current"));

        // only the legacy one: read, then migrated by the first save
        QFile::remove(m_current);
        QVERIFY(overlay.openForLog(m_log));
        QCOMPARE(overlay.notes, QStringLiteral("legacy"));
        overlay.setChannelScale(7, 2.0);
        // The save writes the current name and then leaves no legacy file, so the notes read from
        // the old sidecar now live in the new one.
        QVERIFY(overlay.saveLogFileOverlay());
        QVERIFY(QFile::exists(m_current));
        QVERIFY(!QFile::exists(m_legacy));

        // an overlay that became empty removes its sidecar
        overlay.notes.clear();
        // With the notes and channel 7 gone nothing is left to store. The legacy file has to go as
        // well, or the next open would find no current sidecar and bring its old notes back.
        overlay.clearChannelOverlay(7);
        writeText(m_legacy, "notes: legacy\n");
        QVERIFY(overlay.saveLogFileOverlay());
        QVERIFY(!QFile::exists(m_current));
        QVERIFY(!QFile::exists(m_legacy));
    }

    void unreadableSidecar_data()
    {
        QTest::addColumn<bool>("legacyOnly");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error");
        // The parser's own wording follows the colon, so the test compares just the start of the
        // message.
        QTest::newRow("not YAML") << false << QByteArray("channels: [unclosed\n") << "Failed to parse %1: ";
        // An empty file is an error, while a missing one is not.
        QTest::newRow("empty") << false << QByteArray() << "%1 root must be a map";
        QTest::newRow("a list") << false << QByteArray("- 1\n- 2\n") << "%1 root must be a map";
        QTest::newRow("legacy, a scalar") << true << QByteArray("just text\n") << "%1 root must be a map";
    }

    void unreadableSidecar()
    {
        QFETCH(bool, legacyOnly);
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        const QString path = legacyOnly ? m_legacy : m_current;
        writeText(path, text);
        // A good legacy file beside a broken current one must not be used instead: the overlay
        // stays empty and the open reports the failure.
        if (!legacyOnly)
            writeText(m_legacy, "notes: legacy\n");
        LogFileOverlay overlay;
        QString message;
        QVERIFY(!overlay.openForLog(m_log, &message));
        QVERIFY2(message.startsWith(error.arg(path)), qPrintable(message));
        QVERIFY(describe(overlay).isEmpty());
        QCOMPARE(overlay.overlayPath, m_current);

        // the next save keeps what could not be read before writing the new sidecar
        overlay.notes = QStringLiteral("new");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("kept the unreadable"));
        QVERIFY(overlay.saveLogFileOverlay());
        // The kept copy is named after the file that could not be read, so a legacy one ends in
        // ".kloy.bad". Its bytes must be unchanged, since it may hold the user's only copy.
        QCOMPARE(readText(path + QStringLiteral(".bad")), text);
        QVERIFY(overlay.openForLog(m_log));
        QCOMPARE(overlay.notes, QStringLiteral("new"));
        QVERIFY(!QFile::exists(m_legacy));
    }

    void writing()
    {
        LogFileOverlay overlay;
        QVERIFY(overlay.openForLog(m_log));
        // "No", like the names "true" and "1.5" below, looks like a YAML boolean or number. It
        // must be written so that it reads back as text.
        overlay.notes = QStringLiteral("No");
        LogFileOverlay::ChannelOverlay extraOnly;
        // Extra keys alone are enough to keep an entry, even with scale 1 and offset 0.
        extraOnly.extra.insert(QStringLiteral("color"), QStringLiteral("red"));
        overlay.setChannelOverlay(20, extraOnly);
        overlay.setChannelOverlay(100, {0.5, 2.0, QStringLiteral("true"), {}});
        overlay.setChannelScale(30, std::nan(""));
        overlay.setConstantOverride(9, 1.25, QStringLiteral("1.5"));
        QVERIFY(overlay.saveLogFileOverlay());

        const QByteArray text = readText(m_current);
        // Keys are sorted as text at each level: "100" before "20" before "30", and "name" before
        // "offset" before "scale". A change of this order would reorder sidecars that users
        // already have.
        const QList<QByteArray> order{"channels:", "100:",     "name:", "offset:",    "scale: 0.5", "20:",
                                      "color:",    "scale: 1", "30:",   "constants:", "notes:",     "version: 1"};
        qsizetype at = 0;
        for (const QByteArray &piece : order) {
            // The search starts behind the last piece found, so each piece must come after the one
            // before it and an earlier "scale:" cannot match twice.
            const qsizetype found = text.indexOf(piece, at);
            QVERIFY2(found >= 0, qPrintable(QStringLiteral("%1 not after %2 in\n%3").arg(piece).arg(at).arg(text)));
            at = found + piece.size();
        }
        // a NaN scale is never written, so that entry reads back as none
        QVERIFY(!text.contains("nan"));

        LogFileOverlay read;
        QVERIFY(read.openForLog(m_log));
        QCOMPARE(
            describe(read),
            QStringList({"channel 100 0.5 2 true ", "channel 20 1 0  color=red", "constant 9 1.25 1.5", "notes No"}));
        QCOMPARE(read.notes.toUtf8(), QByteArray("No"));
    }

    // Each row forces one failing step of the save. Empty notes lead to the removal of sidecars,
    // other notes to a write.
    void saveFailures_data()
    {
        QTest::addColumn<QString>("inTheWay"); // the sidecar a folder stands in for
        QTest::addColumn<QString>("notes");
        QTest::addColumn<rlim_t>("limit");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("error"); // %1: the current sidecar, %2: the legacy one, %e: the system's reason
        QTest::addColumn<QString>("reason");
        // Held in an rlim_t so that the streamed type matches the column; this value puts no limit
        // on the file size.
        const rlim_t none = RLIM_INFINITY;
        QTest::newRow("empty, the sidecar cannot be removed")
            << "current" << "" << none << EISDIR << "Failed to remove empty overlay %1" << "%e";
        // Here the reason names the older file itself, because the notice names the current
        // sidecar and would otherwise point to the wrong one.
        QTest::newRow("empty, the older sidecar cannot be removed")
            << "legacy" << "" << none << EISDIR << "Failed to remove empty overlay %2"
            << "the older run.2024.kloy cannot be removed (%e)";
        QTest::newRow("written over a folder") << "current" << "text" << none << EISDIR
                                               << "Failed to write %1: Failed to write file: %1 (%e)" << "%e";
        // 400 letters of notes cannot fit into 64 bytes, so the write stops partway.
        QTest::newRow("cut short") << "" << QString(400, QLatin1Char('n')) << rlim_t(64) << EFBIG
                                   << "Failed to write %1: Short write to file: %1 (%e)" << "%e";
    }

    // The error names the file for the log; the reason is why alone, for the notice that names it.
    void saveFailures()
    {
        QFETCH(QString, inTheWay);
        QFETCH(QString, notes);
        QFETCH(rlim_t, limit);
        QFETCH(int, code);
        QFETCH(QString, error);
        QFETCH(QString, reason);
        // Asked for at run time because the text depends on the system and on the locale that
        // initTestCase() sets.
        const QString system = QString::fromLocal8Bit(std::strerror(code));
        // An overlay that was not opened has no path, so its save must fail with a text and not
        // write anywhere.
        LogFileOverlay closed;
        QString told;
        QVERIFY(!closed.saveLogFileOverlay(&told));
        QCOMPARE(told, QStringLiteral("No overlay path set"));

        LogFileOverlay overlay;
        QVERIFY(overlay.openForLog(m_log));
        // after the open, so that it is no sidecar that failed to read: a folder that is not empty
        // can be neither removed nor written over
        if (!inTheWay.isEmpty())
            QVERIFY(QDir(m_dir.path()).mkpath((inTheWay == "current" ? m_current : m_legacy) + "/inside"));
        overlay.notes = notes;
        QString why;
        bool saved = true;
        {
            // The block keeps the limit object alive for the save alone.
            FileSizeLimit sizeLimit(limit);
            QVERIFY(sizeLimit.ok);
            saved = overlay.saveLogFileOverlay(&told, &why);
        }
        QVERIFY(!saved);
        // "%e" is no place marker that arg() knows, so the texts are filled in by plain
        // replacement.
        QCOMPARE(told, error.replace("%1", m_current).replace("%2", m_legacy).replace("%e", system));
        QCOMPARE(why, reason.replace("%e", system));
        // Hidden files are listed too: a failed save must not leave its temporary copy behind. The
        // folder in the way is not a file and does not count.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void interruptedSaveLeftovers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("removed");
        // A kill between the sidecar's write and its rename leaves its copy beside the log.
        QTest::newRow("the sidecar's copy") << ".run.2024.kly.pellaris-save-a1B2c3" << true;
        QTest::newRow("the old sidecar's copy") << ".run.2024.kloy.pellaris-save-ZzYyXx" << true;
        // Everything else in the user's folder is theirs.
        QTest::newRow("another log's copy") << ".race.kly.pellaris-save-a1B2c3" << false;
        QTest::newRow("six letters after the sidecar") << "run.2024.kly.a1B2c3" << false;
        QTest::newRow("a backup of the sidecar") << "run.2024.kly.backup" << false;
        QTest::newRow("a file of the user's") << "notes.txt" << false;
        QTest::newRow("a save under way") << ".run.2024.kly.pellaris-save-NoW123" << false;
    }

    // Opening the log again clears what an interrupted save of its sidecar left, and only that.
    void interruptedSaveLeftovers()
    {
        QFETCH(QString, name);
        QFETCH(bool, removed);
        const QString path = m_dir.filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("notes: x\n") > 0 && file.flush());
        // Five seconds old stands for a save still running, an hour for one that was broken off.
        // The age that divides them lies somewhere between.
        const int age = QByteArray(QTest::currentDataTag()) == "a save under way" ? -5 : -3600;
        // The flush above must come first: data still buffered would be written at close and set
        // the time back to now.
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(age), QFileDevice::FileModificationTime));
        file.close();
        LogFileOverlay overlay;
        QVERIFY(overlay.openForLog(m_log));
        QCOMPARE(!QFile::exists(path), removed);
        // init() does not list hidden names, so a dot file that was rightly kept is removed here.
        QFile::remove(path);
    }

    void edits()
    {
        LogFileOverlay overlay;
        // Id 0 is ignored by both setters, so no entry can be made that reading would refuse.
        overlay.setChannelScale(0, 2.0);
        overlay.setConstantOverride(0, 1.0, QStringLiteral("x"));
        QVERIFY(overlay.channels.isEmpty() && overlay.constants.isEmpty());

        overlay.setChannelScale(5, 2.0);
        QVERIFY(overlay.hasChannelModifications());
        // Setting the scale back to 1 with offset 0 and no name removes the entry, so an undone
        // edit leaves nothing to save.
        overlay.setChannelScale(5, 1.0);
        QVERIFY(!overlay.channels.contains(5));
        QVERIFY(!overlay.hasChannelModifications());
        QCOMPARE(overlay.channelOverlay(5).scale, 1.0);

        overlay.setConstantOverride(6, 1.0, QStringLiteral("Lambda"));
        // An empty name keeps the old one, so a value can be changed without naming the constant
        // again.
        overlay.setConstantOverride(6, 2.0, QString());
        QCOMPARE(overlay.constants.value(6).name, QStringLiteral("Lambda"));
        QCOMPARE(overlay.constantOverride(6, -1), 2.0);
        // The second argument comes back when there is no override for the id.
        QCOMPARE(overlay.constantOverride(7, -1), -1.0);
        QVERIFY(overlay.hasConstantOverride(6) && !overlay.hasConstantOverride(0));

        overlay.setChannelOffset(8, 3.0);
        // Taken before the names are applied: the compare below shows that changing one overlay
        // leaves its copy as it was.
        const LogFileOverlay copy = overlay;
        // One table serves both kinds: id 8 matches a channel and id 6 a constant. The names
        // replace old ones, and scale, offset and value stay.
        overlay.applyChannelNames({{KavoriId(8), QStringLiteral("RPM")}, {KavoriId(6), QStringLiteral("AFR")}});
        QCOMPARE(describe(overlay), QStringList({"channel 8 1 3 RPM ", "constant 6 2 AFR"}));
        QCOMPARE(describe(copy), QStringList({"channel 8 1 3  ", "constant 6 2 Lambda"}));
        overlay.clearConstantOverride(6);
        overlay.clearAllConstantOverrides();
        QVERIFY(overlay.constants.isEmpty());

        // carried across threads by value and read through a const pointer
        QCOMPARE(QVariant::fromValue(copy).value<LogFileOverlay>().channels.size(), 1);
        QVERIFY(QMetaType::fromType<const LogFileOverlay *>().isValid());
    }
};

// Runs without a display. The class is declared in this .cpp, so its moc output is included right
// after.
QTEST_GUILESS_MAIN(TestLogFileOverlay)
#include "tst_logfileoverlay.moc"
