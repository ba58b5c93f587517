/*
 * Runs the command-line client as a separate process and checks its exit code and output.
 * initTestCase() starts one simulator as station 3 and learns from its printed lines how to reach
 * it; the read, write and failure tests use that process, and cleanupTestCase() stops it. The
 * remaining tests use the client's "sim" port or start a simulator of their own.
 */
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// vantro-cli against vantro-sim running as a program of its own, over a pseudo-terminal
// (through the simulator's stable link) and over TCP.
class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void readAndWrite_data();
    void readAndWrite();
    void failures_data();
    void failures();
    void inProcessSimulator();
    void simulatorCommandLine();

private:
    struct Run
    {
        // Stays -1 when the program did not start, did not finish in time or crashed.
        int exit = -1;
        QString out;
        QString err;
    };
    Run cli(const QStringList& arguments) const;

    QTemporaryDir m_dir;
    QProcess m_sim;
    QString m_link;
    QString m_tcp;
};

namespace {
// The macro is joined to the slash as adjacent literals, so it must expand to a string literal.
QString program(const char* name)
{
    return QStringLiteral(VANTRO_PROGRAM_DIR "/") + name;
}
} // namespace

void TestCli::initTestCase()
{
    m_link = m_dir.filePath("ttyDrive");
    // With TCP port 0 the port is not known beforehand; the address is taken from the simulator's
    // "tcp " line.
    m_sim.start(program("vantro-sim"), {"--pty", "--link", m_link, "--tcp", "0", "--station", "3",
                                        "--generation", "1", "--version", "1.03", "--drive-info",
                                        "0x0403", "--motor", "12", "--features", "none"});
    QVERIFY2(m_sim.waitForStarted(), qPrintable(m_sim.errorString()));
    QString printed;
    // Output may arrive in pieces, so it is gathered until the tcp line appears. Each wait lasts
    // at most 5 s; after a time-out the loop ends, and the check on m_tcp fails with whatever was
    // printed.
    while (!printed.contains("tcp ") && m_sim.waitForReadyRead(5000))
        printed += QString::fromLocal8Bit(m_sim.readAllStandardOutput());
    const QStringList lines = printed.split('\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        if (line.startsWith("tcp "))
            m_tcp = "tcp://" + line.mid(4);
    }
    QVERIFY2(!m_tcp.isEmpty(), qPrintable(printed));
    QVERIFY(lines.contains("link " + m_link));
    // Expects the pseudo-terminal path used on Linux.
    QVERIFY(QFileInfo(m_link).symLinkTarget().startsWith("/dev/pts/"));
}

void TestCli::cleanupTestCase()
{
    // On Unix this sends SIGTERM. The simulator must then end with code 0 and have removed its
    // symbolic link.
    m_sim.terminate();
    QVERIFY(m_sim.waitForFinished(5000));
    QCOMPARE(m_sim.exitCode(), 0);
    QVERIFY(!QFileInfo(m_link).isSymLink());
}

