#include "compactlogfixture.h"
#include "compactlogsinks.h"
#include "cpumask.h"
#include "framedrecordstream.h"
#include "kalogwriter.h"
#include "logdecompressor.h"
#include "logfile.h"
#include "logfileerror.h"
#include "logfixtures.h"
#include "openprofiler.h"

#include "log.pb.h"
#include "logsynth.h"
#include "testlogreaders.h"
#include "threadlimit.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QtEndian>

#include <utility>

using namespace compactlogloader;
namespace fx = compactlogfixture;

namespace {

QBuffer *openBuffer(const QByteArray &bytes, QObject *parent)
{
    auto *buffer = new QBuffer(parent);
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

QList<double> timesOf(LogSeriesStore &store, quint32 id)
{
    const ChannelSeries *s = store.series(KavoriId(KavoriId::Raw(id)));
    return s ? s->times->mid(0, s->sampleCount()) : QList<double>();
}

QList<double> valuesOf(LogSeriesStore &store, quint32 id)
{
    const ChannelSeries *s = store.series(KavoriId(KavoriId::Raw(id)));
    return s ? s->values.mid(0, s->sampleCount()) : QList<double>();
}

enum class Damage {
    None,
    ChecksumMismatch,
    UnknownGroup,
    InvalidValues,
    InvalidOneValue, // in a group of one channel, as most are
    InvalidTimeStep,
    UnknownTag,
};

// A stream of many groups several read windows long: groups of one to five channels at a few
// periods, absolute and delta blocks, plain and packed, events (a few at time zero), constants
// and a checksum every few blocks; some groups begin with a delta block and so have no time of
// their own at first. Group ids start at `idBase`: a warning about a group is given once a
// process, so each read takes groups of its own. `redefineAt` redefines a group and defines a
// new one after that many rounds; `damage` spoils a block past the second window. With
// `wideValues` the values take from one to ten bytes, and now and then a time step goes back
// past the start of the log, leaving its group at time zero until its next absolute block.
QByteArray manyGroups(quint32 idBase, int redefineAt = -1, Damage damage = Damage::None, bool wideValues = false)
{
    bool damaged = false;
    constexpr int kGroups = 37;
    QByteArray blocks;
    QByteArray covered;
    int sinceChecksum = 0;
    auto add = [&](const QByteArray &block) {
        blocks += block;
        covered += block;
        if (++sinceChecksum == 23) {
            blocks += fx::checksum(covered);
            covered.clear();
            sinceChecksum = 0;
        }
    };
    auto channelsOf = [](int group, int count) {
        QList<FixtureChannel> channels;
        for (int c = 0; c < count; ++c)
            channels.append({quint32(0x100 + 4 * group + c), quint8(c)});
        return channels;
    };
    QList<int> widths;
    for (int g = 0; g < kGroups; ++g) {
        widths.append(1 + g % 3 * (g % 4 == 0 ? 1 : 0) + (g % 5 == 0 ? 2 : 0));
        add(fx::groupDefinition(idBase + quint32(g), channelsOf(g, widths.last()), quint32(10 * (1 + g % 4))));
    }
    add(fx::meta("const:7", "1.25"));
    quint32 random = 12345;
    auto next = [&] { return random = random * 1103515245u + 12345u; };
    quint64 ns = 2'000'000'000;
    for (int round = 0; blocks.size() < qsizetype(3 * kWindowSize); ++round) {
        ns += 1'000'000;
        if (round == redefineAt) {
            widths[3] = 2;
            add(fx::groupDefinition(idBase + 3, channelsOf(40, 2), 20));
            // Groups of one channel with a block every round, taken block by block on the one
            // thread's short road: one given another channel, one its own channel at another rate.
            add(fx::groupDefinition(idBase + 12, channelsOf(42, 1), 10));
            add(fx::groupDefinition(idBase + 24, channelsOf(24, 1), 30));
            widths.append(1);
            add(fx::groupDefinition(idBase + kGroups, channelsOf(41, 1), 10));
        }
        if (damage != Damage::None && !damaged && blocks.size() > qsizetype(2 * kWindowSize) + 777) {
            damaged = true;
            switch (damage) {
            case Damage::ChecksumMismatch:
                blocks += fx::checksum(covered + "not these");
                break;
            case Damage::UnknownGroup:
                blocks += fx::absoluteValues(idBase + 500, ns, {1});
                break;
            case Damage::InvalidValues: {
                // A value that runs on past the longest varint.
                char id[4];
                qToLittleEndian(idBase, id);
                blocks += char(DeltaValuesBlock << 3) + QByteArray(id, 4) + fx::zigZag(0) + QByteArray(11, char(0x80));
                break;
            }
            case Damage::InvalidOneValue:
            case Damage::InvalidTimeStep: {
                char id[4];
                qToLittleEndian(idBase + 1, id);
                blocks += char(DeltaValuesBlock << 3) + QByteArray(id, 4);
                // A time step one byte longer than a 32-bit varint may be, or a value that runs on.
                blocks += damage == Damage::InvalidTimeStep ? QByteArray(5, char(0x81)) + char(1)
                                                            : fx::zigZag(0) + QByteArray(10, char(0xC0)) + char(1);
                blocks += QByteArray(40, char(1));
                break;
            }
            default:
                blocks += QByteArray(1, char(0xF8)) + QByteArray(16, 'x');
                break;
            }
        }
        for (int g = 0; g < widths.size(); ++g) {
            if (round % (1 + g % 4) != 0)
                continue;
            const quint32 id = idBase + quint32(g);
            QList<qint64> values;
            for (int c = 0; c < widths[g]; ++c) {
                if (wideValues)
                    values.append(qint64((quint64(next()) << 32 | next()) >> (next() % 64)));
                else
                    values.append(next() % 7 == 0 ? qint64(next() % 2001) - 1000 : 0);
            }
            const bool packed = next() % 3 == 0;
            // Groups 5 and 11 begin with a delta block: no time of their own until their first absolute.
            const bool absolute = (round % 200 == g % 200 && !(round < 50 && (g == 5 || g == 11)))
                || (round == 0 && g != 5 && g != 11);
            add(absolute ? fx::absoluteValues(id, ns + quint64(g) * 1000, values, packed)
                         : fx::deltaValues(id, wideValues && next() % 97 == 0 ? -100000 : qint32(next() % 3) - 1,
                                           values, packed));
        }
        if (round % 41 == 0)
            add(fx::event(round % 123 == 0 ? 0 : ns, 0x20000000u + quint32(round % 5), quint32(round)));
    }
    blocks += fx::checksum(covered);
    return blocks;
}

// What a read into the series store gave: every series bit for bit, which lists are shared,
// the code, the header, the constants, and the warnings in order.
struct SeriesRead
{
    int code = 0;
    QList<KavoriId> order;
    QList<QByteArray> times;
    QList<QByteArray> values;
    QList<qsizetype> sharesTimesWith;
    qint64 totalSamples = 0;
    quint64 lastTime = 0;
    std::string header;
    CompactLogConstants constants;
    QStringList warnings;
};

QStringList *g_warnings = nullptr;

void collectWarning(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_warnings->append(message);
}

QByteArray bytesOf(const QList<double> &list)
{
    return QByteArray(reinterpret_cast<const char *>(list.constData()), list.size() * qsizetype(sizeof(double)));
}

// Through a file at `path` when given (a stored body is then parsed where it is mapped), from
// memory otherwise.
SeriesRead readSeries(const QByteArray &file, CompactLogRoad road, quint32 idBase, const QString &path = {})
{
    SeriesRead read;
    QBuffer buffer;
    buffer.setData(file);
    QFile onDisk(path);
    QIODevice *device = &buffer;
    if (!path.isEmpty()) {
        if (!onDisk.open(QIODevice::WriteOnly) || onDisk.write(file) != file.size())
            return read;
        onDisk.close();
        device = &onDisk;
    }
    device->open(QIODevice::ReadOnly);
    LogSeriesStore store;
    api::LogFileHeader header;
    g_warnings = &read.warnings;
    const QtMessageHandler previous = qInstallMessageHandler(collectWarning);
    read.code = readCompactLogToSeries(device, store, &read.constants, &header, road);
    qInstallMessageHandler(previous);
    g_warnings = nullptr;
    // The groups' ids differ from read to read: warnings name them from the base.
    static const QRegularExpression groupId(QStringLiteral("(group|groupId) (\\d+)"));
    for (QString &warning : read.warnings) {
        // A checksum's sums and sample hold the ids' bytes.
        if (const qsizetype sums = warning.indexOf(QLatin1String(" expected=")); sums > 0)
            warning.truncate(sums);
        const QRegularExpressionMatch m = groupId.match(warning);
        if (m.hasMatch())
            warning.replace(m.capturedStart(2), m.capturedLength(2),
                            QString::number(m.captured(2).toLongLong() - qint64(idBase)));
    }
    read.order = store.channelOrder;
    QList<const QList<double> *> lists;
    for (KavoriId id : std::as_const(store.channelOrder)) {
        const ChannelSeries *s = store.series(id);
        read.times.append(bytesOf(*s->times));
        read.values.append(bytesOf(s->values));
        read.sharesTimesWith.append(lists.indexOf(s->times.get()));
        lists.append(s->times.get());
    }
    read.totalSamples = store.totalSamples;
    read.lastTime = store.lastTime;
    read.header = header.SerializeAsString();
    return read;
}

// The first of `count` group ids no read took before: a warning about a group is given once a
// process. They stay below 65536, where the readers find groups by index rather than by hash.
quint32 freshGroupIds(quint32 count)
{
    static quint32 next = 1000;
    return std::exchange(next, next + count);
}

// Two reads of the same log gave the same: code, series bit for bit, sharing of time lists,
// header, constants and warnings in order.
void compareReads(const SeriesRead &read, const SeriesRead &expected)
{
    QCOMPARE(read.code, expected.code);
    QCOMPARE(read.order, expected.order);
    QCOMPARE(read.totalSamples, expected.totalSamples);
    QCOMPARE(read.lastTime, expected.lastTime);
    for (qsizetype i = 0; i < expected.order.size(); ++i) {
        QVERIFY2(read.times.at(i) == expected.times.at(i), qPrintable(QString::number(expected.order.at(i).raw())));
        QVERIFY2(read.values.at(i) == expected.values.at(i), qPrintable(QString::number(expected.order.at(i).raw())));
    }
    QCOMPARE(read.sharesTimesWith, expected.sharesTimesWith);
    QVERIFY(read.header == expected.header);
    QCOMPARE(read.constants, expected.constants);
    QCOMPARE(read.warnings, expected.warnings);
}

} // namespace

Q_DECLARE_METATYPE(Damage)

class TestCompactLogSinks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { installTestLogReaders(); }
    void groupChannelsShareOneTimeList();
    void groupsOfEqualTimesShareOneList();
    void longSeriesKeepEverySample();
    void sharedTimesFollowEachGroup_data();
    void sharedTimesFollowEachGroup();
    void redefinedGroupFeedsItsNewChannels();
    void eventsKeepTheirOwnTimes();
    void failedReadLeavesTheStoreEmpty();
    void framedRecordsFollowTheHeader();
    void fileConversion();
    void logFileOpensBothRoadsAlike();
    void damagedLogOpensUpToTheDamage_data();
    void damagedLogOpensUpToTheDamage();
    void damageTakesBackWhatNoChecksumVouchedFor_data();
    void damageTakesBackWhatNoChecksumVouchedFor();
    void manyGroupsTakeBackWhatNoChecksumVouchedFor();
    void groupThreadsReadAsOneThread_data();
    void groupThreadsReadAsOneThread();
    void pipelinedRoadReadsAsOneThread_data() { groupThreadsReadAsOneThread_data(); }
    void pipelinedRoadReadsAsOneThread();
    void oneCpuRoadReadsAsOneThread_data() { compressions_data(); }
    void oneCpuRoadReadsAsOneThread();
    void logFileOpenTakesTheRoadOfItsCpus_data() { compressions_data(); }
    void logFileOpenTakesTheRoadOfItsCpus();
    void shortRoadReadsAsTheFullParser_data();
    void shortRoadReadsAsTheFullParser();
    void shortRoadCountsTheFullParsersTimes_data();
    void shortRoadCountsTheFullParsersTimes();
    void mappedFileReadsAsItsBytes_data();
    void mappedFileReadsAsItsBytes();

private:
    void readsAsOneThread(CompactLogRoad road);
    static void compressions_data();
};

