// The datagram builders and readers of the multicast DNS component, byte by byte, without sockets.
#include "dnsfixture.h"
#include "mdnswire.h"

#include <QtTest>

// QTest::addColumn and QFETCH carry values through QMetaType, so the types used as columns that Qt
// does not bring itself are declared ahead of the tests.
Q_DECLARE_METATYPE(MdnsWire::LabelFault)
Q_DECLARE_METATYPE(MdnsWire::DatagramKind)
Q_DECLARE_METATYPE(std::optional<QString>)

class tst_MdnsWire : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs each _data slot first and then the slot of the same name once per row, so
    // column names and types must match the QFETCH lines there.
    void completeLocalName_data();
    void completeLocalName();
    void hostNameFor_data();
    void hostNameFor();
    void buildQuery_data();
    void buildQuery();
    void buildResponse_data();
    void buildResponse();
    void classify_data();
    void classify();
    void readQuery_data();
    void readQuery();
    void readResponse_data();
    void readResponse();
};

namespace {

const QHostAddress printerAddress(QStringLiteral("fe80::1234:5678"));
const QHostAddress otherAddress(QStringLiteral("2001:db8::7"));

// One question for the AAAA record (type 28, class 1) of printer.local. Because the header takes
// 12 bytes, mid(12) of the result is the bare question, and left(13) ends right after the first
// length byte.
QByteArray printerQuestion(quint16 id = 0)
{
    return DnsFixture().header(id, 0, 1, 0, 0, 0).name({"printer", "local"}).u16(28).u16(1);
}

} // namespace

void tst_MdnsWire::completeLocalName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("completed");
    QTest::newRow("single label") << "printer"
                                  << "printer.local";
    QTest::newRow("local kept") << "printer.local"
                                << "printer.local";
    QTest::newRow("letter case kept") << "Printer.LOCAL"
                                      << "Printer.LOCAL";
    QTest::newRow("other domain kept") << "server.lan"
                                       << "server.lan";
    // A final dot yields the empty string as a sign of refusal. It cannot be confused with the
    // completion of an empty name, which is .local.
    QTest::newRow("final dot") << "printer."
                               << "";
    QTest::newRow("final dot after local") << "printer.local."
                                           << "";
    QTest::newRow("empty") << ""
                           << ".local";
}

void tst_MdnsWire::completeLocalName()
{
    QFETCH(QString, name);
    QFETCH(QString, completed);
    QCOMPARE(MdnsWire::completeLocalName(name), completed);
}

void tst_MdnsWire::hostNameFor_data()
{
    QTest::addColumn<QString>("name");
    // The rule is stricter than in completeLocalName: another domain and LOCAL in capitals are
    // kept there but refused here, which an optional without a value expresses.
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::newRow("device") << "device" << std::optional<QString>("device.local");
    QTest::newRow("device.local kept") << "device.local" << std::optional<QString>("device.local");
    QTest::newRow("other domain refused") << "device.lan" << std::optional<QString>();
    QTest::newRow("final dot refused") << "device." << std::optional<QString>();
    QTest::newRow("LOCAL in capitals refused") << "device.LOCAL" << std::optional<QString>();
    // An empty name is not refused at this stage but becomes .local; buildResponse then has to
    // return nothing for it, as the end of its test checks.
    QTest::newRow("empty") << "" << std::optional<QString>(".local");
}

void tst_MdnsWire::hostNameFor()
{
    QFETCH(QString, name);
    QFETCH(std::optional<QString>, stored);
    QCOMPARE(MdnsWire::hostNameFor(name), stored);
}

