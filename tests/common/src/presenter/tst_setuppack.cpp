// Setup packs through the real pack container (under the test keys): the file's plain layout,
// moving the three parts between the two client configurations, and every failure's text.
#include "messages_pellaris.pb.h"
#include "messages_tollbrae.pb.h"
#include "packcontainer.h"
#include "packkeys.h"
#include "packtestkeys.h"
#include "reflection_proto2.pb.h"
#include "setuppack.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// Gives each configuration a group name of its own, so that a check can tell whose maths arrived.
// Version 2 also differs from the 9 that the failure tests use as a marker.
void fillMath(api::Math *math, const char *groupName)
{
    auto *group = math->add_groups();
    group->set_name(groupName);
    group->add_expressions()->set_name("boost");
    math->set_version(2);
}

// Fills the three parts that travel and five that must not, so both a lost part and an overwritten
// one change the serialized bytes.
api::TollbraeClientConfig tollbraeConfig()
{
    api::TollbraeClientConfig config;
    config.add_gridgroups()->set_name("grid");
    config.add_logginggroups()->set_name("logging");
    fillMath(config.mutable_math(), "Tollbrae maths");
    config.mutable_userchannels()->add_channels()->set_name("user channel");
    // An empty section is enough: its presence alone shows up in the bytes.
    config.mutable_setupconstants()->add_sections();
    config.mutable_tablechannels()->add_tablechannels()->set_name("fuel table");
    config.mutable_channelalerts()->add_alerts()->set_name("oil");
    config.add_windows()->set_layout("two panes");
    return config;
}

// Holds just the three travelling parts, named differently from those above, so an exchange in
// either direction is visible.
api::PellarisClientConfig pellarisConfig()
{
    api::PellarisClientConfig config;
    fillMath(config.mutable_math(), "Pellaris maths");
    config.mutable_userchannels()->add_channels()->set_name("own channel");
    config.mutable_tablechannels()->add_tablechannels()->set_name("own table");
    return config;
}

// Protobuf messages have no operator==, so the tests compare serialized bytes, which covers all
// fields at once.
QByteArray serialized(const google::protobuf::MessageLite &message)
{
    return QByteArray::fromStdString(message.SerializeAsString());
}

} // namespace

// Most tests go through a real file: build a pack from a configuration, write it, read it back and
// apply it to another configuration. Errors are compared by their full text.
class TestSetupPack : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fileLayout();
    void tollbraeToPellaris();
    void pellarisToTollbraeKeepsTheRest();
    void missingPartsArriveEmpty();
    void wrongHeader_data();
    void wrongHeader();
    void corruptPayloadKeepsThePack();
    void unreadableFiles();
    void unwritablePathKeepsNothing();
    void refusedArguments();
    void fileUrls();

private:
    QString pathOf(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

void TestSetupPack::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Runs once before the other tests. The keys are set for the whole process, and packs are
    // written and read under them, so this has to come first.
    setPackKeys(packTestKeys());
}

void TestSetupPack::fileLayout()
{
    const api::PellarisClientConfig own = pellarisConfig();
    api::PellarisClientConfig pack;
    QVERIFY(buildSetupPack(&own, &pack));
    const QString path = pathOf(QStringLiteral("layout.kamtc"));
    QString error;
    QVERIFY(writeSetupPack(path, &pack, &error));
    QVERIFY(error.isEmpty());

    // Unpacks the container directly instead of calling readSetupPack, so the layout is checked
    // apart from the reader that depends on it.
    const UnpackedFile plain = unpackFile(path);
    QVERIFY(plain.ok);
    QCOMPARE(plain.payload.left(7), QByteArray("kamtc 1"));
    // The header takes 1024 bytes: 7 for "kamtc 1" and 1017 zero bytes to fill it up. The
    // serialized message starts right after, at offset 1024.
    QCOMPARE(plain.payload.mid(7, 1017), QByteArray(1017, '\0'));
    QCOMPARE(plain.payload.mid(1024), serialized(pellarisConfig()));
}