void TestCompactLogSinks::groupChannelsShareOneTimeList()
{
    const QByteArray file = fx::container(fx::groupDefinition(1, {{1}, {2, 1}, {3}}, 100)
                                          + fx::absoluteValues(1, 1'000'000, {1, 20, 3})
                                          + fx::deltaValues(1, 0, {1, 5, -3}, true));
    LogSeriesStore store;
    api::LogFileHeader header;
    QCOMPARE(readCompactLogToSeries(openBuffer(file, this), store, nullptr, &header), LogFileNoError);
    QCOMPARE(store.channelOrder, (QList<KavoriId>{KavoriId(1u), KavoriId(2u), KavoriId(3u)}));
    QCOMPARE(store.totalSamples, 6);
    QCOMPARE(timesOf(store, 1), (QList<double>{0, 10000}));
    QCOMPARE(valuesOf(store, 2), (QList<double>{2.0, 2.5}));
    QCOMPARE(valuesOf(store, 3), (QList<double>{3, 0}));
    QCOMPARE(store.series(KavoriId(1u))->times.get(), store.series(KavoriId(3u))->times.get());
    QCOMPARE(store.lastTime, 10000u);
    QCOMPARE(header.channelinfo_size(), 3);
    QCOMPARE(header.fileidentity(), std::string(kLogFileIdentity));
}