void tst_MdnsWire::buildQuery_data()
{
    QTest::addColumn<QString>("name"); // as lookup has completed it
    QTest::addColumn<MdnsWire::LabelFault>("fault");
    QTest::addColumn<QByteArray>("datagram");
    // Two labels are enough, because the built query carries just the first and the last one:
    // a.b.local is asked for as a.local.
    const auto question = [](const QByteArray &first, const QByteArray &last) {
        return DnsFixture().header(0, 0, 1, 0, 0, 0).name({first, last}).u16(28).u16(1).bytes();
    };
    QTest::newRow("printer") << "printer.local" << MdnsWire::LabelFault::None << printerQuestion();
    // 12 header bytes, 15 for the name (1 + 7, 1 + 5 and the closing zero) and 4 for type and
    // class. A wrong fixture stops here, before it serves as the expected datagram.
    QCOMPARE(printerQuestion().size(), 31);
    QTest::newRow("letter case kept") << "Printer.LOCAL" << MdnsWire::LabelFault::None << question("Printer", "LOCAL");
    QTest::newRow("inner labels dropped") << "a.b.local" << MdnsWire::LabelFault::None << question("a", "local");
    // The two top bits of a length byte mark a compression pointer, which leaves six bits for the
    // length, so 63 is the largest label.
    QTest::newRow("63 bytes sent") << QString(63, 'x') + ".local" << MdnsWire::LabelFault::None
                                   << question(QByteArray(63, 'x'), "local");
    // The limit counts encoded bytes, not characters: U+20AC takes three bytes in UTF-8, so 21 of
    // them make 63. Further down, 32 times U+00E9 at two bytes each makes 64 and is refused.
    QTest::newRow("63 UTF-8 bytes sent") << QString(21, QChar(0x20AC)) + ".local" << MdnsWire::LabelFault::None
                                         << question(QString(21, QChar(0x20AC)).toUtf8(), "local");
    QTest::newRow("64 bytes refused") << QString(64, 'x') + ".local" << MdnsWire::LabelFault::TooLong << QByteArray();
    QTest::newRow("64 UTF-8 bytes refused")
        << QString(32, QChar(0xE9)) + ".local" << MdnsWire::LabelFault::TooLong << QByteArray();
    // 255 still fits in the length byte, as 0xFF, but a reader would take that byte for the start
    // of a pointer.
    QTest::newRow("255 bytes refused") << QString(255, 'x') + ".local" << MdnsWire::LabelFault::TooLong << QByteArray();
    QTest::newRow("empty label refused") << ".local" << MdnsWire::LabelFault::Empty << QByteArray();
}

void tst_MdnsWire::buildQuery()
{
    QFETCH(QString, name);
    QFETCH(MdnsWire::LabelFault, fault);
    QFETCH(QByteArray, datagram);
    // The same labels go to the check and to the builder. Where the check reports a fault, the
    // builder must return an empty datagram by itself, so it does not depend on the check having
    // been called.
    const MdnsWire::Labels labels = MdnsWire::splitName(name);
    QCOMPARE(MdnsWire::checkLabels(labels), fault);
    QCOMPARE(MdnsWire::buildQuery(labels).toHex(' '), datagram.toHex(' '));
}

void tst_MdnsWire::buildResponse_data()
{
    QTest::addColumn<QHostAddress>("ipv4");
    QTest::addColumn<QList<QHostAddress>>("ipv6");
    QTest::addColumn<quint32>("ttl");
    QTest::addColumn<quint16>("answerType"); // 0: nothing is sent
    QTest::addColumn<int>("size");
    const QHostAddress ipv4(QStringLiteral("192.0.2.10"));
    const QHostAddress none;
    const QHostAddress zero(QHostAddress::AnyIPv4);
    const QList<QHostAddress> two{printerAddress, otherAddress};
    const quint32 ttl = MdnsWire::defaultTtl;
    // 108 is the header of 12, the A answer of 14 + 10 + 4 = 28 with the name in full, two
    // additional AAAA records of 2 + 10 + 16 = 28 with a pointer as name, and a closing record of
    // 12.
    QTest::newRow("one IPv4, default TTL") << ipv4 << two << ttl << quint16(1) << 108;
    QTest::newRow("one IPv4, TTL set") << ipv4 << two << 120u << quint16(1) << 108;
    QTest::newRow("IPv4 only") << ipv4 << QList<QHostAddress>() << ttl << quint16(1) << 52;
    // 0.0.0.0 would send a peer to its own machine.
    QTest::newRow("no IPv4") << none << two << ttl << quint16(28) << 92;
    // Without an A record the first IPv6 address becomes the answer and carries the full name: 12
    // + 40 + 28 + 12 = 92.
    QTest::newRow("0.0.0.0 is no IPv4") << zero << two << ttl << quint16(28) << 92;
    QTest::newRow("no IPv4, one IPv6") << none << QList<QHostAddress>{otherAddress} << 120u << quint16(28) << 64;
    QTest::newRow("no address") << none << QList<QHostAddress>() << ttl << quint16(0) << 0;
    QTest::newRow("0.0.0.0 alone") << zero << QList<QHostAddress>() << ttl << quint16(0) << 0;
}

