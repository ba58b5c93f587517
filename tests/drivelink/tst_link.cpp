/*
 * Runs the link through whole exchanges with a simulated drive and checks that a value it returns
 * is the drive's answer to that very request. The tests prepare registers, open the link with a
 * time-out in milliseconds, and then compare the results with the registers of the drive. Where
 * faults are simulated they are switched on after the open, and several tests clear them again to
 * see that right answers return. A failed transfer shows as -1 or an empty reply, and
 * GetLastErrors() tells why until a later transfer succeeds.
 */
#include "ServedDrive.h"
#include "TestEnv.h"
#include "drivelink/DriveTransport.h"
#include "drivelink/RtuFrame.h"
#include "shell/Clock.h"

#include <QElapsedTimer>
#include <QtTest>
#include <atomic>
#include <thread>

// The link against the simulated drive on real wires: a pseudo-terminal pair and TCP,
// and the in-process front end.
class TestLink : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void stationZero();
    void refusals_data();
    void refusals();
    void droppedReplyTimesOut_data();
    void droppedReplyTimesOut();
    void badRepliesNeverYieldValues_data();
    void badRepliesNeverYieldValues();
    void lateReplyNeverAnswersTheNext_data();
    void lateReplyNeverAnswersTheNext();
    void concurrentCallersNeverMix();
    void staleReplyFlushedOnOpen();
    void silenceBeforeEveryRequest_data();
    void silenceBeforeEveryRequest();
};

namespace {
// Adds the column as well as the rows, so it must come first in a data function. A flag set to
// false leaves its wire out.
void addWires(bool pty = true, bool tcp = true, bool inProcess = true)
{
    QTest::addColumn<Wire>("wire");
    if (pty)
        QTest::newRow("pty") << Wire::Pty;
    if (tcp)
        QTest::newRow("tcp") << Wire::Tcp;
    if (inProcess)
        QTest::newRow("in-process") << Wire::InProcess;
}

// Appends the check bytes, so the expected frames can be written without them.
QByteArray frame(const char* hexWithoutCrc)
{
    return RtuFrame::withCrc(QByteArray::fromHex(hexWithoutCrc));
}
} // namespace

void TestLink::roundTrip_data()
{
    addWires();
}