void TestCompactLogSinks::groupsOfEqualTimesShareOneList()
{
    // Groups 1 and 2 log at the same instants, group 3 half a period later.
    const QByteArray file = fx::container(fx::groupDefinition(1, {{1}}, 100) + fx::groupDefinition(2, {{2}}, 100)
                                          + fx::groupDefinition(3, {{3}}, 100) + fx::absoluteValues(1, 1'000'000, {1})
                                          + fx::absoluteValues(2, 1'000'000, {2})
                                          + fx::absoluteValues(3, 1'005'000'000, {3}) + fx::deltaValues(1, 0, {1})
                                          + fx::deltaValues(2, 0, {1}) + fx::deltaValues(3, 0, {1}));
    LogSeriesStore store;
    QCOMPARE(readCompactLogToSeries(openBuffer(file, this), store, nullptr, nullptr), LogFileNoError);
    QCOMPARE(timesOf(store, 1), timesOf(store, 2));
    QCOMPARE(store.series(KavoriId(1u))->times.get(), store.series(KavoriId(2u))->times.get());
    QVERIFY(store.series(KavoriId(3u))->times.get() != store.series(KavoriId(1u))->times.get());
    QCOMPARE(valuesOf(store, 2), (QList<double>{2, 3}));
    QCOMPARE(valuesOf(store, 3), (QList<double>{3, 4}));
}

// A group's lists start small and grow past several blocks of memory (the first of malloc's
// heap, then one it maps, then that one grown) while its blocks are read: every sample stays.
void TestCompactLogSinks::longSeriesKeepEverySample()
{
    constexpr qsizetype kSamples = (qsizetype(36) << 20) / qsizetype(sizeof(double));
    const QByteArray file = fx::container(fx::groupDefinition(1, {{7}}, 10) + fx::absoluteValues(1, 1'000'000, {0})
                                          + fx::deltaValues(1, 0, {3}).repeated(kSamples - 1));
    LogSeriesStore store;
    QCOMPARE(readCompactLogToSeries(openBuffer(file, this), store, nullptr, nullptr, CompactLogRoad::SingleThread),
             LogFileNoError);
    const ChannelSeries *series = store.series(KavoriId(7u));
    QVERIFY(series);
    QCOMPARE(series->sampleCount(), kSamples);
    QCOMPARE(series->times->size(), kSamples);
    qsizetype wrong = -1;
    for (qsizetype i = 0; i < kSamples && wrong < 0; ++i) {
        if (series->values.at(i) != double(3 * i) || series->times->at(i) != double(1000 * i))
            wrong = i;
    }
    QCOMPARE(wrong, qsizetype(-1));
}

void TestCompactLogSinks::sharedTimesFollowEachGroup_data()
{
    // Frames of groups 1 to 3 (channels 1 to 3, all of a 10 ms period) in file order, as
    // group * 1000 + milliseconds; 0 redefines group 2 with channel 4 in place of channel 2.
    QTest::addColumn<QList<int>>("frames");
    // For each channel 1 to 4, the first channel whose time list it holds (0: no samples).
    QTest::addColumn<QList<int>>("sharesWith");
    QTest::newRow("all agree") << QList<int>{1000, 2000, 3000, 1010, 2010, 3010, 1020, 2020, 3020}
                               << QList<int>{1, 1, 1, 0};
    QTest::newRow("a later group reaches the end first")
        << QList<int>{1000, 2000, 2010, 1010, 2020, 1020, 1030, 2030} << QList<int>{1, 1, 0, 0};
    QTest::newRow("one skips a frame") << QList<int>{1000, 2000, 3000, 1010, 2010, 1020, 2020, 3020, 1030, 3030, 2030}
                                       << QList<int>{1, 1, 3, 0};
    QTest::newRow("one differs at once") << QList<int>{1000, 2000, 1010, 2015, 1020, 2020} << QList<int>{1, 2, 0, 0};
    QTest::newRow("one stops early") << QList<int>{1000, 2000, 3000, 1010, 2010, 3010, 1020, 3020}
                                     << QList<int>{1, 2, 1, 0};
    QTest::newRow("one starts later") << QList<int>{1000, 2000, 1010, 2010, 3010, 1020, 2020, 3020}
                                      << QList<int>{1, 1, 3, 0};
    QTest::newRow("redefined while shared")
        << QList<int>{1000, 2000, 3000, 1010, 2010, 3010, 0, 1020, 2020, 3020, 1030, 2030, 3030}
        << QList<int>{1, 2, 1, 4};
}

// Groups of one period write one time list while their times agree; each channel still gets
// exactly its group's times, whichever group leaves the list, stops or joins late.
void TestCompactLogSinks::sharedTimesFollowEachGroup()
{
    QFETCH(QList<int>, frames);
    QFETCH(QList<int>, sharesWith);
    QByteArray blocks = fx::groupDefinition(1, {{1}}, 100) + fx::groupDefinition(2, {{2}}, 100)
        + fx::groupDefinition(3, {{3}}, 100);
    QMap<int, QList<double>> expectedTimes;
    QMap<int, QList<double>> expectedValues;
    int channelOfGroup2 = 2;
    for (int i = 0; i < frames.size(); ++i) {
        if (frames.at(i) == 0) {
            blocks += fx::groupDefinition(2, {{4}}, 100);
            channelOfGroup2 = 4;
            continue;
        }
        const int group = frames.at(i) / 1000;
        const int ms = frames.at(i) % 1000;
        const int channel = group == 2 ? channelOfGroup2 : group;
        blocks += fx::absoluteValues(quint32(group), 1'000'000'000 + quint64(ms) * 1'000'000, {i + 1});
        expectedTimes[channel].append(ms * 1000.0);
        expectedValues[channel].append(i + 1);
    }
    LogSeriesStore store;
    QCOMPARE(readCompactLogToSeries(openBuffer(fx::container(blocks), this), store, nullptr, nullptr), LogFileNoError);
    for (int channel = 1; channel <= 4; ++channel) {
        const ChannelSeries *s = store.series(KavoriId(quint32(channel)));
        if (sharesWith.at(channel - 1) == 0) {
            QVERIFY(!s);
            continue;
        }
        QVERIFY(s);
        QCOMPARE(*s->times, expectedTimes.value(channel));
        QCOMPARE(s->values, expectedValues.value(channel));
        const ChannelSeries *first = store.series(KavoriId(quint32(sharesWith.at(channel - 1))));
        QVERIFY(first);
        QCOMPARE(s->times.get(), first->times.get());
    }
    // Lists equal in the end are one list, whichever way they were built.
    for (int a = 1; a <= 4; ++a) {
        for (int b = a + 1; b <= 4; ++b) {
            const ChannelSeries *sa = store.series(KavoriId(quint32(a)));
            const ChannelSeries *sb = store.series(KavoriId(quint32(b)));
            if (sa && sb && *sa->times == *sb->times)
                QCOMPARE(sa->times.get(), sb->times.get());
        }
    }
}

void TestCompactLogSinks::redefinedGroupFeedsItsNewChannels()
{
    const QByteArray file = fx::container(
        fx::groupDefinition(1, {{1}, {2}}, 100) + fx::absoluteValues(1, 1'000'000, {10, 20})
        + fx::groupDefinition(1, {{3}, {1}, {4}}, 100) + fx::absoluteValues(1, 2'000'000, {30, 11, 40})
        + fx::groupDefinition(1, {{3}, {1}, {4}}, 100) + fx::absoluteValues(1, 3'000'000, {31, 12, 41}));
    LogSeriesStore store;
    QCOMPARE(readCompactLogToSeries(openBuffer(file, this), store, nullptr, nullptr), LogFileNoError);
    QCOMPARE(valuesOf(store, 1), (QList<double>{10, 11, 12}));
    QCOMPARE(timesOf(store, 1), (QList<double>{0, 1000, 2000}));
    QCOMPARE(valuesOf(store, 2), (QList<double>{20}));
    QCOMPARE(valuesOf(store, 3), (QList<double>{30, 31}));
    QCOMPARE(timesOf(store, 4), (QList<double>{1000, 2000}));
}

void TestCompactLogSinks::eventsKeepTheirOwnTimes()
{
    const QByteArray file = fx::container(fx::groupDefinition(1, {{5}, {6}}, 100) + fx::event(1'000'000, 5, 1)
                                          + fx::absoluteValues(1, 2'000'000, {50, 60})
                                          + fx::event(2'500'000, 0x20000005, 7) + fx::event(3'000'000, 5, 2)
                                          + fx::event(3'500'000, 9, 3) + fx::deltaValues(1, 0, {1, 1}));
    LogSeriesStore store;
    QCOMPARE(readCompactLogToSeries(openBuffer(file, this), store, nullptr, nullptr), LogFileNoError);
    QCOMPARE(timesOf(store, 0x20000005), (QList<double>{1500}));
    QCOMPARE(valuesOf(store, 0x20000005), (QList<double>{7}));
    // Events of a channel id become samples of that channel at their own time.
    QCOMPARE(timesOf(store, 5), (QList<double>{0, 1000, 2000, 11000}));
    QCOMPARE(valuesOf(store, 5), (QList<double>{1, 50, 2, 51}));
    QCOMPARE(valuesOf(store, 6), (QList<double>{60, 61}));
    QCOMPARE(timesOf(store, 9), (QList<double>{2500}));
}

void TestCompactLogSinks::failedReadLeavesTheStoreEmpty()
{
    LogSeriesStore store;
    store.addSeries(7, std::make_shared<QList<double>>(QList<double>{1}), {1});
    api::LogFileHeader header;
    header.set_fileidentity("untouched");
    const QByteArray file = fx::container(fx::groupDefinition(1, {{1}}, 100) + fx::absoluteValues(2, 5, {1}));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unknown groupId|damaged at"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unknown groupId|damaged at"));
    QCOMPARE(readCompactLogToSeries(openBuffer(file, this), store, nullptr, &header), LogFileHeaderNotDecoded);
    QVERIFY(store.channelOrder.isEmpty());
    QCOMPARE(header.fileidentity(), std::string("untouched"));
}

