/*
 * Tests the simulated drive below its transports: request bytes go straight into SimDrive::respond
 * and the reply bytes are compared. The helpers ask, readReg and writeReg add and strip the check
 * bytes, so the tables show bare frames. Other tests cover the delayed command register, the
 * identity registers, the state file and the command-line options that configure a drive. Each
 * test builds its own drive, and those that depend on time create a TestEnv first for its virtual
 * clock.
 */
#include "SimDrive.h"
#include "SimOptions.h"
#include "TestEnv.h"
#include "drivelink/DriveIdentity.h"
#include "drivelink/RtuFrame.h"
#include "shell/Clock.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// The drive's answer to a request given without check bytes, check bytes removed again.
QByteArray ask(SimDrive& drive, const QByteArray& request)
{
    // An empty result means the drive stayed silent; a damaged reply becomes a text that matches
    // no expected frame. Only a reply whose check bytes fit loses its last two bytes.
    const SimDrive::Reply r = drive.respond(RtuFrame::withCrc(request));
    if (r.wire.isEmpty())
        return {};
    if (!RtuFrame::crcOk(r.wire))
        return "bad crc";
    return r.wire.chopped(2);
}

// Reads one register with function 03. A good answer has 5 bytes: station, function, byte count
// and the value, which starts at offset 3. An exception has 3 bytes and silence none; both give
// 0xFFFF, the same as a register that really holds 0xFFFF.
uint16_t readReg(SimDrive& drive, uint16_t address)
{
    QByteArray req = hex("0103");
    RtuFrame::appendWord(req, address);
    RtuFrame::appendWord(req, 1);
    const QByteArray reply = ask(drive, req);
    return reply.size() == 5 ? RtuFrame::word(reply, 3) : 0xFFFF;
}

// Writes one register with function 06, whose normal reply repeats the request. A failed QCOMPARE
// here marks the test as failed but returns only from this helper, so the calling test runs on.
void writeReg(SimDrive& drive, uint16_t address, uint16_t value)
{
    QByteArray req = hex("0106");
    RtuFrame::appendWord(req, address);
    RtuFrame::appendWord(req, value);
    QCOMPARE(ask(drive, req), req);
}
} // namespace

class TestSimDrive : public QObject
{
    Q_OBJECT

private slots:
    void frames_data();
    void frames();
    void answersAtItsStationOnly_data();
    void answersAtItsStationOnly();
    void commandCompletesAfterDelay();
    void identity_data();
    void identity();
    void defaultOffersEveryFeature();
    void stateFile();
    void silentAfter();
    void options_data();
    void options();
    void optionErrors_data();
    void optionErrors();
};