void TestLink::roundTrip()
{
    QFETCH(Wire, wire);
    TestEnv env;
    ServedDrive served(wire);
    QVERIFY(served.started());
    SimDrive& drive = served.drive();
    CDriveLink link;
    QVERIFY2(served.open(link, 100), qPrintable(link.lastOpenError()));
    QVERIFY(link.GetConnectStatus() != 0);

    // A write returns the value the drive echoes. -2 is 0xFFFE on the wire and stays distinct from
    // -1, the result of a failure.
    QCOMPARE(link.WriteAddressValue(1, 0x0020, -2), short(-2));
    QCOMPARE(drive.reg(0x0020), uint16_t(0xFFFE));
    QCOMPARE(link.ReadAddressValue(1, 0x0020), short(-2));

    // The result is the number of registers written, and the high word goes to the lower address.
    QCOMPARE(link.WriteAddressValue32Bit(1, 0x0030, 0x12345678), 2);
    QCOMPARE(drive.reg(0x0030), uint16_t(0x1234));
    QCOMPARE(drive.reg(0x0031), uint16_t(0x5678));
    QCOMPARE(link.ReadAddressValue32Bit(1, 0x0030), 0x12345678);
    // -5 is 0xFFFFFFFB, so both words have their top bit set; the sign has to survive the joining
    // of the two.
    QCOMPARE(link.WriteAddressValue32Bit(1, 0x0030, -5), 2);
    QCOMPARE(link.ReadAddressValue32Bit(1, 0x0030), -5);

    // Six bytes fill three registers, high byte first. The read hands back the whole frame, not
    // just the data: 3 bytes of head, 6 of data and 2 check bytes.
    QCOMPARE(link.WriteBigData(1, 0x0040, 3, QByteArray::fromHex("00010002FFFF")), short(3));
    QCOMPARE(link.ReadBigData(1, 0x0040, 3).toHex(), frame("010306"
                                                           "00010002FFFF")
                                                         .toHex());
    // 35 blocks of 10, as the parameter transfer reads them.
    drive.setReg(349, 0x0349);
    // The last of the 35 blocks covers registers 340 to 349. Ten registers give 3 + 20 + 2 = 25
    // bytes, and register 349 is the tenth word, at offset 3 + 2 * 9 = 21.
    const QByteArray last = link.ReadBigData(1, 340, 10);
    QCOMPARE(last.size(), 25);
    QCOMPARE(RtuFrame::word(last, 3 + 2 * 9), uint16_t(0x0349));

    // The words go to consecutive registers, the third one to 0x8F02.
    const uint16_t words[] = {0x5158, 0x0102, 0x0304};
    QCOMPARE(link.WriteCmdBuffer(1, 0x8F00, words, 3), short(3));
    QCOMPARE(drive.reg(0x8F00), uint16_t(0x5158));
    QCOMPARE(drive.reg(0x8F02), uint16_t(0x0304));

    drive.setCommandRegister('A', 0x89ABCDEF);
    uint8_t buffer[128] = {};
    // The reply is 14 bytes long: station, the function byte 0x41, which is 'A', the count 9, nine
    // bytes of data and two check bytes. The register's value sits in the last four data bytes,
    // high byte first.
    QCOMPARE(link.RecvCmdBuffer(1, 0x8FFE, 'A', 0x5252, buffer), short(14));
    const QByteArray rr(reinterpret_cast<const char*>(buffer), 14);
    QCOMPARE(rr.toHex(), frame("014109"
                               "00"
                               "0002"
                               "0001"
                               "89ABCDEF")
                             .toHex());
    // Bytes 8 and 9 must be 0x5158, the word that WriteCmdBuffer stored at 0x8F00 above, so this
    // step depends on that one.
    QCOMPARE(link.RecvCmdBuffer(1, 0x8FFF, 0x8F00, 0x5155, buffer), short(12));
    QCOMPARE(buffer[8], uint8_t(0x51));
    QCOMPARE(buffer[9], uint8_t(0x58));

    QCOMPARE(link.FindDrive(1, 0), short(0));
    QCOMPARE(link.GetLastErrors(), 0);
    // Station 2 has no drive, so the search ends in a time-out. The successful read after it has
    // to set the error back to 0.
    QCOMPARE(link.FindDrive(2, 0), short(-1));
    QCOMPARE(link.GetLastErrors(), int(LinkError::Timeout));
    QCOMPARE(link.ReadAddressValue(1, 0x0020), short(-2));
    QCOMPARE(link.GetLastErrors(), 0);

    // After closing, calls fail at once with NotOpen. ReadBigData has no -1 to give and returns an
    // empty array instead.
    QVERIFY(link.Close() != 0);
    QCOMPARE(link.GetConnectStatus(), 0);
    QCOMPARE(link.ReadAddressValue(1, 0x0020), short(-1));
    QCOMPARE(link.GetLastErrors(), int(LinkError::NotOpen));
    QVERIFY(link.ReadBigData(1, 0, 1).isEmpty());
}

// Station 0 is the broadcast address in Modbus, where no reply follows. Here it is an ordinary
// station: the link waits for its answer and takes it, and the same drive is not found at station
// 1.
void TestLink::stationZero()
{
    ServedDrive served(Wire::Pty);
    served.drive().setStation(0);
    served.drive().setReg(5, 55);
    CDriveLink link;
    QVERIFY(served.open(link, 50));
    QCOMPARE(link.ReadAddressValue(0, 5), short(55));
    QCOMPARE(link.WriteAddressValue(0, 6, 66), short(66));
    QCOMPARE(link.FindDrive(0, 0), short(0));
    QCOMPARE(link.FindDrive(1, 0), short(-1));
}

void TestLink::refusals_data()
{
    addWires();
}