void TestSetupPack::tollbraeToPellaris()
{
    const api::TollbraeClientConfig tollbrae = tollbraeConfig();
    api::PellarisClientConfig exported;
    // Building must replace the parts and not merge into them, or this group would travel along.
    exported.mutable_math()->add_groups()->set_name("left over from before");
    QVERIFY(buildSetupPack(&tollbrae, &exported));
    const QString path = pathOf(QStringLiteral("tollbrae.kamtc"));
    QVERIFY(writeSetupPack(path, &exported));

    api::PellarisClientConfig imported;
    QString error;
    QVERIFY(readSetupPack(path, &imported, &error));
    QVERIFY(error.isEmpty());
    const api::PellarisClientConfig current = pellarisConfig();
    const auto applied = applySetupPack(&current, &imported, &error);
    QVERIFY(applied);
    // The result comes as a pointer to a base type. The cast also checks that its type follows the
    // current configuration and not the one the pack came from; a null result stays null and fails
    // the next line.
    const auto *pellaris = dynamic_cast<const api::PellarisClientConfig *>(applied.get());
    QVERIFY(pellaris);
    QCOMPARE(serialized(pellaris->math()), serialized(tollbrae.math()));
    QCOMPARE(serialized(pellaris->userchannels()), serialized(tollbrae.userchannels()));
    QCOMPARE(serialized(pellaris->tablechannels()), serialized(tollbrae.tablechannels()));
    QCOMPARE(serialized(*pellaris), serialized(exported)); // the three parts and nothing else
    // Applying works on a copy; the configuration passed in must stay as it was.
    QCOMPARE(serialized(current), serialized(pellarisConfig()));
}

void TestSetupPack::pellarisToTollbraeKeepsTheRest()
{
    const api::PellarisClientConfig own = pellarisConfig();
    api::PellarisClientConfig pack;
    QVERIFY(buildSetupPack(&own, &pack));
    const api::TollbraeClientConfig current = tollbraeConfig();
    const auto applied = applySetupPack(&current, &pack);
    const auto *tollbrae = dynamic_cast<const api::TollbraeClientConfig *>(applied.get());
    QVERIFY(tollbrae);
    QCOMPARE(serialized(tollbrae->math()), serialized(own.math()));
    QCOMPARE(serialized(tollbrae->userchannels()), serialized(own.userchannels()));
    QCOMPARE(serialized(tollbrae->tablechannels()), serialized(own.tablechannels()));
    // Fields 1, 2, 5, 7 and 8 never travel.
    api::TollbraeClientConfig rest = *tollbrae;
    rest.clear_math();
    rest.clear_userchannels();
    rest.clear_tablechannels();
    api::TollbraeClientConfig expectedRest = current;
    expectedRest.clear_math();
    expectedRest.clear_userchannels();
    expectedRest.clear_tablechannels();
    QCOMPARE(serialized(rest), serialized(expectedRest));
    QCOMPARE(serialized(current), serialized(tollbraeConfig()));
}

void TestSetupPack::missingPartsArriveEmpty()
{
    api::TollbraeClientConfig sparse;
    sparse.mutable_userchannels()->add_channels()->set_name("only channels");
    api::PellarisClientConfig pack;
    QVERIFY(buildSetupPack(&sparse, &pack));
    // Building marks all three parts as present, even those the source never had, so an absent
    // part travels as an empty one.
    QVERIFY(pack.has_math());
    QVERIFY(pack.has_tablechannels());

    const QString path = pathOf(QStringLiteral("sparse.kamtc"));
    // Filled by hand and not by buildSetupPack, because that would add the two missing parts.
    api::PellarisClientConfig written;
    written.mutable_userchannels()->add_channels()->set_name("only channels");
    QVERIFY(writeSetupPack(path, &written)); // no math, no table channels in the file
    api::PellarisClientConfig read;
    QVERIFY(readSetupPack(path, &read));
    // Reading gives the file's content as it is; filling the gaps is left to applySetupPack.
    QVERIFY(!read.has_math());

    const api::PellarisClientConfig current = pellarisConfig();
    const auto applied = applySetupPack(&current, &read);
    const auto *pellaris = dynamic_cast<const api::PellarisClientConfig *>(applied.get());
    QVERIFY(pellaris);
    QVERIFY(pellaris->has_math());
    // A part missing from the pack empties the current one: "Pellaris maths" is gone, not kept.
    QCOMPARE(pellaris->math().groups_size(), 0);
    QVERIFY(pellaris->has_tablechannels());
    QCOMPARE(pellaris->tablechannels().tablechannels_size(), 0);
    QCOMPARE(pellaris->userchannels().channels(0).name(), std::string("only channels"));
}