void TestSimDrive::frames_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    // Registers 0x10, 0x11 hold 0x1234, 0xABCD; command register 'A' (0x41) holds 0x01020304.
    QTest::newRow("read two") << hex("010300100002")
                              << hex("010304"
                                     "1234"
                                     "ABCD");
    // 0xFFFF is the last address, so a count of 1 still fits; the row "read past 0xFFFF" asks for
    // one more and gets exception 02.
    QTest::newRow("read at the top") << hex("0103FFFF0001")
                                     << hex("01030200"
                                            "00");
    QTest::newRow("write one echoes") << hex("010600200007") << hex("010600200007");
    QTest::newRow("write two echoes address and count") << hex("011000200002040001"
                                                               "0002")
                                                        << hex("011000200002");
    // The length byte counts all that follows it: 09 is one byte, two words and the 32-bit command
    // register value (1 + 2 + 2 + 4). The request ends in 5252, the letters RR.
    QTest::newRow("register read RR") << hex("01418FFE00415252")
                                      << hex("014109"
                                             "00"
                                             "0002"
                                             "0001"
                                             "01020304");
    // Here the value is one word, 0x1234 from register 0x10, so the length is 1 + 2 + 2 + 2 = 7.
    QTest::newRow("program query QU") << hex("01418FFF00105155")
                                      << hex("014107"
                                             "00"
                                             "0001"
                                             "0000"
                                             "1234");
    // An unknown key is answered with a normal 0x41 frame, not an exception: the first data byte
    // is 01 instead of 00 and no value follows, which leaves a length of 5.
    QTest::newRow("unknown query key") << hex("01418FFF00101111")
                                       << hex("014105"
                                              "01"
                                              "0000"
                                              "0000");
    // An exception reply sets the top bit of the function code, so 07 becomes 87, and adds one
    // code byte: 01 for an unknown function, 02 for a bad address, 03 for a bad count or length.
    QTest::newRow("unknown function") << hex("010700000001") << hex("018701");
    QTest::newRow("read count 0") << hex("010300000000") << hex("018303");
    QTest::newRow("read count 126") << hex("01030000007E") << hex("018303");
    // The largest read: 125 registers are 250 bytes, 0xFA. Registers 0 to 0x0F give 32 zero bytes,
    // then come the two set registers, then 250 - 36 = 214 zero bytes.
    QTest::newRow("read count 125") << hex("01030000007D")
                                    << hex("0103FA")
                                           .append(QByteArray(0x10 * 2, 0))
                                           .append(hex("1234ABCD"))
                                           .append(QByteArray(250 - 0x12 * 2, 0));
    QTest::newRow("read past 0xFFFF") << hex("0103FFFF0002") << hex("018302");
    // 124 registers (0x7C) with a matching byte count of 248 (0xF8) and that much data, so only
    // the count itself, one above the Modbus limit of 123, can be the reason for the refusal.
    QTest::newRow("write count 124") << hex("01100000007CF8") + QByteArray(248, 0) << hex("019003");
    // Two registers need 4 data bytes; the frame announces and carries 3.
    QTest::newRow("write byte count wrong") << hex("01100000000203"
                                                   "000100")
                                            << hex("019003");
    QTest::newRow("write past 0xFFFF") << hex("0110FFFF000204"
                                              "00010002")
                                       << hex("019002");
    // The frame stops before the two key bytes that end the other 0x41 requests.
    QTest::newRow("0x41 too short") << hex("01418FFE0041") << hex("01C103");
}

void TestSimDrive::frames()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    SimDrive drive;
    drive.setReg(0x10, 0x1234);
    drive.setReg(0x11, 0xABCD);
    drive.setCommandRegister(0x41, 0x01020304);
    // Compared as hex text, so a failure prints readable frames.
    QCOMPARE(ask(drive, request).toHex(), reply.toHex());
}

void TestSimDrive::answersAtItsStationOnly_data()
{
    QTest::addColumn<int>("station");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("answers");
    QTest::newRow("own station") << 1 << hex("010300000001") << true;
    QTest::newRow("another station") << 1 << hex("020300000001") << false;
    QTest::newRow("station 0 is no broadcast") << 1 << hex("000300000001") << false;
    QTest::newRow("a drive at station 0") << 0 << hex("000300000001") << true;
    // 247 is 0xF7, the highest station number the options accept as well.
    QTest::newRow("station 247") << 247 << hex("F70300000001") << true;
}

void TestSimDrive::answersAtItsStationOnly()
{
    QFETCH(int, station);
    QFETCH(QByteArray, request);
    QFETCH(bool, answers);
    SimDrive drive;
    drive.setStation(uint8_t(station));
    QCOMPARE(!ask(drive, request).isEmpty(), answers);

    // A request with wrong check bytes is never answered.
    QByteArray broken = RtuFrame::withCrc(request);
    // Flipping one bit makes the last check byte differ from the right one whatever its value is.
    broken[broken.size() - 1] = char(broken.back() ^ 1);
    QVERIFY(drive.respond(broken).wire.isEmpty());
}