// An exception reply is a whole frame: ReadBigData hands it over (5 bytes), every other
// operation gives -1, and the link goes on at once.
void TestLink::refusals()
{
    QFETCH(Wire, wire);
    TestEnv env;
    ServedDrive served(wire);
    SimDrive& drive = served.drive();
    SimIdentity id = drive.identity();
    // Makes the drive refuse the read of 0xFFC0 further down.
    id.hasFeatureRegister = false;
    drive.setIdentity(id);
    // A handler that returns a code other than 0 refuses the access with that exception. So writes
    // to 0x7000 to 0x70FF and reads of register 0 fail, while the drive stays reachable.
    drive.withStore([](RegisterStore& store) {
        store.onWrite(0x7000, 0x70FF, [](uint16_t, uint16_t) { return uint8_t(0x04); });
        store.onRead(0x0000, 0x0000, [](uint16_t, uint16_t&) { return uint8_t(0x04); });
    });
    drive.setReg(0x10, 0x1010);
    CDriveLink link;
    QVERIFY(served.open(link, 100));

    // Two registers from 0xFFFF would run past the end of the address range, which gives exception
    // 02. The function byte 0x83 is the read function 0x03 with its top bit set.
    QCOMPARE(link.ReadBigData(1, 0xFFFF, 2).toHex(), frame("018302").toHex());
    QCOMPARE(link.GetLastErrors(), int(LinkError::Exception));
    // 126 registers are one more than Modbus allows in a single read, which gives exception 03.
    QCOMPARE(link.ReadBigData(1, 0, 126).toHex(), frame("018303").toHex());
    QCOMPARE(link.ReadAddressValue(1, 0xFFC0), short(-1));
    QVERIFY(link.GetLastErrors() != 0);
    QCOMPARE(link.ReadAddressValue32Bit(1, 0xFFFF), -1);
    QCOMPARE(link.WriteAddressValue(1, 0x7000, 5), short(-1));
    QCOMPARE(link.WriteAddressValue32Bit(1, 0x70FE, 5), -1);
    QCOMPARE(link.WriteBigData(1, 0x7001, 1, QByteArray::fromHex("0001")), short(-1));
    const uint16_t words[] = {1};
    QCOMPARE(link.WriteCmdBuffer(1, 0x7002, words, 1), short(-1));
    // A refused write must also leave the register as it was.
    QCOMPARE(drive.reg(0x7000), uint16_t(0));
    // A drive that refuses register 0 still answers: it is there.
    QCOMPARE(link.ReadAddressValue(1, 0), short(-1));
    QCOMPARE(link.FindDrive(1, 0), short(0));

    // A plain read straight after the refusals shows that none of them left bytes behind, and it
    // clears the error.
    QCOMPARE(link.ReadAddressValue(1, 0x10), short(0x1010));
    QCOMPARE(link.GetLastErrors(), 0);
}

void TestLink::droppedReplyTimesOut_data()
{
    addWires();
}

void TestLink::droppedReplyTimesOut()
{
    QFETCH(Wire, wire);
    TestEnv env;
    ServedDrive served(wire);
    served.drive().setReg(3, 33);
    CDriveLink link;
    constexpr int kTimeoutMs = 60;
    QVERIFY(served.open(link, kTimeoutMs));
    SimFaults faults;
    // Fault settings such as this are shares of the replies: 1 hits every one, 0.3 about a third.
    faults.dropReply = 1;
    served.setFaults(faults);

    const int64_t virtualStart = tickMs();
    QElapsedTimer wall;
    wall.start();
    QCOMPARE(link.ReadAddressValue(1, 3), short(-1));
    const qint64 elapsed = wall.elapsed();
    QCOMPARE(link.GetLastErrors(), int(LinkError::Timeout));
    // In process the program clock must move by exactly the time-out of 60 ms. On a real wire
    // there is only an upper limit of 310 ms, which leaves room for a busy machine.
    if (wire == Wire::InProcess) {
        // The wait goes through the program clock, so a virtual clock makes it instant.
        QCOMPARE(tickMs() - virtualStart, int64_t(kTimeoutMs));
    } else {
        QVERIFY2(elapsed <= kTimeoutMs + 250, qPrintable(QString::number(elapsed)));
    }

    // The very next request has to succeed, so a time-out must not leave the link blocked.
    served.setFaults({});
    QCOMPARE(link.ReadAddressValue(1, 3), short(33));
    QCOMPARE(link.GetLastErrors(), 0);
}

void TestLink::badRepliesNeverYieldValues_data()
{
    QTest::addColumn<Wire>("wire");
    QTest::addColumn<int>("kind");
    const std::pair<const char*, SimFaults::Kind> kinds[] = {
        {"corrupted crc", SimFaults::Kind::CorruptCrc},
        {"garbage", SimFaults::Kind::Garbage},
        {"partial frame", SimFaults::Kind::Partial},
        {"another station", SimFaults::Kind::WrongStation},
        {"endless bytes", SimFaults::Kind::Endless},
    };
    // Three wires with five kinds of fault, less the one skipped below, make 14 rows.
    for (const auto& [wireName, wire] : {std::pair{"pty", Wire::Pty}, std::pair{"tcp", Wire::Tcp},
                                         std::pair{"in-process", Wire::InProcess}}) {
        for (const auto& [name, kind] : kinds) {
            // TCP carries no check bytes: a corrupted CRC cannot reach the link there.
            if (wire == Wire::Tcp && kind == SimFaults::Kind::CorruptCrc)
                continue;
            QTest::addRow("%s, %s", wireName, name) << wire << int(kind);
        }
    }
}