// Blocks until the client ends, for at most 20 s. A time-out returns the untouched Run, with exit
// -1 and empty texts; a crash also gives -1 but keeps the output written so far.
TestCli::Run TestCli::cli(const QStringList& arguments) const
{
    QProcess p;
    p.start(program("vantro-cli"), arguments);
    Run r;
    if (!p.waitForFinished(20000))
        return r;
    r.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

void TestCli::readAndWrite_data()
{
    QTest::addColumn<bool>("tcp");
    QTest::newRow("pty") << false;
    QTest::newRow("tcp") << true;
}

void TestCli::readAndWrite()
{
    QFETCH(bool, tcp);
    const QStringList port{"--port", tcp ? m_tcp : m_link, "--station", "3"};
    // Both rows share one simulator, so each gets its own block of registers; values left by the
    // pty row cannot make the tcp row pass.
    const uint16_t at = tcp ? 0x40 : 0x20;
    const QString a = QString::number(at);

    // -1 is stored as 65535 and 0x7FFF reads back as 32767. In the pty row these three values fill
    // 0x0020 to 0x0022, and the next command puts 0x1234 (4660) at 0x0023, so the read of four
    // covers both writes.
    Run r = cli(port + QStringList{"write", a, "5", "-1", "0x7FFF"});
    QCOMPARE(r.exit, 0);
    QCOMPARE(r.out, QStringLiteral("wrote 3 registers at 0x%1\n").arg(at, 4, 16, QChar('0')));
    r = cli(port + QStringList{"write", QString::number(at + 3), "0x1234"});
    QCOMPARE(r.exit, 0);
    r = cli(port + QStringList{"read", a, "4"});
    QCOMPARE(r.exit, 0);
    QCOMPARE(r.out.split('\n', Qt::SkipEmptyParts),
             (QStringList{QStringLiteral("0x%1 = 5 (0x0005)").arg(at, 4, 16, QChar('0')),
                          QStringLiteral("0x%1 = 65535 (0xFFFF)").arg(at + 1, 4, 16, QChar('0')),
                          QStringLiteral("0x%1 = 32767 (0x7FFF)").arg(at + 2, 4, 16, QChar('0')),
                          QStringLiteral("0x%1 = 4660 (0x1234)").arg(at + 3, 4, 16, QChar('0'))}));

    // The identity the simulator was started with, as JSON.
    r = cli(port + QStringList{"--json", "read", "0x180", "5"});
    QCOMPARE(r.exit, 0);
    // 0x180 is 384 in decimal. The last two values repeat the start options: 1027 is the drive
    // info 0x0403, and 12 is the motor.
    QCOMPARE(r.out.trimmed(), QString(R"({"address":384,"station":3,"values":[103,0,0,1027,12]})"));
    r = cli(port + QStringList{"--json", "write", "0x50", "1", "2"});
    QCOMPARE(r.out.trimmed(), QString(R"({"address":80,"station":3,"written":[1,2]})"));

    // Of stations 2 to 4 only 3 is served, so the scan must pass over the silent ones and report a
    // single station.
    r = cli(QStringList{"--port", tcp ? m_tcp : m_link, "--timeout", "20", "find", "2-4"});
    QCOMPARE(r.exit, 0);
    QCOMPARE(r.out, QString("found station 3\n"));
    r = cli(QStringList{"--port", tcp ? m_tcp : m_link, "--timeout", "20", "--json", "find", "3"});
    QCOMPARE(r.out.trimmed(), QString(R"({"found":[3]})"));
}

// The expected exit codes form three groups: 1 when no usable answer came from a drive, 2 for a
// wrong command line, 3 when the port cannot be opened. The message is only a fragment of the
// output.
void TestCli::failures_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exit");
    QTest::addColumn<QString>("message");
    // Qt Test calls this after initTestCase(), so the link already exists; the name must be the
    // one used there.
    const QString link = m_dir.filePath("ttyDrive");
    // Without --station the client asks station 1, as the message shows, and the simulator answers
    // only as 3.
    QTest::newRow("no answer") << QStringList{"--port", link, "--timeout", "20", "read", "0"} << 1
                               << "station 1 gave no valid answer: no answer (time-out)";
    QTest::newRow("the drive refuses")
        << QStringList{"--port", link, "--station", "3", "read", "0xFFC0"} << 1
        << "station 3 refused to read 0xFFC0: exception 2 (illegal data address)";
    QTest::newRow("nobody found") << QStringList{"--port", link, "--timeout", "20",
                                                 "find",   "4",  "5"}
                                  << 1 << "no drive answered at stations 4 … 5";
    QTest::newRow("missing device")
        << QStringList{"--port", "/dev/nonexistent", "read", "0"} << 3
        << "cannot open /dev/nonexistent: /dev/nonexistent: no such device";
    QTest::newRow("bad tcp address")
        << QStringList{"--port", "tcp://host", "read", "0"} << 3 << "cannot read the address";
    QTest::newRow("no command") << QStringList{"--port", "sim"} << 2 << "no command";
    QTest::newRow("unknown command") << QStringList{"erase"} << 2 << "unknown command";
    // One more than 0xFFFF, the largest 16-bit address.
    QTest::newRow("bad address") << QStringList{"--port", "sim", "read", "0x10000"} << 2
                                 << "read ADDR";
    // One register more than the limit of 125 named in the message.
    QTest::newRow("too many registers")
        << QStringList{"--port", "sim", "read", "0", "126"} << 2 << "1 … 125";
    // 65536 is the first value that no longer fits in 16 bits.
    QTest::newRow("value too big")
        << QStringList{"--port", "sim", "write", "0", "65536"} << 2 << "no 16-bit value";
    QTest::newRow("bad station") << QStringList{"--station", "x", "read", "0"} << 2 << "--station";
    QTest::newRow("json error") << QStringList{"--port", "/dev/nonexistent", "--json", "read", "0"}
                                << 3 << R"({"error":"cannot open)";
}

void TestCli::failures()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exit);
    QFETCH(QString, message);
    const Run r = cli(arguments);
    QCOMPARE(r.exit, exit);
    // Both streams are searched, so a row does not fix which of them carries the message.
    QVERIFY2((r.err + r.out).contains(message), qPrintable(r.err + r.out));
}

void TestCli::inProcessSimulator()
{
    // The port name "sim" needs neither the shared simulator nor a device.
    const Run r = cli({"--port", "sim", "read", "0xFFE6"});
    QCOMPARE(r.exit, 0);
    QCOMPARE(r.out, QString("0xFFE6 = 220 (0x00DC)\n"));
}

void TestCli::simulatorCommandLine()
{
    QProcess sim;
    sim.start(program("vantro-sim"), {"--help"});
    QVERIFY(sim.waitForFinished(5000));
    QCOMPARE(sim.exitCode(), 0);
    const QString help = QString::fromLocal8Bit(sim.readAllStandardOutput());
    for (const char* option : {"--pty", "--link", "--tcp", "--station", "--baud", "--drop-reply",
                               "--corrupt-crc", "--late-reply", "--silent-after", "--state"})
        QVERIFY2(help.contains(option), option);

    // The same QProcess can be started again because its first run has finished. Station 999 must
    // be refused with exit code 2 and a message naming the option.
    sim.start(program("vantro-sim"), {"--station", "999"});
    QVERIFY(sim.waitForFinished(5000));
    QCOMPARE(sim.exitCode(), 2);
    QVERIFY(sim.readAllStandardError().contains("--station"));
}

// Runs on QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
