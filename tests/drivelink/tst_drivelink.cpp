/*
 * Checks one link object that stands in front of two libraries, serial and USB, and sends each
 * call to the one its link mode selects. modeTable_data() crosses the operations with five modes,
 * modeTable() opens both libraries on two simulated drives holding different values, and perform()
 * turns an operation's name into the call, so the result and the written register show which drive
 * was reached. The other tests cover how port names become device paths and what a failed open
 * leaves behind. Settings must be written before the open or lookup that reads them, so the
 * TestEnv comes before the link.
 */
#include "MessageSink.h"
#include "ServedDrive.h"
#include "TestEnv.h"
#include "drivelink/DriveTransport.h"
#include "drivelink/RtuFrame.h"
#include "shell/EnvSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

// CDriveLink's dispatch by link mode, its port names and its open failures.
class TestDriveLink : public QObject
{
    Q_OBJECT

private slots:
    void modeTable_data();
    void modeTable();
    void configComAlwaysSerial();
    void portNames_data();
    void portNames();
    void openFailures_data();
    void openFailures();
    void permissionDenied();
};

namespace {
constexpr uint16_t kReg = 0x0100;

// One operation of the link; its result, and which drive it reached.
int perform(CDriveLink& link, const QString& op)
{
    uint8_t buffer[128] = {};
    const uint16_t words[] = {0x0042};
    if (op == "Open")
        return link.Open();
    if (op == "Close")
        return link.Close();
    if (op == "GetConnectStatus")
        return link.GetConnectStatus();
    if (op == "FindDrive present")
        return link.FindDrive(1, 0);
    if (op == "FindDrive absent")
        return link.FindDrive(9, 0);
    if (op == "GetCurrentUseMode")
        return link.GetCurrentUseMode();
    if (op == "ReadAddressValue")
        return link.ReadAddressValue(1, kReg);
    // Writes go to 0x0200, away from the registers that are read, so a value other than 0 there
    // marks the drive that was written.
    if (op == "WriteAddressValue")
        return link.WriteAddressValue(1, 0x0200, 7);
    if (op == "ReadAddressValue32Bit")
        return link.ReadAddressValue32Bit(1, kReg);
    // 0x10007 rather than 7 because the high word goes first: 0x0200 gets 1 and 0x0201 gets 7, so
    // the register that is checked does not stay 0.
    if (op == "WriteAddressValue32Bit")
        return link.WriteAddressValue32Bit(1, 0x0200, 0x10007);
    // The size of the whole reply serves as the result: 3 bytes of head, 4 of data for two
    // registers and 2 check bytes make 9.
    if (op == "ReadBigData")
        return int(link.ReadBigData(1, kReg, 2).size());
    if (op == "WriteBigData")
        return link.WriteBigData(1, 0x0200, 1, QByteArray::fromHex("0007"));
    if (op == "WriteCmdBuffer")
        return link.WriteCmdBuffer(1, 0x0200, words, 1);
    if (op == "RecvCmdBuffer")
        return link.RecvCmdBuffer(1, 0x8FFE, 'A', 0x5252, buffer);
    if (op == "SetReceiveTimeOut")
        return link.SetReceiveTimeOut(80);
    if (op == "GetLastErrors")
        return link.GetLastErrors();
    // Ends the program on an unknown name, so a new row in modeTable_data() needs its own branch
    // above.
    qFatal("no operation %s", qPrintable(op));
}
} // namespace