// Follows one command on the virtual clock to both sides of its due time: still pending at 999 ms,
// done at 1000 ms. The action must run when the delay ends, not when the command is written.
void TestSimDrive::commandCompletesAfterDelay()
{
    TestEnv env;
    SimDrive drive;
    drive.setCommandDelayMs(1000);
    int stores = 0;
    drive.onCommand(0x4444, [&](RegisterStore&) { ++stores; });

    writeReg(drive, SimDrive::kCommandRegister, 0x4444);
    QCOMPARE(readReg(drive, SimDrive::kDoneRegister), uint16_t(0));
    env.clock().advance(999);
    QCOMPARE(readReg(drive, SimDrive::kDoneRegister), uint16_t(0));
    QCOMPARE(stores, 0);
    env.clock().advance(1);
    QCOMPARE(readReg(drive, SimDrive::kDoneRegister), SimDrive::kDone);
    QCOMPARE(stores, 1);

    // A new command clears the done register again, and runs its action once.
    writeReg(drive, SimDrive::kCommandRegister, 0x4444);
    QCOMPARE(readReg(drive, SimDrive::kDoneRegister), uint16_t(0));
    // The second round waits through waitMs instead of moving the clock by hand; the command has
    // to complete that way too.
    waitMs(1000);
    QCOMPARE(readReg(drive, SimDrive::kDoneRegister), SimDrive::kDone);
    // Reading twice shows that a read neither clears the done register nor runs the action again.
    QCOMPARE(readReg(drive, SimDrive::kDoneRegister), SimDrive::kDone);
    QCOMPARE(stores, 2);
}

// In each row, addresses and values belong together by position, so both lists need the same
// length.
void TestSimDrive::identity_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QList<int>>("addresses");
    QTest::addColumn<QList<int>>("values");

    // The name is packed two characters to a register, high byte first: 0x5456, 0x2D42, 0x4B00
    // spell "TV-BK", and the unused rest reads 0.
    QTest::newRow("later generation by default")
        << QStringList() << QList<int>{0x0000, 0xFFE6, 0xFFE5, 0xFFF0, 0xFFF1, 0xFFF2,
                                       0xFFF3, 0x0184, 0xFFC0, 0x0180, 0x0183}
        << QList<int>{0, 220, 220, 0x5456, 0x2D42, 0x4B00, 0, 6, 0x01EF, 0, 0};
    // A first-generation drive shows its version in hundredths at 0x0180, so 1.03 reads 103, while
    // the version and name registers of the later generation read 0.
    QTest::newRow("first generation")
        << QStringList{"--generation", "1",      "--version", "1.03",
                       "--drive-info", "0x0430", "--motor",   "12"}
        << QList<int>{0xFFE6, 0x0180, 0x0183, 0x0184, 0xFFF0, 0xFFE5, 0xFFC0}
        << QList<int>{0, 103, 0x0430, 12, 0, 0, 0x01EF};
    // -0.5 is -50 hundredths, which as a 16-bit two's complement word is 65536 - 50 = 0xFFCE.
    QTest::newRow("first generation, negative version")
        << QStringList{"--generation", "1", "--version", "-0.5"} << QList<int>{0x0180}
        << QList<int>{0xFFCE};
    // The later generation has its version at 0xFFE5, 2.35 as 235. The value of --soft-version
    // appears at 0xFFE6 unscaled.
    QTest::newRow("model, version and features")
        << QStringList{"--model",   "TV-DK", "--generation",   "2",    "--features", "0x01FF",
                       "--version", "2.35",  "--soft-version", "10000"}
        << QList<int>{0xFFF0, 0xFFF1, 0xFFF2, 0xFFE5, 0xFFE6, 0xFFC0}
        << QList<int>{0x5456, 0x2D44, 0x4B00, 235, 10000, 0x01FF};
    // 32 characters take 16 registers, 0xFFF0 to 0xFFFF, the end of the address range. The last
    // one holds "45", 0x3435.
    QTest::newRow("32 characters fill every name register")
        << QStringList{"--model", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"} << QList<int>{0xFFF0, 0xFFFF}
        << QList<int>{0x4142, 0x3435};
}