void TestCompactLogSinks::framedRecordsFollowTheHeader()
{
    const QByteArray file = fx::container(fx::groupDefinition(2, {{1, 0, "Speed", "km/h"}, {2}}, 100)
                                          + fx::groupDefinition(1, {{2, 0, "Gear"}}, 100)
                                          + fx::absoluteValues(2, 1'000'000, {1, 2}) + fx::deltaValues(2, 0, {1, 1})
                                          + fx::deltaValues(2, 0, {1, 1}) + fx::event(1'500'000, 0x20000001, 4));
    std::vector<uint8_t> out{1, 2, 3};
    CompactLogConstants constants;
    QCOMPARE(readCompactLogToAaFrames(openBuffer(file, this), out, &constants), LogFileNoError);

    const FramePrefix prefix = parseAaFrameHeader(out.data(), qsizetype(out.size()));
    QCOMPARE(prefix.code, LogFileNoError);
    api::LogFileHeader header;
    QVERIFY(header.ParseFromArray(prefix.payloadBegin, int(prefix.payloadLength)));
    QCOMPARE(header.compressiontype(), api::NoCompression);
    QCOMPARE(header.channelinfo_size(), 2);
    QCOMPARE(header.channelinfo(0).id(), 2u); // group 1 first; channel 2 listed once, as "Gear"
    QCOMPARE(header.channelinfo(0).name(), std::string("Gear"));
    QCOMPARE(header.channelinfo(1).units(), std::string("km/h"));

    const uint8_t *records = prefix.payloadEnd;
    const qsizetype bytes = qsizetype(out.data() + out.size() - records);
    QCOMPARE(bytes, 7 * kRecordSize);
    QList<FixtureRecord> expected{{0, 1, 1},     {0, 2, 2},     {10000, 1, 2},       {10000, 2, 3},
                                  {20000, 1, 3}, {20000, 2, 4}, {500, 0x20000001, 4}};
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(records), bytes), recordBytes(expected));
}

void TestCompactLogSinks::fileConversion()
{
    const QByteArray file = fx::container(fx::groupDefinition(1, {{1}}, 100) + fx::absoluteValues(1, 1, {4}), fx::Lz4);
    QTemporaryFile closed;
    QBuffer *input = openBuffer(file, this);
    QCOMPARE(convertCompactLogToAaFrameFile(input, &closed, nullptr), LogFileReadWriteFailed);
    QCOMPARE(input->pos(), 0);

    QTemporaryFile target;
    QVERIFY(target.open());
    QCOMPARE(convertCompactLogToAaFrameFile(input, &target, nullptr), LogFileNoError);
    std::vector<uint8_t> expected;
    QCOMPARE(readCompactLogToAaFrames(openBuffer(file, this), expected, nullptr), LogFileNoError);
    target.seek(0);
    QCOMPARE(target.readAll(), QByteArray(reinterpret_cast<const char *>(expected.data()), qsizetype(expected.size())));
}