void TestDriveLink::modeTable_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("reached"); // "serial", "usb" or "" (neither drive written)
    QTest::addColumn<bool>("message");

    // The serial drive holds 111, 112 at kReg, the USB drive 222, 223. Before each
    // operation both libraries are open, the serial one in offline use, and the last
    // transfer of each failed.
    struct Row
    {
        const char* op;
        // Expected result in mode 1, in mode 2 and in the modes that select no library.
        int serial, usb, none;
        // Whether the operation changes 0x0200 when it gets through.
        bool writes;
    };
    // The libraries keep separate states, which the rows tell apart: the use mode is 0 on the
    // serial side, set offline, and 1 on the USB side. Without a library the 32-bit and
    // command-buffer operations give -1 and the others 0, so FindDrive returns 0 there just as it
    // does for a drive that is present.
    const Row rows[] = {
        {"Open", 1, 1, 0, false},
        {"Close", 1, 1, 0, false},
        {"GetConnectStatus", 1, 1, 0, false},
        {"FindDrive present", 0, 0, 0, false},
        {"FindDrive absent", -1, -1, 0, false},
        {"GetCurrentUseMode", 0, 1, 0, false},
        {"ReadAddressValue", 111, 222, 0, false},
        {"WriteAddressValue", 7, 7, 0, true},
        {"ReadAddressValue32Bit", 111 << 16 | 112, 222 << 16 | 223, -1, false},
        {"WriteAddressValue32Bit", 2, 2, -1, true},
        {"ReadBigData", 9, 9, 0, false},
        {"WriteBigData", 1, 1, 0, true},
        {"WriteCmdBuffer", 1, -1, -1, true},
        {"RecvCmdBuffer", 14, -1, -1, false},
        {"SetReceiveTimeOut", 0, 0, 0, false},
        {"GetLastErrors", int(LinkError::Timeout), 0, 0, false},
    };
    for (const Row& r : rows) {
        // Modes 0, 3 and -1 select neither library. 16 operations in 5 modes make 80 rows.
        for (const int mode : {0, 1, 2, 3, -1}) {
            const int expected = mode == 1 ? r.serial : mode == 2 ? r.usb : r.none;
            QString reached;
            // In USB mode a writing operation with an expected result of -1 counts as reaching no
            // drive: WriteCmdBuffer refuses there and must leave the register alone.
            if (r.writes && mode == 1)
                reached = "serial";
            else if (r.writes && mode == 2 && r.usb != -1)
                reached = "usb";
            // Both command-buffer operations tell the user so in USB mode; with no library
            // selected they fail without a message.
            const bool message = mode == 2 && QByteArray(r.op).contains("CmdBuffer");
            QTest::addRow("%s, mode %d", r.op, mode)
                << QString(r.op) << mode << expected << reached << message;
        }
    }
}

void TestDriveLink::modeTable()
{
    QFETCH(QString, op);
    QFETCH(int, mode);
    QFETCH(int, expected);
    QFETCH(QString, reached);
    QFETCH(bool, message);

    TestEnv env;
    // The sink exists before the link, so a message from the setup would be counted too.
    MessageSink sink;
    ServedDrive serial(Wire::Tcp);
    ServedDrive usb(Wire::InProcess);
    // USB mode takes its device from this setting, here the in-process drive, so it must be
    // written before the Open() in mode 2.
    EnvSettings::write(EnvSettings::kUsbDevice, "sim");
    serial.drive().setReg(kReg, 111);
    serial.drive().setReg(kReg + 1, 112);
    usb.drive().setReg(kReg, 222);
    usb.drive().setReg(kReg + 1, 223);

    CDriveLink link;
    QCOMPARE(link.GetLinkMode(), 0);
    QVERIFY(serial.open(link, 20)); // serial mode
    // Offline use on the serial side alone gives GetCurrentUseMode() a different result in each
    // mode.
    link.SetCurrentUseMode(0);
    // No drive has station 9, so this times out and leaves an error for the GetLastErrors row. The
    // same is done on the USB side below, where that row still expects 0.
    QCOMPARE(link.FindDrive(9, 0), short(-1));
    link.SetLinkMode(2);
    QCOMPARE(link.Open(), 1);
    QCOMPARE(link.FindDrive(9, 0), short(-1));

    // Changing the mode closes neither library, so both drives stay within reach and a wrong
    // dispatch would show. A mode that selects nothing, such as 3 or -1, is still kept and
    // returned as given.
    link.SetLinkMode(mode);
    QCOMPARE(link.GetLinkMode(), mode);
    QCOMPARE(perform(link, op), expected);
    // Both drives are looked at in every row, so a write that reaches the wrong one, or both,
    // fails as well.
    QCOMPARE(serial.drive().reg(0x0200) != 0, reached == "serial");
    QCOMPARE(usb.drive().reg(0x0200) != 0, reached == "usb");
    if (message) {
        QCOMPARE(sink.count(), 1);
        QCOMPARE(sink.last().text, QString("USB通信该功能还没有完成！"));
        QCOMPARE(sink.last().caption, QString());
    } else {
        QCOMPARE(sink.count(), 0);
    }
}