// Runs the arguments through the option parser and gives the resulting identity to a drive, so a
// row covers both the parsing and the register layout.
void TestSimDrive::identity()
{
    QFETCH(QStringList, arguments);
    QFETCH(QList<int>, addresses);
    QFETCH(QList<int>, values);
    SimOptions options;
    QString error;
    QVERIFY2(SimOptions::parse(arguments, options, &error), qPrintable(error));
    SimDrive drive;
    drive.setIdentity(options.identity);
    for (int i = 0; i < addresses.size(); ++i)
        QCOMPARE(QString::number(readReg(drive, uint16_t(addresses[i])), 16),
                 QString::number(values[i], 16));

    // Without the feature register the drive refuses its read.
    SimIdentity id = options.identity;
    // Only the flag changes; the feature mask stays in the identity, yet the read must give
    // exception 02 and not the mask.
    id.hasFeatureRegister = false;
    drive.setIdentity(id);
    QCOMPARE(ask(drive, hex("0103FFC00001")).toHex(), hex("018302").toHex());
}

// The default mask that identity() reads, 0x01EF, has bits 0 to 3 and 5 to 8 set and bit 4 clear.
void TestSimDrive::defaultOffersEveryFeature()
{
    // Feature 4 is offered while its bit is clear, so "every feature" is not all bits set.
    for (int feature = 0; feature <= 8; ++feature)
        QVERIFY2(IsFeatureSupported(SimIdentity::kAllFeatures, feature),
                 qPrintable(QString::number(feature)));
}