void tst_MdnsWire::buildResponse()
{
    QFETCH(QHostAddress, ipv4);
    QFETCH(QList<QHostAddress>, ipv6);
    QFETCH(quint32, ttl);
    QFETCH(quint16, answerType);
    QFETCH(int, size);
    const QByteArray answer = MdnsWire::buildResponse(0xBEEF, MdnsWire::splitName("device.local"), ipv4, ipv6, ttl);
    if (answerType == 0) {
        QVERIFY(answer.isEmpty());
        return;
    }
    const bool hasA = answerType == 1;
    const quint32 ipv4Word = hasA ? ipv4.toIPv4Address() : 0;
    QCOMPARE(answer.toHex(' '), expectedAnswer(0xBEEF, "device", "local", ipv4Word, ipv6, ttl).toHex(' '));
    // The fields a peer relies on, at their places.
    QCOMPARE(answer.size(), size);
    // Reads big-endian, as DNS writes its numbers, and without a bounds check. The size comparison
    // above returns on a mismatch, so the offsets used below lie inside the datagram.
    const auto u16 = [&answer](int at) { return qFromBigEndian<quint16>(answer.constData() + at); };
    QCOMPARE(u16(0), quint16(0xBEEF));
    // Just the response bit is set. The authoritative bit, present in the 0x8400 of the responses
    // that other tests feed to the reader, stays clear.
    QCOMPARE(u16(2), quint16(0x8000));
    QCOMPARE(u16(4), quint16(0));
    QCOMPARE(u16(6), quint16(1));
    QCOMPARE(u16(8), quint16(0));
    // The closing NSEC record counts as additional too. After an A answer two IPv6 addresses give
    // 2 + 1 = 3; without one, the first address is the answer itself, so they give 1 + 1 = 2.
    QCOMPARE(u16(10), quint16(hasA ? ipv6.size() + 1 : ipv6.size()));
    // The name fills bytes 12 to 25, which puts type at 26, class at 28, TTL at 30, data length at
    // 34 and data at 36. These offsets hold for a name of this length only.
    QCOMPARE(answer.mid(12, 14), DnsFixture().name({"device", "local"}).bytes());
    QCOMPARE(u16(26), answerType);
    QCOMPARE(u16(28), quint16(0x8001)); // cache flush
    QCOMPARE(qFromBigEndian<quint32>(answer.constData() + 30), ttl);
    if (hasA) {
        QCOMPARE(u16(34), quint16(4));
        QCOMPARE(qFromBigEndian<quint32>(answer.constData() + 36), ipv4.toIPv4Address());
    } else {
        QCOMPARE(u16(34), quint16(16));
        QCOMPARE(answer.mid(36, 16), DnsFixture::ipv6Bytes(ipv6.first()));
    }
    // The last record is addressed from the end because its place depends on the number of
    // addresses. It takes 2 + 2 + 2 + 4 + 2 = 12 bytes, and its name 0xC00C is a pointer to offset
    // 12, the host name.
    QCOMPARE(u16(answer.size() - 12), quint16(0xC00C));
    QCOMPARE(u16(answer.size() - 10), quint16(47));
    QCOMPARE(u16(answer.size() - 2), quint16(0)); // NSEC without data
    // A peer reading the answer finds every IPv6 address under the host name.
    const std::optional<MdnsWire::Response> read = MdnsWire::readResponse(answer);
    // The reader collects AAAA records, so an answer with nothing but an A record reads as no
    // response.
    QCOMPARE(read.has_value(), !ipv6.isEmpty());
    if (read) {
        QCOMPARE(read->name, QStringLiteral("device.local"));
        QCOMPARE(read->addresses, ipv6);
    }

    // Rows without an address have returned by now, so the empty results here are due to the label
    // alone: 64 bytes long in one call, empty in the other.
    QVERIFY(MdnsWire::buildResponse(1, MdnsWire::splitName(QString(64, 'd') + ".local"), ipv4, ipv6, ttl).isEmpty());
    QVERIFY(MdnsWire::buildResponse(1, MdnsWire::splitName(".local"), ipv4, ipv6, ttl).isEmpty());
}