void TestLink::badRepliesNeverYieldValues()
{
    QFETCH(Wire, wire);
    QFETCH(int, kind);
    TestEnv env;
    ServedDrive served(wire);
    SimDrive& drive = served.drive();
    // Register a holds 0x100 + a, so each address has its own value and none of them looks like
    // the failure result -1.
    for (int a = 0; a < 16; ++a)
        drive.setReg(uint16_t(a), uint16_t(0x100 + a));
    CDriveLink link;
    QVERIFY(served.open(link, 25));

    SimFaults faults;
    switch (SimFaults::Kind(kind)) {
    case SimFaults::Kind::CorruptCrc:
        faults.corruptCrc = 1;
        break;
    case SimFaults::Kind::Garbage:
        faults.garbageReply = 1;
        break;
    case SimFaults::Kind::Partial:
        faults.partialReply = 1;
        break;
    case SimFaults::Kind::WrongStation:
        faults.wrongStation = 1;
        break;
    // Only the endless kind is left for this branch. Its 150 ms of bytes last six times as long as
    // the 25 ms time-out.
    default:
        faults.endlessReply = 1;
        faults.endlessMs = 150;
        break;
    }
    served.setFaults(faults);
    // Every kind of transfer has to fail on the bad reply, the write included: a spoiled echo does
    // not count as an answer.
    QVERIFY(link.ReadBigData(1, 1, 2).isEmpty());
    QVERIFY(link.GetLastErrors() != 0);
    QCOMPARE(link.ReadAddressValue(1, 2), short(-1));
    QCOMPARE(link.ReadAddressValue32Bit(1, 3), -1);
    QCOMPARE(link.WriteAddressValue(1, 0x20, 7), short(-1));
    uint8_t buffer[128];
    QCOMPARE(link.RecvCmdBuffer(1, 0x8FFE, 'A', 0x5252, buffer), short(-1));
    QVERIFY(link.GetLastErrors() != 0);

    // Once the drive behaves, the link answers right again; no answer is ever wrong.
    served.setFaults({});
    bool recovered = false;
    // Bytes left from the faults may spoil the first tries, so up to 20 are allowed. Each one must
    // either fail or give the value of its own register; i % 16 keeps the address within the
    // registers filled above.
    for (int i = 0; i < 20 && !recovered; ++i) {
        const short v = link.ReadAddressValue(1, uint16_t(i % 16));
        QVERIFY(v == -1 || v == 0x100 + i % 16);
        recovered = v != -1;
    }
    QVERIFY(recovered);
}

void TestLink::lateReplyNeverAnswersTheNext_data()
{
    addWires(true, true, false);
}

void TestLink::lateReplyNeverAnswersTheNext()
{
    QFETCH(Wire, wire);
    ServedDrive served(wire);
    SimDrive& drive = served.drive();
    // A read reply carries no address, so a late one looks valid for the next request. The
    // different values, 1000 for register 0 and 1001 for register 1, are what shows the mix-up.
    constexpr int kReads = 30;
    for (int a = 0; a < kReads; ++a)
        drive.setReg(uint16_t(a), uint16_t(1000 + a));
    CDriveLink link;
    QVERIFY(served.open(link, 50));
    SimFaults faults;
    faults.lateReply = 0.3;
    faults.lateMs = 80; // after the time-out, while the link could already ask again
    // A fixed seed repeats the same choice of late replies on each run.
    faults.seed = 7;
    served.setFaults(faults);

    int failed = 0;
    for (int a = 0; a < kReads; ++a) {
        const short v = link.ReadAddressValue(1, uint16_t(a));
        if (v == -1)
            ++failed;
        else
            QCOMPARE(v, short(1000 + a));
    }
    // Both kinds have to occur: without a failure no reply was late, and without a success no
    // value was compared.
    QVERIFY(failed > 0);
    QVERIFY(failed < kReads);
}