void TestCompactLogSinks::logFileOpensBothRoadsAlike()
{
    QTemporaryDir dir;
    const QString path = writeFixture(
        dir, QStringLiteral("compact.klo"),
        fx::container(fx::groupDefinition(1, {{0x101, 1}, {0x102}}, 100) + fx::meta("const:258", "2.5")
                          + fx::absoluteValues(1, 1'000'000'000, {100, 1}) + fx::deltaValues(1, 0, {5, 1})
                          + fx::deltaValues(1, 100, {5, 1}),
                      fx::Zstd));
    QList<QList<double>> seen;
    for (const char *temp : {"0", "1"}) {
        qputenv("PELLARIS_LOG_TEMP_FILE", temp);
        LogFile log;
        QCOMPARE(log.open(path), LogFileNoError);
        QCOMPARE(log.endTime(), 30000u);
        QCOMPARE(log.constants().value(KavoriId(0x102u)), 2.5);
        QCOMPARE(log.samples(), 6);
        seen << timesOf(log.series(), 0x101) + valuesOf(log.series(), 0x101) + valuesOf(log.series(), 0x102);
    }
    qunsetenv("PELLARIS_LOG_TEMP_FILE");
    QCOMPARE(seen.at(0), (QList<double>{0, 10000, 30000, 10, 10.5, 11, 1, 2, 3}));
    QCOMPARE(seen.at(1), seen.at(0));
}

void TestCompactLogSinks::damagedLogOpensUpToTheDamage_data()
{
    QTest::addColumn<int>("compression");
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("beforeFirstGroup");
    QTest::addColumn<QString>("road");
    for (const auto &[compressionName, compression] :
         {std::pair("stored", fx::Stored), {"LZ4", fx::Lz4}, {"zstd", fx::Zstd}}) {
        for (const char *damage : {"wrong checksum", "unknown tag", "unknown group"}) {
            for (const bool before : {true, false}) {
                for (const char *road : {"temporary file", "memory buffer", "series store"})
                    QTest::addRow("%s, %s %s, %s", compressionName, damage,
                                  before ? "before the first group" : "after some data", road)
                        << int(compression) << QString::fromLatin1(damage) << before << QString::fromLatin1(road);
            }
        }
    }
}

// A log damaged part of the way in opens with what came before the damage, whichever road reads
// it, and says where the damage lies; damage ahead of every group leaves nothing to open.
void TestCompactLogSinks::damagedLogOpensUpToTheDamage()
{
    QFETCH(int, compression);
    QFETCH(QString, damage);
    QFETCH(bool, beforeFirstGroup);
    QFETCH(QString, road);
    constexpr int kBefore = 100; // enough records to open from a converted stream
    const QByteArray definition = fx::groupDefinition(1, {{0x101, 1}}, 100);
    QByteArray data;
    for (int i = 0; i < kBefore; ++i)
        data += fx::absoluteValues(1, 1'000'000'000 + quint64(i) * 10'000'000, {i});
    QByteArray after;
    for (int i = 0; i < 50; ++i)
        after += fx::absoluteValues(1, 3'000'000'000 + quint64(i) * 10'000'000, {-i});
    // What comes ahead of the damage is kept as far as a checksum vouches for it.
    const QByteArray ahead = beforeFirstGroup ? QByteArray() : definition + data + fx::checksum(definition + data);
    const QByteArray damaged = damage == QLatin1String("wrong checksum") ? fx::checksum("not these bytes")
        : damage == QLatin1String("unknown tag")                         ? QByteArray(1, char(48)) + QByteArray(16, 'x')
                                                                         : fx::absoluteValues(9, 2'000'000'000, {1});
    const QByteArray blocks = beforeFirstGroup ? damaged + definition + data + after : ahead + damaged + after;
    QTemporaryDir dir;
    const QString path = writeFixture(dir, QStringLiteral("damaged.klo"), fx::container(blocks, compression));
    const LogFileError cut = damage == QLatin1String("wrong checksum") ? LogFileChecksumMismatch
                                                                       : LogFileHeaderNotDecoded;

    if (!beforeFirstGroup || damage == QLatin1String("wrong checksum"))
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression(
                QStringLiteral("^compactlog: the log is damaged at stream position %1 ").arg(32 + ahead.size())));
    if (!beforeFirstGroup && road != QLatin1String("memory buffer"))
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("stopped with error %1; the log holds the data up to "
                                                               "0.990000 s$")
                                                    .arg(int(cut))));
    if (road == QLatin1String("memory buffer")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        std::vector<unsigned char> out;
        ChannelConstants constants;
        const LogFileError code = LogDecompressor().decompressToBuffer(file, out, {}, constants);
        QCOMPARE(code, beforeFirstGroup ? LogFileTooShort : cut);
        if (beforeFirstGroup)
            return;
        const FramePrefix prefix = parseAaFrameHeader(out.data(), qsizetype(out.size()));
        QCOMPARE(prefix.code, LogFileNoError);
        const qsizetype records = qsizetype(out.data() + out.size() - prefix.payloadEnd);
        QCOMPARE(records, kBefore * kRecordSize);
        return;
    }

    qputenv("PELLARIS_LOG_TEMP_FILE", road == QLatin1String("temporary file") ? "1" : "0");
    LogFile log;
    const LogFileError code = log.open(path);
    qunsetenv("PELLARIS_LOG_TEMP_FILE");
    if (beforeFirstGroup) {
        QCOMPARE(code, LogFileTooShort);
        QVERIFY(!log.isOpened());
        return;
    }
    QCOMPARE(code, LogFileNoError);
    QCOMPARE(log.partialConversionError(), cut);
    QCOMPARE(log.samples(), kBefore);
    QCOMPARE(log.endTime(), quint64(990000));
    QCOMPARE(valuesOf(log.series(), 0x101).last(), 9.9);
}

void TestCompactLogSinks::damageTakesBackWhatNoChecksumVouchedFor_data()
{
    QTest::addColumn<int>("compression");
    QTest::addColumn<int>("road");
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("redefined");
    const struct
    {
        const char *name;
        CompactLogRoad road;
    } roads[] = {{"one thread", CompactLogRoad::SingleThread},
                 {"pipelined", CompactLogRoad::Pipelined},
                 {"groups' threads", CompactLogRoad::GroupThreads}};
    for (const auto &road : roads) {
        for (const char *damage : {"wrong checksum", "unknown group", "unknown tag", "values that do not parse"}) {
            for (const bool redefined : {false, true})
                QTest::addRow("%s, %s%s", road.name, damage, redefined ? ", groups defined since" : "")
                    << int(fx::Stored) << int(road.road) << QString::fromLatin1(damage) << redefined;
        }
        QTest::addRow("%s, zstd, wrong checksum, groups defined since", road.name)
            << int(fx::Zstd) << int(road.road) << QStringLiteral("wrong checksum") << true;
    }
}

// Damage takes back all that the blocks since the last checksum that held delivered: frames of
// groups that share a time list with groups the window left alone, events old and new, groups
// defined and redefined, constants set again. The read gives what the log cut at that checksum
// gives, bit for bit, on every road.
void TestCompactLogSinks::damageTakesBackWhatNoChecksumVouchedFor()
{
    QFETCH(int, compression);
    QFETCH(int, road);
    QFETCH(QString, damage);
    QFETCH(bool, redefined);
    const auto blocksOf = [&](quint32 base, bool whole) {
        QByteArray blocks;
        QByteArray covered;
        auto add = [&](const QByteArray &block) {
            blocks += block;
            covered += block;
        };
        auto vouch = [&] {
            blocks += fx::checksum(covered);
            covered.clear();
        };
        // Groups base and base + 2 log the same times: they share a list.
        add(fx::groupDefinition(base, {{0x300, 1}}, 10));
        add(fx::groupDefinition(base + 1, {{0x301}, {0x302, 2}}, 10));
        add(fx::groupDefinition(base + 2, {{0x303}}, 10));
        add(fx::meta("const:7", "1.5"));
        bool oneChannel = false; // group base + 1, once redefined
        const auto round = [&](int r, bool all) {
            const bool first = r == 0;
            const auto frame = [&](quint32 id, const QList<qint64> &values) {
                add(first ? fx::absoluteValues(id, 5'000'000'000, values) : fx::deltaValues(id, 0, values));
            };
            frame(base, {1});
            if (oneChannel)
                frame(base + 1, {1});
            else
                frame(base + 1, {first ? 10 : 1, first ? -10 : -1});
            if (all)
                frame(base + 2, {2});
            if (r % 10 == 5)
                add(fx::event(5'000'000'000 + quint64(r) * 1'000'000, 0x20000001, quint32(r)));
        };
        for (int r = 0; r < 60; ++r) {
            round(r, true);
            if (r % 20 == 19)
                vouch();
        }
        if (!whole)
            return blocks;
        // The window the damage ends.
        for (int r = 60; r < 75; ++r) {
            round(r, false);
            if (r == 66) {
                add(fx::event(5'100'000'000, 0x20000002, 1));
                add(fx::meta("const:7", "9"));
                add(fx::meta("const:8", "2"));
                if (redefined) {
                    add(fx::groupDefinition(base + 1, {{0x304}}, 10));
                    add(fx::groupDefinition(base + 3, {{0x305}}, 10));
                    add(fx::absoluteValues(base + 3, 5'200'000'000, {3}));
                    add(fx::absoluteValues(base + 1, 5'200'000'000, {4}));
                    oneChannel = true;
                }
            }
        }
        if (damage == QLatin1String("wrong checksum")) {
            blocks += fx::checksum(covered + "not these");
        } else if (damage == QLatin1String("unknown group")) {
            blocks += fx::absoluteValues(base + 50, 6'000'000'000, {1});
        } else if (damage == QLatin1String("unknown tag")) {
            blocks += QByteArray(1, char(0xF8)) + QByteArray(16, 'x');
        } else {
            char id[4];
            qToLittleEndian(base, id);
            blocks += char(DeltaValuesBlock << 3) + QByteArray(id, 4) + fx::zigZag(0) + QByteArray(11, char(0x80));
        }
        // What follows the damage is never read.
        covered.clear();
        for (int r = 75; r < 90; ++r)
            round(r, true);
        vouch();
        return blocks;
    };
    const quint32 cutBase = freshGroupIds(60);
    const quint32 damagedBase = freshGroupIds(60);
    const SeriesRead vouched = readSeries(fx::container(blocksOf(cutBase, false), compression), CompactLogRoad(road),
                                          cutBase);
    SeriesRead damaged = readSeries(fx::container(blocksOf(damagedBase, true), compression), CompactLogRoad(road),
                                    damagedBase);
    QCOMPARE(vouched.code, int(LogFileNoError));
    QCOMPARE(damaged.code,
             damage == QLatin1String("wrong checksum") ? int(LogFileChecksumMismatch) : int(LogFileHeaderNotDecoded));
    QCOMPARE(vouched.order.size(), 5);
    QCOMPARE(vouched.totalSamples, 60 * 4 + 6);
    QCOMPARE(vouched.constants, (CompactLogConstants{{7, 1.5}}));
    QVERIFY(!damaged.warnings
                 .filter(QRegularExpression(QStringLiteral("read up to stream position \\d+, where its "
                                                           "last checksum held$")))
                 .isEmpty());
    damaged.code = vouched.code;
    damaged.warnings = vouched.warnings;
    compareReads(damaged, vouched);
}

// More one-channel groups than the one-thread road keeps the lengths of in one list: those past
// it are read apart, and damage takes back the frames of both kinds since the last checksum.
void TestCompactLogSinks::manyGroupsTakeBackWhatNoChecksumVouchedFor()
{
    constexpr quint32 kGroups = 2100;
    const auto blocksOf = [&](quint32 base, bool whole) {
        QByteArray blocks;
        for (quint32 g = 0; g < kGroups; ++g)
            blocks += fx::groupDefinition(base + g, {{0x1000 + g}}, 10);
        const auto round = [&](int r) {
            for (quint32 g = 0; g < kGroups; ++g)
                blocks += r == 0 ? fx::absoluteValues(base + g, 5'000'000'000, {qint64(g)})
                                 : fx::deltaValues(base + g, 0, {qint64(r)});
        };
        for (int r = 0; r < 3; ++r)
            round(r);
        blocks += fx::checksum(blocks);
        if (!whole)
            return blocks;
        const qsizetype vouched = blocks.size();
        round(3);
        blocks += fx::checksum(blocks.mid(vouched) + "not these");
        return blocks;
    };
    // Neither read warns of a group, so the ids need not be fresh (which would leave too few).
    const quint32 base = 1;
    const SeriesRead vouched =
        readSeries(fx::container(blocksOf(base, false), fx::Stored), CompactLogRoad::SingleThread, base);
    SeriesRead damaged =
        readSeries(fx::container(blocksOf(base, true), fx::Stored), CompactLogRoad::SingleThread, base);
    QCOMPARE(vouched.code, int(LogFileNoError));
    QCOMPARE(damaged.code, int(LogFileChecksumMismatch));
    QCOMPARE(vouched.totalSamples, qint64(3 * kGroups));
    damaged.code = vouched.code;
    damaged.warnings = vouched.warnings;
    compareReads(damaged, vouched);
}

void TestCompactLogSinks::groupThreadsReadAsOneThread_data()
{
    QTest::addColumn<int>("compression");
    QTest::addColumn<int>("redefineAt");
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<int>("minimumWarnings");
    QTest::addColumn<bool>("wideValues");
    QTest::newRow("synthetic log, LZ4") << int(fx::Lz4) << -2 << Damage::None << 0 << false;
    for (const auto &[name, compression] : {std::pair("stored", fx::Stored), {"LZ4", fx::Lz4}, {"zstd", fx::Zstd}}) {
        QTest::addRow("%s, many groups", name) << int(compression) << -1 << Damage::None << 5 << false;
        QTest::addRow("%s, a group redefined far in", name) << int(compression) << 9000 << Damage::None << 5 << false;
        QTest::addRow("%s, redefined early", name) << int(compression) << 3 << Damage::None << 5 << false;
    }
    QTest::newRow("checksum mismatch far in") << int(fx::Lz4) << -1 << Damage::ChecksumMismatch << 7 << false;
    QTest::newRow("unknown group far in") << int(fx::Stored) << -1 << Damage::UnknownGroup << 7 << false;
    QTest::newRow("values that do not parse far in") << int(fx::Zstd) << -1 << Damage::InvalidValues << 7 << false;
    QTest::newRow("one value that does not parse far in") << int(fx::Lz4) << -1 << Damage::InvalidOneValue << 7
                                                          << false;
    QTest::newRow("a time step that does not parse far in")
        << int(fx::Stored) << -1 << Damage::InvalidTimeStep << 7 << false;
    QTest::newRow("unknown tag far in") << int(fx::Stored) << -1 << Damage::UnknownTag << 6 << false;
    QTest::newRow("unknown group after a redefinition") << int(fx::Stored) << 2000 << Damage::UnknownGroup << 7 << false;
    // Values of one to ten bytes and times that fall back to zero: the blocks the one thread
    // reads on its short road and those it leaves to the full parser, side by side.
    QTest::newRow("synthetic log, stored") << int(fx::Stored) << -2 << Damage::None << 0 << false;
    QTest::newRow("wide values, stored") << int(fx::Stored) << -1 << Damage::None << 5 << true;
    QTest::newRow("wide values, zstd, redefined far in") << int(fx::Zstd) << 9000 << Damage::None << 5 << true;
    QTest::newRow("wide values, one value that does not parse far in")
        << int(fx::Stored) << -1 << Damage::InvalidOneValue << 7 << true;
}

// The groups' threads give what one thread gives: the same series bit for bit, the same
// sharing of time lists, code, header, constants and warnings in the same order.
void TestCompactLogSinks::groupThreadsReadAsOneThread()
{
    readsAsOneThread(CompactLogRoad::GroupThreads);
}

// The pipelined road parses every block through the sink's general calls: one thread, which
// takes most blocks on a short road of its own, gives what it gives.
void TestCompactLogSinks::pipelinedRoadReadsAsOneThread()
{
    readsAsOneThread(CompactLogRoad::Pipelined);
}

void TestCompactLogSinks::compressions_data()
{
    QTest::addColumn<int>("compression");
    for (const auto &[name, compression] : {std::pair("stored", fx::Stored), {"LZ4", fx::Lz4}, {"zstd", fx::Zstd}})
        QTest::newRow(name) << int(compression);
}

// Kept to one CPU, as under `taskset -c N`, the road the reader chooses for itself on the
// synthetic log (200 channels of a minute, one group each) is the one thread's, and reads what
// the groups' threads and the one thread asked for by name read.
void TestCompactLogSinks::oneCpuRoadReadsAsOneThread()
{
    QFETCH(int, compression);
    LogSynth::Spec spec;
    spec.durationSeconds = 60;
    const QByteArray file = LogSynth::compactLog(LogSynth::Generator(spec), KalogWriter::Compression(compression));
    const SeriesRead lanes = readSeries(file, CompactLogRoad::GroupThreads, 0);
    QCOMPARE(profileValue("compactlogRoad"), QStringLiteral("groups' threads"));
    SeriesRead chosen, one;
    {
        const OneCpuMask oneCpu;
        QVERIFY(oneCpu.isSet());
        QCOMPARE(parallelThreadLimit(), 1);
        chosen = readSeries(file, CompactLogRoad::Automatic, 0);
        QCOMPARE(profileValue("compactlogRoad"), QStringLiteral("one thread"));
        one = readSeries(file, CompactLogRoad::SingleThread, 0);
    }
    QCOMPARE(chosen.code, int(LogFileNoError));
    QVERIFY(chosen.totalSamples > 1000000);
    compareReads(chosen, one);
    compareReads(lanes, one);
}

// A whole open kept to one CPU takes the one thread's road, and one that may use them all takes
// the groups' threads where there are two CPUs or more; the series come out the same bit for bit.
void TestCompactLogSinks::logFileOpenTakesTheRoadOfItsCpus()
{
    QFETCH(int, compression);
    QTemporaryDir dir;
    LogSynth::Spec spec;
    spec.durationSeconds = 20;
    const QString path = writeFixture(
        dir, QStringLiteral("compact.klo"),
        LogSynth::compactLog(LogSynth::Generator(spec), KalogWriter::Compression(compression)));
    struct Opened
    {
        QString road;
        QList<KavoriId> order;
        QList<QByteArray> times, values;
    };
    auto open = [&] {
        Opened opened;
        OpenProfiler::instance().reset();
        LogFile log;
        if (log.open(path) != LogFileNoError)
            return opened;
        opened.road = profileValue("compactlogRoad");
        opened.order = log.series().channelOrder;
        for (KavoriId id : std::as_const(opened.order)) {
            const ChannelSeries *series = log.series().series(id);
            opened.times.append(bytesOf(series->times->mid(0, series->sampleCount())));
            opened.values.append(bytesOf(series->values.mid(0, series->sampleCount())));
        }
        return opened;
    };
    Opened one;
    {
        const OneCpuMask oneCpu;
        QVERIFY(oneCpu.isSet());
        one = open();
    }
    const Opened every = open();
    QCOMPARE(one.road, QStringLiteral("one thread"));
    QCOMPARE(every.road, parallelThreadLimit() > 1 ? QStringLiteral("groups' threads") : QStringLiteral("one thread"));
    QCOMPARE(one.order.size(), 200);
    QCOMPARE(every.order, one.order);
    for (qsizetype i = 0; i < one.order.size(); ++i) {
        QVERIFY2(every.times.at(i) == one.times.at(i), qPrintable(QString::number(one.order.at(i).raw())));
        QVERIFY2(every.values.at(i) == one.values.at(i), qPrintable(QString::number(one.order.at(i).raw())));
    }
}

void TestCompactLogSinks::readsAsOneThread(CompactLogRoad road)
{
    QFETCH(int, compression);
    QFETCH(int, redefineAt);
    QFETCH(Damage, damage);
    QFETCH(int, minimumWarnings);
    QFETCH(bool, wideValues);
    const quint32 oneBase = freshGroupIds(600);
    const quint32 threadsBase = freshGroupIds(600);
    QVERIFY(threadsBase + 600 < 65536);
    // The synthetic log (redefineAt -2): 200 channels of a minute, one group each, from the
    // writer the benchmark reads.
    const bool synthetic = redefineAt == -2;
    LogSynth::Spec spec;
    spec.durationSeconds = 60;
    const QByteArray syntheticLog = synthetic
        ? LogSynth::compactLog(LogSynth::Generator(spec), KalogWriter::Compression(compression))
        : QByteArray();
    auto file = [&](quint32 base) {
        return synthetic ? syntheticLog
                         : fx::container(manyGroups(base, redefineAt, damage, wideValues), compression);
    };
    const SeriesRead one = readSeries(file(oneBase), CompactLogRoad::SingleThread, synthetic ? 0 : oneBase);
    const SeriesRead lanes = readSeries(file(threadsBase), road, synthetic ? 0 : threadsBase);
    QCOMPARE(lanes.code, one.code);
    QCOMPARE(one.code, damage == Damage::None ? int(LogFileNoError)
                 : damage == Damage::ChecksumMismatch ? int(LogFileChecksumMismatch)
                                                     : int(LogFileHeaderNotDecoded));
    QVERIFY(one.order.size() > 40);
    QVERIFY(!synthetic || one.totalSamples > 1000000);
    QVERIFY(one.totalSamples > 100000);
    compareReads(lanes, one);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(synthetic || one.constants.value(7) == 1.25);
    QVERIFY2(one.warnings.size() >= minimumWarnings, qPrintable(one.warnings.join(QLatin1Char('\n'))));
}

void TestCompactLogSinks::shortRoadReadsAsTheFullParser_data()
{
    QTest::addColumn<int>("stepBytes");
    QTest::addColumn<int>("valueBytes");
    QTest::addColumn<QString>("ending");
    for (int step = 1; step <= 5; ++step) {
        for (int value = 1; value <= 11; ++value) {
            for (const char *ending : {"more blocks after", "block at the end", "value cut at the end"})
                QTest::addRow("step of %d bytes, value of %d, %s", step, value, ending)
                    << step << value << QString::fromLatin1(ending);
        }
    }
}

// One thread reads most delta blocks of a group of one channel on a short road of its own, with
// shorter decodes for the usual lengths of their time steps and values. For time steps of one to
// five bytes and values of one to ten (eleven: too long), among short blocks, last in the body or
// cut by its end, it gives what the full parser of the pipelined road gives.
void TestCompactLogSinks::shortRoadReadsAsTheFullParser()
{
    QFETCH(int, stepBytes);
    QFETCH(int, valueBytes);
    QFETCH(QString, ending);
    const quint32 oneBase = freshGroupIds(2);
    const quint32 fullBase = freshGroupIds(2);
    QVERIFY(fullBase + 2 < 65536);
    // The block of the row: varints of those lengths, a step forwards (an even zig-zag code) and
    // a value of every seven-bit group set.
    auto varintOf = [](int bytes, char low) {
        QByteArray v(bytes, low);
        v[bytes - 1] = char(bytes == 1 ? 0x02 : 0x01);
        return v;
    };
    auto deltaBlock = [](quint32 id, const QByteArray &step, const QByteArray &value) {
        char bytes[4];
        qToLittleEndian(id, bytes);
        return char(DeltaValuesBlock << 3) + QByteArray(bytes, 4) + step + value;
    };
    const QByteArray step = varintOf(stepBytes, char(0x80));
    const QByteArray value = varintOf(valueBytes, char(0xFF));
    auto file = [&](quint32 base) {
        QByteArray covered = fx::groupDefinition(base, {{0x700, 2}}, 10)
            + fx::groupDefinition(base + 1, {{0x701, 0}}, 20) + fx::absoluteValues(base, 1'000'000'000, {5})
            + fx::absoluteValues(base + 1, 1'000'500'000, {-7});
        QByteArray blocks;
        // A checksum after every pair: a block that cannot be read takes back its pair alone.
        for (int i = 0; i < 40; ++i) {
            covered += fx::deltaValues(base + 1, i % 3 - 1, {i % 5 - 2});
            covered += i % 4 == 1 ? deltaBlock(base, step, value) : fx::deltaValues(base, 0, {i});
            blocks += covered + fx::checksum(covered);
            covered.clear();
        }
        const QByteArray last = deltaBlock(base, step, value);
        if (ending == QLatin1String("block at the end"))
            blocks += last;
        else if (ending == QLatin1String("value cut at the end"))
            blocks += last.left(last.size() - 1);
        return fx::container(blocks, fx::Stored);
    };
    const SeriesRead one = readSeries(file(oneBase), CompactLogRoad::SingleThread, oneBase);
    const SeriesRead full = readSeries(file(fullBase), CompactLogRoad::Pipelined, fullBase);
    compareReads(one, full);
    if (QTest::currentTestFailed())
        return;
    // Every block of the row's group up to one that cannot be read is in its series.
    QCOMPARE(one.order.size(), 2);
    const qsizetype samples = one.values.at(0).size() / qsizetype(sizeof(double));
    const bool valid = valueBytes <= 10;
    const qsizetype whole = 1 + (valid ? 40 : 1) + (valid && ending == QLatin1String("block at the end") ? 1 : 0);
    QCOMPARE(samples, whole);
    QCOMPARE(one.code,
             !valid                                                ? int(LogFileHeaderNotDecoded)
                 : ending == QLatin1String("value cut at the end") ? int(kCompactLogEndsEarly)
                                                                   : int(LogFileNoError));
}

void TestCompactLogSinks::shortRoadCountsTheFullParsersTimes_data()
{
    // Group 0 gives the time base with its first block; group 1, of a 1 ms period, starts at
    // `start` and steps on by its period plus `steps` ticks of 100 us, a block each.
    QTest::addColumn<quint64>("base");
    QTest::addColumn<quint64>("start");
    QTest::addColumn<QList<int>>("steps");
    constexpr quint64 kBillion = 1'000'000'000;
    const QList<int> still{0, 0, 0, 0, 0, 0};
    QTest::newRow("whole microseconds") << kBillion << kBillion + 500'000 << QList<int>{0, 1, -1, 0, 3, 0};
    QTest::newRow("nanoseconds past the microsecond, fewer than the base's")
        << kBillion + 789 << kBillion + 500'123 << QList<int>{0, 1, -1, 0, -3, 0};
    QTest::newRow("nanoseconds past the microsecond, more than the base's")
        << kBillion + 123 << kBillion + 500'999 << QList<int>{0, 2, 0, -12, 0, 0};
    QTest::newRow("starts before the base") << 2 * kBillion << 2 * kBillion - 1'500'987 << QList<int>{0, -5, 0, 4, 0, 0};
    QTest::newRow("steps back before the base")
        << kBillion << kBillion + 3'000'456 << QList<int>{-20, -40, 0, 0, 30, 0};
    QTest::newRow("steps back before zero") << kBillion << quint64(2'000'000) << QList<int>{0, -50, 0, 0, 0, 0};
    QTest::newRow("far past the base") << kBillion << (quint64(1) << 62) + kBillion << still;
    QTest::newRow("counting past the largest count")
        << kBillion << kBillion + 1000 * quint64(CompactLogTimeBase::kMostMicros) - 2'000'000 << still;
    QTest::newRow("a base past 2^62") << (quint64(1) << 62) + 5 << (quint64(1) << 62) + 500'000 << still;
}

// The one thread's short road counts a group's time in microseconds since the base, with no
// division: it gives the full parser's times for timestamps of any nanoseconds, before the base
// or zero, and far from it, and hands such a group on to the full parser and back.
void TestCompactLogSinks::shortRoadCountsTheFullParsersTimes()
{
    QFETCH(quint64, base);
    QFETCH(quint64, start);
    QFETCH(QList<int>, steps);
    auto file = [&](quint32 id) {
        QByteArray blocks = fx::groupDefinition(id, {{0x710}}, 10) + fx::groupDefinition(id + 1, {{0x711}}, 10)
            + fx::absoluteValues(id, base, {1}) + fx::absoluteValues(id + 1, start, {2});
        for (qsizetype i = 0; i < steps.size(); ++i) {
            // A definition midway puts the bound groups' times back and binds them again.
            if (i == steps.size() / 2)
                blocks += fx::groupDefinition(id + 2, {{0x712}}, 10);
            blocks += fx::deltaValues(id + 1, steps.at(i), {qint64(i)}) + fx::deltaValues(id, 0, {1});
        }
        return fx::container(blocks, fx::Stored);
    };
    const quint32 oneBase = freshGroupIds(3);
    const quint32 fullBase = freshGroupIds(3);
    const SeriesRead one = readSeries(file(oneBase), CompactLogRoad::SingleThread, oneBase);
    const SeriesRead full = readSeries(file(fullBase), CompactLogRoad::Pipelined, fullBase);
    compareReads(one, full);
    QCOMPARE(one.order.size(), 2);
    QCOMPARE(one.times.at(1).size(), qsizetype((1 + steps.size()) * sizeof(double)));
}

void TestCompactLogSinks::mappedFileReadsAsItsBytes_data()
{
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<int>("cut");
    QTest::addColumn<int>("road");
    const int one = int(CompactLogRoad::SingleThread);
    QTest::newRow("whole") << Damage::None << 0 << one;
    QTest::newRow("cut short") << Damage::None << 3 << one;
    QTest::newRow("checksum mismatch far in") << Damage::ChecksumMismatch << 0 << one;
    QTest::newRow("unknown group far in") << Damage::UnknownGroup << 0 << one;
    QTest::newRow("a time step that does not parse far in") << Damage::InvalidTimeStep << 0 << one;
    QTest::newRow("unknown tag far in") << Damage::UnknownTag << 0 << one;
    // The groups' threads still read pieces the reader has gone past.
    QTest::newRow("whole, groups' threads") << Damage::None << 0 << int(CompactLogRoad::GroupThreads);
    QTest::newRow("unknown group far in, groups' threads")
        << Damage::UnknownGroup << 0 << int(CompactLogRoad::GroupThreads);
}

// A stored body read from a file is parsed where the file is mapped, in the pieces a read from
// memory takes: the same series, code and warnings, which name positions within the pieces.
void TestCompactLogSinks::mappedFileReadsAsItsBytes()
{
    QFETCH(Damage, damage);
    QFETCH(int, cut);
    QFETCH(int, road);
    QTemporaryDir dir;
    const quint32 mappedBase = freshGroupIds(600);
    const quint32 readBase = freshGroupIds(600);
    QVERIFY(readBase + 600 < 65536);
    auto file = [&](quint32 base) { return fx::container(manyGroups(base, -1, damage), fx::Stored).chopped(cut); };
    const SeriesRead mapped = readSeries(file(mappedBase), CompactLogRoad(road), mappedBase,
                                         dir.filePath(QStringLiteral("stored.kalog")));
    const SeriesRead read = readSeries(file(readBase), CompactLogRoad::SingleThread, readBase);
    compareReads(mapped, read);
    QVERIFY(read.totalSamples > 100000);
    QVERIFY(damage == Damage::None || !read.warnings.isEmpty());
}

QTEST_GUILESS_MAIN(TestCompactLogSinks)
#include "tst_compactlogsinks.moc"