void tst_MdnsWire::classify_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<MdnsWire::DatagramKind>("kind");
    using K = MdnsWire::DatagramKind;
    QTest::newRow("question") << printerQuestion() << K::Query;
    QTest::newRow("answer") << DnsFixture().header(0, 0x8400, 0, 1, 0, 0).u16(0).bytes() << K::Response;
    // 0x0100 is the recursion-desired bit. The response bit is clear, yet the datagram must not
    // count as a Query.
    QTest::newRow("flags 0x0100") << DnsFixture().header(0, 0x0100, 1, 0, 0, 0).name({"printer", "local"}).bytes()
                                  << K::Ignored;
    QTest::newRow("13 bytes") << printerQuestion().left(13) << K::Ignored;
    // The question is cut short here and still classified as a Query, so the kind says nothing
    // about a whole question; readQuery has to check that itself.
    QTest::newRow("14 bytes") << printerQuestion().left(14) << K::Query;
    QTest::newRow("empty") << QByteArray() << K::Ignored;
}

void tst_MdnsWire::classify()
{
    QFETCH(QByteArray, datagram);
    QFETCH(MdnsWire::DatagramKind, kind);
    QCOMPARE(MdnsWire::classify(datagram), kind);
}

void tst_MdnsWire::readQuery_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("hostName");
    // An int, so that -1 lies outside the range of the 16-bit ids, where 0 would be a possible
    // one.
    QTest::addColumn<int>("answeredId"); // -1: not answered
    const auto question = [](quint16 id, const QByteArrayList &labels, quint16 type = 28) {
        return DnsFixture().header(id, 0, 1, 0, 0, 0).name(labels).u16(type).u16(1).bytes();
    };
    QTest::newRow("DEVICE.local") << question(0x1234, {"DEVICE", "local"}) << "device.local" << 0x1234;
    QTest::newRow("device.LOCAL") << question(7, {"device", "LOCAL"}) << "device.local" << 7;
    // The question type does not matter: type 1 is answered just like type 28.
    QTest::newRow("any type") << question(9, {"device", "local"}, 1) << "device.local" << 9;
    QTest::newRow("other name") << question(1, {"printer", "local"}) << "device.local" << -1;
    // The sending side drops inner labels, but the reader must not, or device.b.local would be
    // answered as device.local.
    QTest::newRow("three labels") << question(1, {"device", "b", "local"}) << "device.local" << -1;
    QTest::newRow("empty host name") << question(1, {"device", "local"}) << "" << -1;
    // A host name with an empty first label is not answered even when the question spells the same
    // labels.
    QTest::newRow("empty first label") << question(1, {"", "local"}) << ".local" << -1;
    QTest::newRow("no second label") << DnsFixture().header(1, 0, 1, 0, 0, 0).name({"device"}).bytes() << "device.local"
                                     << -1;
    QTest::newRow("13 bytes") << question(1, {"device", "local"}).left(13) << "device.local" << -1;
    QTest::newRow("truncated question") << DnsFixture().header(1, 0, 1, 0, 0, 0).u8(40).raw("device").bytes()
                                        << "device.local" << -1;
    QTest::newRow("no E byte") << DnsFixture().header(1, 0, 1, 0, 0, 0).labels({"device"}).bytes() << "device.local"
                               << -1;
    // The closing zero, type and class are missing, yet both labels are there and match, so the id
    // is returned. With device alone, in the row before, it is not.
    QTest::newRow("name to the end") << DnsFixture().header(5, 0, 1, 0, 0, 0).labels({"device", "local"}).bytes()
                                     << "device.local" << 5;
}