void TestDriveLink::configComAlwaysSerial()
{
    TestEnv env;
    ServedDrive drive(Wire::Tcp);
    drive.drive().setReg(kReg, 5);
    CDriveLink link;
    // ConfigCom in USB mode and with no mode still sets up the serial library.
    link.SetLinkMode(2);
    link.ConfigCom("/nonexistent", "38400", "8", "NONE", "2");
    // If ConfigCom were ignored in this mode, /nonexistent would still be set and the Open() in
    // serial mode below would fail.
    link.SetLinkMode(0);
    link.ConfigCom(drive.port(), "38400", "8", "NONE", "2");
    link.SetLinkMode(1);
    QCOMPARE(link.Open(), 1);
    QCOMPARE(link.ReadAddressValue(1, kReg), short(5));

    // The setting is taken at the next open; the open link keeps its device.
    link.ConfigCom("/nonexistent", "38400", "8", "NONE", "2");
    QCOMPARE(link.ReadAddressValue(1, kReg), short(5));
    // The failed reopen leaves the link closed, although the old device was answering until then.
    QCOMPARE(link.Open(), 0);
    QCOMPARE(link.GetConnectStatus(), 0);
}

void TestDriveLink::portNames_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("device");
    const QByteArray mapped =
        "[SerialPorts]\nCOM1=sim\nCOM3=tcp://10.0.0.5:502\nCOM9=/dev/ttyUSB0\n"
        "[USB]\nDevice=/dev/ttyACM3\n";
    // Without a key, COMn becomes /dev/ttyS with n - 1, so COM9 gives /dev/ttyS8. A key replaces
    // that result, and a device path or a TCP address passes unchanged.
    QTest::newRow("COM1 without key") << QByteArray() << "COM1"
                                      << "/dev/ttyS0";
    QTest::newRow("COM9 without key") << QByteArray() << "COM9"
                                      << "/dev/ttyS8";
    QTest::newRow("COM1 mapped to sim") << mapped << "COM1"
                                        << "sim";
    // Settings without the wanted key fall back to the same rule as no settings.
    QTest::newRow("COM2 not mapped") << mapped << "COM2"
                                     << "/dev/ttyS1";
    QTest::newRow("COM3 mapped to tcp") << mapped << "COM3"
                                        << "tcp://10.0.0.5:502";
    QTest::newRow("COM9 mapped to a device") << mapped << "COM9"
                                             << "/dev/ttyUSB0";
    QTest::newRow("a device path as it is") << mapped << "/dev/ttyUSB7"
                                            << "/dev/ttyUSB7";
    QTest::newRow("tcp as it is") << QByteArray() << "tcp://localhost:1502"
                                  << "tcp://localhost:1502";
    QTest::newRow("USB from its section") << mapped << "USB"
                                          << "/dev/ttyACM3";
}

void TestDriveLink::portNames()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, port);
    QFETCH(QString, device);
    TestEnv env;
    if (!settings.isEmpty())
        env.writeSettings(settings);
    // "USB" is not handled as a port name here; it picks the lookup that reads the [USB] section.
    QCOMPARE(port == "USB" ? CDriveLink::deviceForUsb() : CDriveLink::deviceForPort(port), device);
}

