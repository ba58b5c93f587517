/*
 * Starts the built command-line program as a child process and compares the identity it prints as
 * JSON with what each drive should give. A row without simulator arguments uses the port "sim";
 * otherwise a separate simulator process must first be running and have printed its address, which
 * becomes the program's port. The simulator is stopped before the checks, because a failed check
 * leaves the test function at once.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

// `vantro-cli info` identifies both generations of drive as the program does.
class TestCliInfo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void info_data();
    void info();
};

namespace {
QString program(const char* name)
{
    return QStringLiteral(VANTRO_PROGRAM_DIR "/") + name;
}

QJsonObject runInfo(const QStringList& port, int& exitCode)
{
    QProcess cli;
    cli.start(program("vantro-cli"), port + QStringList{"--json", "info"});
    // On a time-out exitCode stays as the caller set it, so the -1 of info() fails the check.
    // Output that is not a JSON object gives an empty object in the same way.
    if (!cli.waitForFinished(20000))
        return {};
    exitCode = cli.exitCode();
    return QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
}
} // namespace

void TestCliInfo::info_data()
{
    QTest::addColumn<QStringList>("simArguments"); // empty: the in-process drive
    QTest::addColumn<int>("generation");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("phase");
    QTest::addColumn<QStringList>("features");
    QTest::newRow("later generation in process")
        << QStringList() << 2 << "TV-BK"
        << "Ver 2.20" << 0 << QStringList{"Pr mode",
                                          "electronic cam",
                                          "jog page",
                                          "continuous sampling",
                                          "history sampling",
                                          "monitor",
                                          "command programming",
                                          "encoder management",
                                          "software reset"};
    // The TCP argument is 0 and the real address is read back in info(), which also repeats
    // station 3. With no feature bits the list still has "history sampling", whose bit counts as
    // present when it is clear.
    QTest::newRow("first generation over TCP")
        << QStringList{"--tcp",      "0",    "--station",    "3",      "--generation", "1",
                       "--version",  "1.03", "--drive-info", "0x0403", "--motor",      "12",
                       "--features", "none"}
        << 1 << "TV-A"
        << "Ver 1.03" << 146 << QStringList{"history sampling"};
}

void TestCliInfo::info()
{
    QFETCH(QStringList, simArguments);
    QFETCH(int, generation);
    QFETCH(QString, model);
    QFETCH(QString, version);
    QFETCH(int, phase);
    QFETCH(QStringList, features);

    QStringList port{"--port", "sim"};
    QProcess sim;
    if (!simArguments.isEmpty()) {
        sim.start(program("vantro-sim"), simArguments);
        QVERIFY(sim.waitForStarted());
        QString printed;
        // The line may arrive in pieces, so reading goes on until its end or until 5 seconds bring
        // nothing new.
        while (!printed.contains('\n') && sim.waitForReadyRead(5000))
            printed += QString::fromLocal8Bit(sim.readAllStandardOutput());
        QVERIFY2(printed.startsWith("tcp "), qPrintable(printed));
        port = {"--port", "tcp://" + printed.mid(4).trimmed(), "--station", "3"};
    }
    int exitCode = -1;
    const QJsonObject info = runInfo(port, exitCode);
    if (!simArguments.isEmpty()) {
        sim.terminate();
        sim.waitForFinished(5000);
    }
    QCOMPARE(exitCode, 0);
    QCOMPARE(info["generation"].toInt(), generation);
    QCOMPARE(info["driveModel"].toString(), model);
    QCOMPARE(info["driveVersion"].toString(), version);
    QCOMPARE(info["encoderPhaseOrder"].toInt(), phase);
    QVERIFY(!info["motorModel"].toString().isEmpty()); // from the motor table
    QVERIFY(!info["ratedPower"].toString().isEmpty());
    QStringList offered;
    for (const QJsonValue& v : info["features"].toArray())
        offered << v.toString();
    // The order of the features counts as well as their names.
    QCOMPARE(offered, features);
}

QTEST_GUILESS_MAIN(TestCliInfo)
#include "tst_cliinfo.moc"
