/*
 * Runs libmodbus as the client against the simulated drive, once over a pseudo-terminal and once
 * over TCP, with the same reads and writes. Both servers wrap the same SimDrive, so values can be
 * set and checked in the drive itself as well as over the wire. A separate test covers the
 * symbolic link that gives the pseudo-terminal a fixed name.
 */
#include "SimDrive.h"
#include "SimPtyServer.h"
#include "SimTcpServer.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <modbus/modbus-rtu.h>
#include <modbus/modbus-tcp.h>
#include <modbus/modbus.h>

#include <memory>

// The simulated drive is a standard Modbus server: a standard master (libmodbus's own
// client functions) reads and writes its registers over the pseudo-terminal and TCP.
class TestSimServers : public QObject
{
    Q_OBJECT

private slots:
    void standardMaster_data();
    void standardMaster();
    void stableLink();
};

void TestSimServers::standardMaster_data()
{
    QTest::addColumn<bool>("tcp");
    QTest::newRow("rtu on a pty") << false;
    QTest::newRow("tcp") << true;
}

void TestSimServers::standardMaster()
{
    QFETCH(bool, tcp);
    SimDrive drive;
    drive.setStation(7);
    drive.setReg(0x0100, 0xBEEF);
    SimPtyServer pty(drive);
    SimTcpServer server(drive);
    QString error;
    modbus_t* ctx = nullptr;
    if (tcp) {
        // Port 0 lets the system choose a free port, so parallel runs do not collide;
        // server.port() tells which one it was.
        QVERIFY2(server.start("127.0.0.1", 0, &error), qPrintable(error));
        ctx = modbus_new_tcp("127.0.0.1", server.port());
    } else {
        QVERIFY2(pty.start(&error), qPrintable(error));
        ctx = modbus_new_rtu(pty.slavePath().toLocal8Bit().constData(), 38400, 'N', 8, 2);
    }
    QVERIFY(ctx);
    // A failed check returns from the test at once, so the guard does the closing. Declared after
    // the servers, it is destroyed before them and the client goes first.
    const std::unique_ptr<modbus_t, void (*)(modbus_t*)> guard(ctx, [](modbus_t* c) {
        modbus_close(c);
        modbus_free(c);
    });
    // Must match the drive's station, or the RTU requests stay unanswered.
    modbus_set_slave(ctx, 7);
    modbus_set_response_timeout(ctx, 1, 0);
    QCOMPARE(modbus_connect(ctx), 0);

    uint16_t words[3] = {};
    // These calls block this thread while no event loop runs in it, so the servers must answer
    // without its help.
    QCOMPARE(modbus_read_registers(ctx, 0x0100, 1, words), 1);
    QCOMPARE(words[0], uint16_t(0xBEEF));
    QCOMPARE(modbus_write_register(ctx, 0x0200, 0x1234), 1);
    const uint16_t block[3] = {1, 0xFFFF, 3};
    QCOMPARE(modbus_write_registers(ctx, 0x0201, 3, block), 3);
    QCOMPARE(modbus_read_registers(ctx, 0x0200, 3, words), 3);
    QCOMPARE(words[0], uint16_t(0x1234));
    QCOMPARE(words[1], uint16_t(1));
    QCOMPARE(words[2], uint16_t(0xFFFF));
    // The read above ended at 0x0202, so the last word written is checked in the drive directly.
    QCOMPARE(drive.reg(0x0203), uint16_t(3));

    // An out-of-range count comes back as the Modbus exception.
    uint16_t many[126];
    QCOMPARE(modbus_read_registers(ctx, 0, 126, many), -1);
}

void TestSimServers::stableLink()
{
    QTemporaryDir dir;
    const QString link = dir.filePath("ttyDrive");
    SimDrive drive;
    QString error;
    {
        SimPtyServer pty(drive);
        QVERIFY(pty.start(&error));
        QVERIFY2(pty.setLink(link, &error), qPrintable(error));
        QCOMPARE(QFileInfo(link).symLinkTarget(), pty.slavePath());

        // The next run takes the same name over.
        SimPtyServer next(drive);
        // The first server is still running here, so the link must be moved to the new terminal,
        // not just created.
        QVERIFY(next.start(&error));
        QVERIFY2(next.setLink(link, &error), qPrintable(error));
        QCOMPARE(QFileInfo(link).symLinkTarget(), next.slavePath());
        next.stop();
        QVERIFY(!QFileInfo(link).isSymLink());
    }
    // A file that is not a link is left alone.
    QFile plain(link);
    // The link is gone by now, which frees its path for an ordinary file.
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    SimPtyServer pty(drive);
    QVERIFY(pty.start(&error));
    QVERIFY(!pty.setLink(link, &error));
    QVERIFY(QFileInfo(link).isFile());
}

QTEST_GUILESS_MAIN(TestSimServers)
#include "tst_simservers.moc"
