/*
 * Checks how settings are read from and written to the settings file: fallback values, cutting of
 * long text, conversion to numbers, and creation of the file. Each test builds its own TestEnv,
 * puts raw bytes into the settings file where it needs them, and then goes through EnvSettings by
 * key. The write tests put no file there first, so write() itself has to create it or report
 * failure.
 */
#include "TestEnv.h"

#include "shell/EnvSettings.h"

#include <QFile>
#include <QtTest>

class TestEnvSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void defaults_data();
    void defaults();
    void truncationAndNumbers_data();
    void truncationAndNumbers();
    void writeCreatesFileSectionAndKey();
    void writeToUnwritableFolderFails();
};

void TestEnvSettings::defaults_data()
{
    QTest::addColumn<QByteArray>("file");
    // A null array is not the same as the empty one in the next row: defaults() skips
    // writeSettings() for null, so this row runs without a settings file.
    QTest::newRow("no file") << QByteArray();
    QTest::newRow("empty") << QByteArray("");
    // The length is passed explicitly because the first byte is a NUL, at which a plain C string
    // would end.
    QTest::newRow("garbage") << QByteArray("\x00\xff\xfe[\x01=\x02\n\x7f\x80", 10);
    // A key with nothing after the equals sign has to give the same default as a missing key.
    QTest::newRow("keys without values")
        << QByteArray("[Language]\nType=\n[ConnectType]\nSelection=\n[COMSetting]\nCOM=\n"
                      "[Drive]\nDriveNo=\n[ReceiveTimeout]\nTimeout=\n"
                      "[Sampling]\nSamplingPoints=\nSamplingInterval=\n");
}

void TestEnvSettings::defaults()
{
    QFETCH(QByteArray, file);
    TestEnv env;
    if (!file.isNull())
        env.writeSettings(file);
    QCOMPARE(EnvSettings::read(EnvSettings::kLanguageType), "9");
    QCOMPARE(EnvSettings::read(EnvSettings::kConnectSelection), "0");
    QCOMPARE(EnvSettings::read(EnvSettings::kComPort), "COM1");
    QCOMPARE(EnvSettings::read(EnvSettings::kDriveNo), "63");
    QCOMPARE(EnvSettings::read(EnvSettings::kReceiveTimeout), "50");
    QCOMPARE(EnvSettings::read(EnvSettings::kSamplingPoints), "200");
    QCOMPARE(EnvSettings::read(EnvSettings::kSamplingInterval), "1");
}

void TestEnvSettings::truncationAndNumbers_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("timeoutText"); // buffer 6
    QTest::addColumn<long>("timeoutNumber");
    QTest::addColumn<QString>("pointsText"); // buffer 4
    // A buffer of 6 leaves 5 characters and one of 4 leaves 3, so 1234567 becomes "12345" and
    // 20000 becomes "200". The number is expected to come from the cut text, hence 12345.
    QTest::newRow("long values cut")
        << QByteArray("[ReceiveTimeout]\nTimeout=1234567\n[Sampling]\nSamplingPoints=20000\n")
        << "12345" << 12345L << "200";
    QTest::newRow("exact fit")
        << QByteArray("[ReceiveTimeout]\nTimeout=99999\n[Sampling]\nSamplingPoints=999\n")
        << "99999" << 99999L << "999";
    QTest::newRow("no number")
        << QByteArray("[ReceiveTimeout]\nTimeout=abc\n[Sampling]\nSamplingPoints=x1\n") << "abc"
        << 0L << "x1";
    // Leading digits count and the rest is ignored, so "75ms" gives 75. SamplingPoints is absent
    // here, so its "200" is the default and not a cut value.
    QTest::newRow("leading number")
        << QByteArray("[ReceiveTimeout]\nTimeout=75ms\n") << "75ms" << 75L << "200";
    QTest::newRow("comma in value")
        << QByteArray("[ReceiveTimeout]\nTimeout=1,2\n") << "1,2" << 1L << "200";
}

void TestEnvSettings::truncationAndNumbers()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, timeoutText);
    QFETCH(long, timeoutNumber);
    QFETCH(QString, pointsText);
    TestEnv env;
    env.writeSettings(file);
    QCOMPARE(EnvSettings::read(EnvSettings::kReceiveTimeout), timeoutText);
    QCOMPARE(EnvSettings::readNumber(EnvSettings::kReceiveTimeout), timeoutNumber);
    QCOMPARE(EnvSettings::read(EnvSettings::kSamplingPoints), pointsText);
}

void TestEnvSettings::writeCreatesFileSectionAndKey()
{
    TestEnv env;
    QVERIFY(EnvSettings::write(EnvSettings::kDriveNo, "5"));
    QVERIFY(QFile::exists(EnvSettings::filePath()));
    // Writing another section between the two DriveNo writes shows that sections don't disturb
    // each other and that a repeated write replaces the old value.
    QVERIFY(EnvSettings::write(EnvSettings::kComPort, "COM3"));
    QVERIFY(EnvSettings::write(EnvSettings::kDriveNo, "7"));
    QCOMPARE(EnvSettings::read(EnvSettings::kDriveNo), "7");
    QCOMPARE(EnvSettings::read(EnvSettings::kComPort), "COM3");
    const QByteArray text = env.settingsFile();
    QVERIFY(text.contains("[Drive]"));
    QVERIFY(text.contains("DriveNo=7"));
    QVERIFY(text.contains("[COMSetting]"));
}

void TestEnvSettings::writeToUnwritableFolderFails()
{
    TestEnv env;
    // A plain file where the settings folder should be: no folder, no file, no crash.
    QFile blocker(env.folder() + "/Parameters");
    // Opening for writing is enough to create the blocking file on disk.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(!EnvSettings::write(EnvSettings::kDriveNo, "5"));
    QCOMPARE(EnvSettings::read(EnvSettings::kDriveNo), "63");
}

QTEST_GUILESS_MAIN(TestEnvSettings)
#include "tst_envsettings.moc"