void TestSetupPack::wrongHeader_data()
{
    QTest::addColumn<QString>("header");
    QTest::newRow("other version") << "kamtc 2";
    QTest::newRow("other case") << "KAMTC 1";
    // Starts with the seven right bytes, so comparing only the beginning would let it through. The
    // header has to match as a whole.
    QTest::newRow("trailing text") << "kamtc 1x";
    QTest::newRow("shorter") << "kamtc";
    QTest::newRow("empty") << "";
}

void TestSetupPack::wrongHeader()
{
    QFETCH(QString, header);
    const QString path = pathOf(QStringLiteral("header.kamtc"));
    // Container and message are valid here, so only the header can cause the refusal.
    QVERIFY(packWithHeader(path, header, serialized(pellarisConfig())));
    api::PellarisClientConfig pack = pellarisConfig();
    // The file holds version 2. With 9 in memory, any change made by the failed read shows in the
    // bytes.
    pack.mutable_math()->set_version(9);
    const QByteArray before = serialized(pack);
    QString error;
    QVERIFY(!readSetupPack(path, &pack, &error));
    QCOMPARE(error, QStringLiteral("Not a setup pack file (.kamtc)"));
    QCOMPARE(serialized(pack), before);
}

void TestSetupPack::corruptPayloadKeepsThePack()
{
    // A message that breaks off inside its last field: protobuf would have filled the first ones.
    QByteArray payload = serialized(pellarisConfig());
    // The last field now announces more bytes than are left, while the fields before it are still
    // complete.
    payload.chop(3);
    const QString path = pathOf(QStringLiteral("corrupt.kamtc"));
    QVERIFY(packWithHeader(path, QStringLiteral("kamtc 1"), payload));
    api::PellarisClientConfig pack;
    pack.mutable_math()->set_version(9);
    QString error;
    QVERIFY(!readSetupPack(path, &pack, &error));
    QCOMPARE(error, QStringLiteral("Corrupt setup pack"));
    QCOMPARE(pack.math().version(), 9u);
    // Groups or user channels would be here if the parser had worked straight on the caller's
    // message. A failed read must leave it untouched, with only the marker 9 in it.
    QCOMPARE(pack.math().groups_size(), 0);
    QVERIFY(!pack.has_userchannels());

    // These bytes are no message from the start, rather than one cut short. The length 9 counts
    // four bytes and the five characters of " junk".
    QVERIFY(packWithHeader(path, QStringLiteral("kamtc 1"), QByteArray("\xff\xff\xff\xff junk", 9)));
    QVERIFY(!readSetupPack(path, &pack, &error));
    QCOMPARE(error, QStringLiteral("Corrupt setup pack"));
    QCOMPARE(pack.math().version(), 9u);
}

void TestSetupPack::unreadableFiles()
{
    const QString path = pathOf(QStringLiteral("flipped.kamtc"));
    api::PellarisClientConfig own = pellarisConfig();
    QVERIFY(writeSetupPack(path, &own));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // Flipping one bit always changes the byte, and the file keeps its length, so only the
    // container's own check can notice it.
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x01);
    // readAll leaves the position at the end; without the seek the bytes would be appended instead
    // of overwriting the file.
    QVERIFY(file.seek(0));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();

    api::PellarisClientConfig pack;
    pack.mutable_math()->set_version(9);
    QString error;
    // The text must match the logged line letter for letter. Qt Test also fails the test if the
    // announced message never comes, so this checks that the change was detected.
    QTest::ignoreMessage(QtInfoMsg, "Attemping to open a tampered with file");
    QVERIFY(!readSetupPack(path, &pack, &error));
    // An altered file and a missing one give the same message; it names the path but not the
    // cause.
    QCOMPARE(error, QStringLiteral("Failed to read %1").arg(path));
    QCOMPARE(pack.math().version(), 9u);

    const QString missing = pathOf(QStringLiteral("missing.kamtc"));
    QVERIFY(!readSetupPack(missing, &pack, &error));
    QCOMPARE(error, QStringLiteral("Failed to read %1").arg(missing));
}