// Only the parameters, registers 0 to 349, reach the state file, and only when a store command
// completes. The test writes at both ends of that range and just past it, then loads the file into
// a second drive.
void TestSimDrive::stateFile()
{
    TestEnv env;
    QTemporaryDir dir;
    const QString path = dir.filePath("drive.state");
    {
        // The scope ends the first drive before the second one starts, so the file is the only way
        // for values to pass between them.
        SimDrive drive;
        QString error;
        // A path with no file yet is accepted; it is the normal first start.
        QVERIFY(drive.setStateFile(path, &error));
        writeReg(drive, 0, 11);
        writeReg(drive, 349, 0xFFFF);
        writeReg(drive, 350, 77); // outside the parameters: not kept
        // Plain register writes must not create the file.
        QVERIFY(!QFile::exists(path));
        writeReg(drive, SimDrive::kCommandRegister, SimDrive::kStoreParameters);
        waitMs(drive.commandDelayMs());
        QCOMPARE(readReg(drive, SimDrive::kDoneRegister), SimDrive::kDone);
        QVERIFY(QFile::exists(path));
        // Changed after the store, so the second drive must come up with 11 and not 12.
        writeReg(drive, 0, 12); // not stored
    }
    SimDrive again;
    QString error;
    QVERIFY2(again.setStateFile(path, &error), qPrintable(error));
    QCOMPARE(readReg(again, 0), uint16_t(11));
    QCOMPARE(readReg(again, 349), uint16_t(0xFFFF));
    QCOMPARE(readReg(again, 350), uint16_t(0));

    QFile bad(dir.filePath("bad.state"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("0=1\nnonsense\n");
    bad.close();
    SimDrive third;
    QVERIFY(!third.setStateFile(bad.fileName(), &error));
    QVERIFY2(error.contains("bad.state:2"), qPrintable(error));
}

// The limit counts requests: the first three are answered, the fourth and later ones are not,
// whether they read or write.
void TestSimDrive::silentAfter()
{
    SimDrive drive;
    SimFaults faults;
    faults.silentAfter = 3;
    drive.setFaults(faults);
    for (int i = 0; i < 3; ++i)
        QVERIFY(!ask(drive, hex("010300000001")).isEmpty());
    QVERIFY(ask(drive, hex("010300000001")).isEmpty());
    QVERIFY(ask(drive, hex("010600000001")).isEmpty());
}

// The expected text is a list of key=value pairs separated by spaces. Only the keys a row names
// are compared, so each row states just what its options affect.
void TestSimDrive::options_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");

    auto row = [](const char* name, const QStringList& args, const char* expected) {
        QTest::newRow(name) << args << QString::fromLatin1(expected);
    };
    row("defaults", {}, "pty=1 tcp=0 station=1 baud=0 drop=0 late=0 lateMs=75 silent=-1");
    // Asking for TCP alone turns the default pseudo-terminal off; the next row shows that --pty
    // keeps both. A bare port listens on 127.0.0.1.
    row("tcp only, loopback", {"--tcp", "1502"}, "pty=0 tcp=127.0.0.1:1502");
    row("tcp on an address", {"--tcp", "0.0.0.0:1502", "--pty"}, "pty=1 tcp=0.0.0.0:1502");
    row("link implies pty", {"--tcp", "0", "--link", "/tmp/x"}, "pty=1 link=/tmp/x");
    // Probabilities may be written as a percentage or a fraction: 5% becomes 0.05 and 0.25 stays
    // as it is.
    row("faults",
        {"--drop-reply", "5%", "--late-reply", "0.25", "--late-ms", "120", "--silent-after", "10",
         "--corrupt-crc", "1"},
        "drop=0.05 late=0.25 lateMs=120 silent=10 crc=1");
    row("line and drive",
        {"--station", "0", "--baud", "115200", "--state", "s.txt", "--command-delay", "0"},
        "station=0 baud=115200 state=s.txt delay=0");
    // "none" takes the feature register away altogether, which differs from a register that reads
    // 0.
    row("features none", {"--features", "none"}, "featureRegister=0");
    row("help", {"--station", "3", "--help"}, "help=1");
}

void TestSimDrive::options()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    SimOptions o;
    QString error;
    QVERIFY2(SimOptions::parse(arguments, o, &error), qPrintable(error));
    const QMap<QString, QString> actual{
        {"pty", QString::number(o.pty)},
        {"tcp",
         o.tcp ? QStringLiteral("%1:%2").arg(o.tcpHost).arg(o.tcpPort) : QStringLiteral("0")},
        {"link", o.link},
        {"station", QString::number(o.station)},
        {"baud", QString::number(o.baud)},
        {"drop", QString::number(o.faults.dropReply)},
        {"late", QString::number(o.faults.lateReply)},
        {"lateMs", QString::number(o.faults.lateMs)},
        {"crc", QString::number(o.faults.corruptCrc)},
        {"silent", QString::number(o.faults.silentAfter)},
        {"state", o.stateFile},
        {"delay", QString::number(o.commandDelayMs)},
        {"featureRegister", QString::number(o.identity.hasFeatureRegister)},
        {"help", QString::number(o.help)},
    };
    for (const QString& pair : expected.split(' ')) {
        // The key ends at the first '='. The value is all that follows, so it may contain '='
        // itself, but a space would split the pair.
        const QString key = pair.section('=', 0, 0);
        // QMap::value gives an empty string for an unknown key, so a mistyped key in a row is
        // caught here by name.
        QVERIFY2(actual.contains(key), qPrintable(key));
        QCOMPARE(actual.value(key), pair.section('=', 1));
    }
}

// Each message is a fragment the error text must contain, mostly the name of the option at fault.
void TestSimDrive::optionErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // One above the highest station, 247; the model name of 33 characters below is likewise one
    // above its limit.
    QTest::newRow("station too big") << QStringList{"--station", "248"} << "--station";
    QTest::newRow("probability above 1") << QStringList{"--drop-reply", "1.5"} << "--drop-reply";
    QTest::newRow("missing value") << QStringList{"--baud"} << "needs a value";
    QTest::newRow("unknown option") << QStringList{"--bogus", "1"} << "unknown option";
    QTest::newRow("stray argument") << QStringList{"pty"} << "unexpected";
    QTest::newRow("model too long") << QStringList{"--model", QString(33, 'A')} << "--model";
    QTest::newRow("tcp without port") << QStringList{"--tcp", "localhost:"} << "--tcp";
    QTest::newRow("generation 3") << QStringList{"--generation", "3"} << "--generation";
}

void TestSimDrive::optionErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    SimOptions o;
    QString error;
    QVERIFY(!SimOptions::parse(arguments, o, &error));
    QVERIFY2(error.contains(message), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestSimDrive)
#include "tst_simdrive.moc"