void tst_MdnsWire::readQuery()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QString, hostName);
    QFETCH(int, answeredId);
    const std::optional<quint16> id = MdnsWire::readQuery(datagram, hostName);
    QCOMPARE(id ? int(*id) : -1, answeredId);
}

void tst_MdnsWire::readResponse_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("name"); // empty: nothing read
    QTest::addColumn<QList<QHostAddress>>("addresses");
    // Returns the fixture itself so that rows can chain their records on. The counts are set by
    // hand, which lets a row announce more records than it holds.
    const auto answer = [](quint16 answers, quint16 additional = 0) {
        DnsFixture f;
        f.header(0, 0x8400, 0, answers, 0, additional);
        return f;
    };
    const QByteArrayList printer{"printer", "local"};
    const QList<QHostAddress> one{printerAddress};
    const QList<QHostAddress> none;

    QTest::newRow("AAAA last, class 1") << answer(1).name(printer).aaaa(1, printerAddress).bytes() << "printer.local"
                                        << one;
    QTest::newRow("AAAA last, cache flush")
        << answer(1).name(printer).aaaa(0x8001, printerAddress).bytes() << "printer.local" << one;
    QTest::newRow("own answer") << expectedAnswer(3, "device", "local", 0xC000020A, {printerAddress, otherAddress},
                                                  4500)
                                << "device.local" << QList<QHostAddress>{printerAddress, otherAddress};
    // The owner name is a pointer to offset 12, into the echoed question, so questions are skipped
    // as records but must stay reachable for names.
    QTest::newRow("reply echoing the question") << DnsFixture()
                                                       .header(0, 0x8400, 1, 1, 0, 0)
                                                       .raw(printerQuestion().mid(12))
                                                       .pointer(12)
                                                       .aaaa(0x8001, printerAddress)
                                                       .bytes()
                                                << "printer.local" << one;
    // The first AAAA record fixes the name. The address of other.local is passed over, while
    // PRINTER.LOCAL matches in spite of its letter case and adds its address under the first
    // spelling.
    QTest::newRow("first owner's addresses only")
        << answer(3)
               .name(printer)
               .aaaa(1, printerAddress)
               .name({"other", "local"})
               .aaaa(1, QHostAddress("::2"))
               .name({"PRINTER", "LOCAL"})
               .aaaa(1, otherAddress)
               .bytes()
        << "printer.local" << QList<QHostAddress>{printerAddress, otherAddress};
    // The owner is the label ipp continued at offset 12, which gives ipp.printer.local. The record
    // before it is not an AAAA record and so does not fix the name.
    QTest::newRow("pointer after a label") << answer(2)
                                                  .name(printer)
                                                  .record(1, 1, 120, "\xC0\x00\x02\x01")
                                                  .labels({"ipp"})
                                                  .pointer(12)
                                                  .aaaa(1, printerAddress)
                                                  .bytes()
                                           << "ipp.printer.local" << one;
    QTest::newRow("A only") << answer(1).name(printer).record(1, 0x8001, 120, "\xC0\x00\x02\x01").bytes() << "" << none;
    QTest::newRow("cache-flush record of another type last") << answer(1, 1)
                                                                    .name(printer)
                                                                    .record(1, 0x8001, 120, "\xC0\x00\x02\x01")
                                                                    .pointer(12)
                                                                    .record(16, 0x8001, 120, QByteArray(16, 'x'))
                                                                    .bytes()
                                                             << "" << none;
    QTest::newRow("AAAA of another class") << answer(1).name(printer).aaaa(3, printerAddress).bytes() << "" << none;
    QTest::newRow("AAAA of length 4") << answer(1).name(printer).record(28, 1, 120, "\x01\x02\x03\x04").bytes() << ""
                                      << none;
    QTest::newRow("AAAA of the root") << answer(1).name({}).aaaa(1, printerAddress).bytes() << "" << none;
    QTest::newRow("pointer to itself") << answer(1).pointer(12).aaaa(1, printerAddress).bytes() << "" << none;
    // The pointer at offset 14 leads back to the label at 12, so following it without a limit
    // would add the same label for ever.
    QTest::newRow("pointer loop") << answer(1).labels({"a"}).pointer(12).aaaa(1, printerAddress).bytes() << "" << none;
    // Offset 14 holds a well-formed name, so the pointer is refused for its direction alone.
    QTest::newRow("pointer forwards") << answer(1).pointer(14).name(printer).aaaa(1, printerAddress).bytes() << ""
                                      << none;
    QTest::newRow("pointer past the end") << answer(1).pointer(0x3FFF).aaaa(1, printerAddress).bytes() << "" << none;
    QTest::newRow("pointer cut short") << answer(1).u8(0xC0).bytes() << "" << none;
    // 64 is 0x40, whose top bits 01 mean neither a plain length (00) nor a pointer (11). All 64
    // bytes are present, so the refusal is not for missing data.
    QTest::newRow("label length 64") << answer(1).u8(64).raw(QByteArray(64, 'p')).u8(0).aaaa(1, printerAddress).bytes()
                                     << "" << none;
    QTest::newRow("label past the end") << answer(1).u8(20).raw("printer").bytes() << "" << none;
    // The additional record that the header announces is absent. The complete AAAA record before
    // the gap is given up with it: a datagram is read whole or not at all.
    QTest::newRow("counts above the records")
        << answer(1, 1).name(printer).aaaa(1, printerAddress).bytes() << "" << none;
    QTest::newRow("question count above the questions")
        << DnsFixture().header(0, 0x8400, 2, 1, 0, 0).raw(printerQuestion().mid(12)).bytes() << "" << none;
    QTest::newRow("data cut short") << answer(1).name(printer).aaaa(1, printerAddress).bytes().chopped(1) << "" << none;
    QTest::newRow("header only") << answer(1).bytes() << "" << none;
    // Header and name need 12 + 15 = 27 bytes, so this cut removes the closing zero of the name.
    QTest::newRow("26 bytes") << answer(1).name(printer).aaaa(1, printerAddress).bytes().left(26) << "" << none;
    // The length is passed because the data begins with a zero byte, where a plain C string would
    // end.
    QTest::newRow("under a header") << QByteArray("\x00\x00\x84\x00", 4) << "" << none;

    // A chain of 16 backward pointers is read; a 17th hop is refused. The chain stands in the data
    // of a first record, which starts at offset 37.
    for (int hops : {16, 17}) {
        DnsFixture chain;
        quint16 target = 12;
        // Each round adds a pointer to the one before it, the first to the name at offset 12: 37
        // to 12, 39 to 37, 41 to 39. For 16 hops that is 15 pointers here plus the owner name's
        // own. All of them point backwards, so only their number can lead to a refusal.
        for (int i = 0; i < hops - 1; ++i) {
            const quint16 here = quint16(37 + chain.bytes().size());
            chain.pointer(target);
            target = here;
        }
        QTest::addRow("%d hops", hops)
            << answer(2).name(printer).record(16, 1, 120, chain).pointer(target).aaaa(1, printerAddress).bytes()
            << (hops == 16 ? "printer.local" : "") << (hops == 16 ? one : none);
    }
}

void tst_MdnsWire::readResponse()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QString, name);
    QFETCH(QList<QHostAddress>, addresses);
    // Read from a copy with nothing after it, so that a read past the end is a sanitizer's finding.
    const QByteArray exact(datagram.constData(), datagram.size());
    const std::optional<MdnsWire::Response> response = MdnsWire::readResponse(exact);
    // An empty expected name stands for no response, so a response that came back with an empty
    // name would fail here as well.
    QCOMPARE(response.has_value(), !name.isEmpty());
    if (response) {
        QCOMPARE(response->name, name);
        QCOMPARE(response->addresses, addresses);
    }
}

QTEST_APPLESS_MAIN(tst_MdnsWire)
#include "tst_mdnswire.moc"