void TestSetupPack::unwritablePathKeepsNothing()
{
    const QString plainFile = pathOf(QStringLiteral("plain.txt"));
    QFile file(plainFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a folder");
    file.close();
    // A plain file stands where a folder is needed, so this path cannot be created on any system.
    const QString path = plainFile + QStringLiteral("/pack.kamtc");
    api::PellarisClientConfig pack = pellarisConfig();
    QString error;
    QVERIFY(!writeSetupPack(path, &pack, &error));
    QCOMPARE(error, QStringLiteral("Failed to write %1").arg(path));
    // "not a folder" is 12 bytes long, so the file in the way was neither emptied nor replaced.
    QVERIFY(QFile(plainFile).size() == 12);

    // A message protobuf will not serialize writes nothing.
    const QString strictPath = pathOf(QStringLiteral("strict.kamtc"));
    reflectiontest::Strict strict;
    QVERIFY(!writeSetupPack(strictPath, &strict, &error));
    QCOMPARE(error, QStringLiteral("Failed to serialize setup pack"));
    // The failure must come before a file is left behind, not even an empty one.
    QVERIFY(!QFile::exists(strictPath));
}

void TestSetupPack::refusedArguments()
{
    const api::PellarisClientConfig current = pellarisConfig();
    const QString path = pathOf(QStringLiteral("null.kamtc"));
    QString error;
    QVERIFY(!buildSetupPack(&current, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Invalid pack"));
    // The next call should give the same text, so without clearing, an old message could pass for
    // a new one.
    error.clear();
    QVERIFY(!applySetupPack(&current, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Invalid pack"));
    error.clear();
    QVERIFY(!writeSetupPack(path, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Invalid pack"));
    QVERIFY(!QFile::exists(path));
    error.clear();
    // The file does not exist either; "Invalid pack" shows that the pointer is checked before the
    // file is opened.
    QVERIFY(!readSetupPack(path, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Invalid pack"));

    // Neither client configuration, nor any: the pack stays as it was, and no error text is needed.
    api::Math math;
    api::PellarisClientConfig pack = current;
    // Math is a valid message but not a client configuration, so the type has to be checked before
    // the pack is touched.
    QVERIFY(!buildSetupPack(&math, &pack, &error));
    QCOMPARE(error, QStringLiteral("Unsupported client configuration"));
    QCOMPARE(serialized(pack), serialized(current));
    error.clear();
    // A null configuration gets the same text as one of an unsupported type.
    QVERIFY(!applySetupPack(nullptr, &pack, &error));
    QCOMPARE(error, QStringLiteral("Unsupported client configuration"));
    QVERIFY(!buildSetupPack(nullptr, &pack));
    QVERIFY(!readSetupPack(path, &pack));
}

void TestSetupPack::fileUrls()
{
    // The blank in the name checks that the path survives the way to a URL and back.
    const QString path = pathOf(QStringLiteral("url pack.kamtc"));
    const QString url = QUrl::fromLocalFile(path).toString();
    QVERIFY(url.startsWith(QLatin1String("file:")));
    QCOMPARE(toLocalFilePath(url), path);
    // mid(5) cuts off "file:", so only the case of the scheme differs.
    QCOMPARE(toLocalFilePath(QStringLiteral("FILE:") + url.mid(5)), path);
    QCOMPARE(toLocalFilePath(path), path);
    // Text and QUrl may be mixed in a list. The empty string is dropped, but the repeated path
    // stays.
    QCOMPARE(toLocalFilePaths(QVariantList{url, QString(), QUrl::fromLocalFile(path)}), (QStringList{path, path}));

    api::PellarisClientConfig own = pellarisConfig();
    QVERIFY(writeSetupPack(toLocalFilePath(url), &own));
    api::PellarisClientConfig read;
    // A single text gives a list of one path. value(0) returns an empty string if the list is
    // empty, so a failed conversion would end in a failed read and not in an assertion.
    QVERIFY(readSetupPack(toLocalFilePaths(url).value(0), &read));
    QCOMPARE(serialized(read), serialized(own));
}

QTEST_GUILESS_MAIN(TestSetupPack)
#include "tst_setuppack.moc"