void TestLink::concurrentCallersNeverMix()
{
    ServedDrive served(Wire::Pty);
    SimDrive& drive = served.drive();
    for (int a = 0; a <= 200; ++a)
        drive.setReg(uint16_t(a), uint16_t(a * 3));
    CDriveLink link;
    QVERIFY(served.open(link, 200));

    // Both threads count here, hence the atomics. The totals are checked in the test function
    // after the join.
    std::atomic<int> wrong{0};
    std::atomic<int> failed{0};
    // Each caller mixes double reads, single reads and writes. As register a holds a * 3, a reply
    // meant for the other thread shows as a wrong value, and a broken exchange as a failure.
    auto worker = [&](int first) {
        for (int i = 0; i < 150; ++i) {
            const uint16_t a = uint16_t(first + i % 100);
            if (i % 3 == 0) {
                const QByteArray reply = link.ReadBigData(1, a, 2);
                // Two registers make a frame of 3 + 4 + 2 = 9 bytes; an exception reply or an
                // empty one has another size.
                if (reply.size() != 9)
                    ++failed;
                else if (RtuFrame::word(reply, 3) != a * 3 ||
                         RtuFrame::word(reply, 5) != (a + 1) * 3)
                    ++wrong;
            } else if (i % 3 == 1) {
                const short v = link.ReadAddressValue(1, a);
                if (v == -1)
                    ++failed;
                else if (v != short(a * 3))
                    ++wrong;
            } else {
                // Writes the value the register already holds, so the expected values stay valid
                // for both threads.
                const short echo = link.WriteAddressValue(1, a, short(a * 3));
                if (echo == -1)
                    ++failed;
                else if (echo != short(a * 3))
                    ++wrong;
            }
        }
    };
    // This thread asks for 0 to 99 and the other for 100 to 199. A double read at 199 also takes
    // register 200, which is why the filling loop above includes it.
    std::thread other(worker, 100);
    worker(0);
    other.join();
    QCOMPARE(wrong.load(), 0);
    QCOMPARE(failed.load(), 0);
}

void TestLink::staleReplyFlushedOnOpen()
{
    ServedDrive served(Wire::Pty);
    SimDrive& drive = served.drive();
    drive.setReg(1, 111);
    drive.setReg(2, 222);
    CDriveLink link;
    // The time-out of 10 ms ends before the reply comes after 30 ms, so the link is closed while
    // the reply is still on its way.
    QVERIFY(served.open(link, 10));
    SimFaults faults;
    faults.lateReply = 1;
    faults.lateMs = 30;
    served.setFaults(faults);
    QCOMPARE(link.ReadAddressValue(1, 1), short(-1));
    link.Close();
    // The late reply now waits in the device for whoever opens it next.
    QTest::qSleep(100);
    served.setFaults({});

    // Opening has to throw away what is waiting in the device. Otherwise the old reply with 111
    // would be taken as the answer for register 2.
    QVERIFY(served.open(link, 100));
    QCOMPARE(link.ReadAddressValue(1, 2), short(222));
}

void TestLink::silenceBeforeEveryRequest_data()
{
    QTest::addColumn<int>("baud");
    // With 11 bits to a character, 3.5 characters last about 4 ms at 9600 baud but only 0.33 ms at
    // 115200, where the lower limit of 1.75 ms applies instead.
    QTest::newRow("9600: 3.5 characters") << 9600;
    QTest::newRow("115200: at least 1.75 ms") << 115200;
}

void TestLink::silenceBeforeEveryRequest()
{
    QFETCH(int, baud);
    ServedDrive served(Wire::Pty, baud);
    CDriveLink link;
    // The link must get the same rate as the served drive, since the silence it keeps depends on
    // the baud rate.
    QVERIFY(served.open(link, 200, QString::number(baud)));
    // Reads and writes alternate without a pause in the test, so the gaps before these 20 requests
    // have to come from the link itself.
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(link.ReadAddressValue(1, 0), short(0));
        QCOMPARE(link.WriteAddressValue(1, 1, short(i)), short(i));
    }
    // The shortest gap of the whole run is compared, so a single request sent too soon is enough
    // to fail.
    const int64_t gap = served.pty().shortestGapNs();
    QVERIFY2(gap >= RtuFrame::silenceNs(baud), qPrintable(QString::number(gap)));
}

QTEST_GUILESS_MAIN(TestLink)
#include "tst_link.moc"