void TestDriveLink::openFailures_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("baud");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing device") << "/dev/nonexistent-tty"
                                    << "38400"
                                    << "no such device";
    // DIR and FILE are replaced by real temporary paths in openFailures().
    QTest::newRow("directory") << "DIR"
                               << "38400"
                               << "a directory";
    QTest::newRow("plain file") << "FILE"
                                << "38400"
                                << "not a serial device";
    QTest::newRow("/dev/null") << "/dev/null"
                               << "38400"
                               << "not a serial device";
    // The reason has to contain the mapped path, which shows that the mapping was applied before
    // the open.
    QTest::newRow("COM5 mapped to nothing") << "COM5"
                                            << "38400"
                                            << "/dev/ttyS4-missing: no such device";
    QTest::newRow("tcp without port") << "tcp://localhost"
                                      << "38400"
                                      << "cannot read the address";
    QTest::newRow("tcp without host") << "tcp://:1502"
                                      << "38400"
                                      << "cannot read the address";
    // 70000 is beyond 65535, the highest TCP port.
    QTest::newRow("tcp port too big") << "tcp://localhost:70000"
                                      << "38400"
                                      << "cannot read the address";
    QTest::newRow("tcp port no number") << "tcp://localhost:abc"
                                        << "38400"
                                        << "cannot read the address";
    QTest::newRow("tcp with a path") << "tcp://localhost:1502/x"
                                     << "38400"
                                     << "cannot read the address";
    // Relies on nothing listening on port 1 of this machine. The address itself is well formed, so
    // the failure comes from the connection.
    QTest::newRow("tcp nobody listens") << "tcp://127.0.0.1:1"
                                        << "38400"
                                        << "127.0.0.1:1: Connection refused";
    // The test creates no simulated drive, so this valid name has nothing behind it.
    QTest::newRow("sim without a simulated drive") << "sim"
                                                   << "38400"
                                                   << "no simulated drive";
    QTest::newRow("empty port") << " "
                                << "38400"
                                << "no device";
    // There is no simulated drive in this row either, yet the reason must be the baud rate.
    QTest::newRow("baud no number") << "sim"
                                    << "fast"
                                    << "invalid baud rate";
}

void TestDriveLink::openFailures()
{
    QFETCH(QString, port);
    QFETCH(QString, baud);
    QFETCH(QString, reason);
    TestEnv env;
    env.writeSettings("[SerialPorts]\nCOM5=/dev/ttyS4-missing\n");
    QTemporaryDir dir;
    QFile plain(dir.filePath("plain"));
    // Opening for writing creates the empty file that the FILE row needs.
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    if (port == "DIR")
        port = dir.path();
    else if (port == "FILE")
        port = plain.fileName();

    CDriveLink link;
    link.SetLinkMode(1);
    link.ConfigCom(port, baud, "8", "NONE", "2");
    // A failed open gives 0 and leaves a reason in lastOpenError(). The link then counts as not
    // connected, and a transfer returns -1 with NotOpen as its error.
    QCOMPARE(link.Open(), 0);
    QVERIFY2(link.lastOpenError().contains(reason), qPrintable(link.lastOpenError()));
    QCOMPARE(link.GetConnectStatus(), 0);
    QCOMPARE(link.ReadAddressValue(1, 0), short(-1));
    QCOMPARE(link.GetLastErrors(), int(LinkError::NotOpen));

    // The same devices behind USB mode.
    if (port.startsWith("COM") || baud != "38400")
        return;
    // USB mode reads its device from this setting and is given no baud rate, so the rows for a COM
    // name and for a bad baud rate have ended above.
    EnvSettings::write(EnvSettings::kUsbDevice, port);
    link.SetLinkMode(2);
    QCOMPARE(link.Open(), 0);
    // For the blank port any reason will do in USB mode; the open still has to fail.
    QVERIFY2(link.lastOpenError().contains(reason.trimmed()) || port.trimmed().isEmpty(),
             qPrintable(link.lastOpenError()));
}

void TestDriveLink::permissionDenied()
{
    // Permission bits do not hold root back, so the denial could not be produced.
    if (geteuid() == 0)
        QSKIP("root opens any device");
    QTemporaryDir dir;
    QFile locked(dir.filePath("locked"));
    QVERIFY(locked.open(QIODevice::WriteOnly));
    locked.close();
    // Takes away every permission, the owner's included. The temporary directory can still be
    // removed at the end, since deleting a file depends on the permissions of its directory.
    QVERIFY(locked.setPermissions(QFileDevice::Permissions()));
    TestEnv env;
    CDriveLink link;
    link.SetLinkMode(1);
    link.ConfigCom(locked.fileName(), "38400", "8", "NONE", "2");
    QCOMPARE(link.Open(), 0);
    // The locked file is no serial device either, but the missing permission is the reason that
    // must be given, together with what the user can do about it.
    QVERIFY2(link.lastOpenError().contains("permission denied: add yourself to the dialout group"),
             qPrintable(link.lastOpenError()));
}

QTEST_GUILESS_MAIN(TestDriveLink)
#include "tst_drivelink.moc"
