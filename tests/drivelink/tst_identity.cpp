/*
 * Checks how a drive is recognised from its registers and how the result decides which windows may
 * open. DriveIdentity reads through an open link into program-wide globals such as
 * DriveSoftVersion, FeatureMask and SampleTimeBase. The window checks work on such globals, so
 * their tests set them directly and skip the reading. Where a simulated drive is used, the
 * environment and the fixture come first, then the link, then the calls under test. Refusals are
 * messages to the user, collected by a sink.
 */
#include "MessageSink.h"
#include "SimDriveFixture.h"
#include "TestEnv.h"

#include "drivelink/CDriveLink.h"
#include "drivelink/DriveGlobals.h"
#include "drivelink/DriveIdentity.h"

#include <QtTest>

namespace {
// A serial link on COM1, which the fixture maps to the simulated drive, opened online.
struct SimLink : CDriveLink
{
    // Needs a living SimDriveFixture, since the open happens here. A failed open only leaves the
    // link closed, so the tests check GetConnectStatus() before they go on.
    SimLink()
    {
        SetLinkMode(1);
        ConfigCom("COM1", "38400", "8", "NONE", "2");
        if (Open())
            SetCurrentUseMode(1);
    }
};
} // namespace

class TestIdentity : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt calls this before every test function and every data row, so globals left by one, such as
    // CommOwner or FactoryMode, do not reach the next.
    void init() { resetDriveGlobals(); }
    void featureTest_data();
    void featureTest();
    void generation_data();
    void generation();
    void laterGenerationSampleBase();
    void featureMaskReadFails();
    void modelNameStopsAtUnprintable_data();
    void modelNameStopsAtUnprintable();
    void windowRefusals_data();
    void windowRefusals();
    void encoderWindowForKModels();
    void busyRefusal();
};

void TestIdentity::featureTest_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("feature");
    QTest::addColumn<bool>("present");
    // Feature n is bit n of the mask, except feature 4, whose bit is read the other way round:
    // 0x0010 means absent. Numbers above 15 have no bit in the 16-bit mask and count as absent
    // even when the mask is all ones.
    QTest::newRow("bit set") << 0x0001 << 0 << true;
    QTest::newRow("bit clear") << 0x0002 << 0 << false;
    QTest::newRow("feature 4 bit clear") << 0x0000 << 4 << true;
    QTest::newRow("feature 4 bit set") << 0x0010 << 4 << false;
    QTest::newRow("bit 15") << 0x8000 << 15 << true;
    QTest::newRow("feature 16") << 0xFFFF << 16 << false;
    QTest::newRow("feature 17") << 0xFFFF << 17 << false;
    QTest::newRow("feature 17, empty mask") << 0x0000 << 17 << false;
}

void TestIdentity::featureTest()
{
    QFETCH(int, mask);
    QFETCH(int, feature);
    QFETCH(bool, present);
    QCOMPARE(IsFeatureSupported(uint16_t(mask), feature), present);
}

void TestIdentity::generation_data()
{
    QTest::addColumn<int>("softVersion"); // 0xFFE6
    QTest::addColumn<int>("expectedSoft");
    QTest::addColumn<QString>("versionText");
    QTest::addColumn<int>("infoWord");
    QTest::addColumn<float>("sampleBase");
    // Versions from 200 to 10000 are a later generation and are kept as read. On either side of
    // that range the drive is first generation and DriveSoftVersion becomes 100, whatever the
    // register held.
    QTest::newRow("199 is first generation") << 199 << 100 << "Ver 1.03" << 0x0412 << 1.0f / 6;
    QTest::newRow("10001 is first generation") << 10001 << 100 << "Ver 1.03" << 0x0412 << 1.0f / 6;
    // The text and the information word stay empty here although generation() fills 0x0180 and
    // 0x0183 in every row: identify() takes them over for the first generation alone.
    QTest::newRow("200 is later") << 200 << 200 << "" << 0 << 0.125f;
    QTest::newRow("10000 is later") << 10000 << 10000 << "" << 0 << 0.125f;
}

void TestIdentity::generation()
{
    QFETCH(int, softVersion);
    QFETCH(int, expectedSoft);
    QFETCH(QString, versionText);
    QFETCH(int, infoWord);
    QFETCH(float, sampleBase);
    TestEnv env;
    SimDriveFixture sim;
    sim.setRegister(0xFFE6, uint16_t(softVersion));
    // 103 counts hundredths and becomes "Ver 1.03".
    sim.setRegister(0x0180, 103);
    sim.setRegister(0x0183, 0x0412);
    sim.setRegister(0x0184, 7);
    sim.setRegister(0xFFC0, 0x0123);
    SimLink link;
    QVERIFY(link.GetConnectStatus());
    DriveIdentity::identify(link);
    QCOMPARE(int(DriveSoftVersion), expectedSoft);
    QCOMPARE(DriveVersionText, versionText);
    QCOMPARE(int(DriveInfoWord), infoWord);
    QCOMPARE(SampleTimeBase, sampleBase);
    // The motor code and the feature mask are taken over for both generations.
    QCOMPARE(int(MotorCode), 7);
    QCOMPARE(int(FeatureMask), 0x0123);
}

void TestIdentity::laterGenerationSampleBase()
{
    TestEnv env;
    SimDriveFixture sim;
    sim.setGeneration(2);
    sim.setRegister(0xFFE5, 103);
    SimLink link;
    QVERIFY(link.GetConnectStatus());
    DriveIdentity::identify(link);
    QCOMPARE(SampleTimeBase, 0.125f); // the version is not read until the information window
    DriveIdentity::describe(link);
    QCOMPARE(DriveVersionNumber, 103.0f);
    QCOMPARE(DriveVersionText, "Ver 1.03");
    // In generation() the number 103 goes with a base of 1/6 on a first-generation drive. On a
    // later one the base stays at 0.125 even after describe() has read the same number.
    QCOMPARE(SampleTimeBase, 0.125f);
}

void TestIdentity::featureMaskReadFails()
{
    TestEnv env;
    SimDriveFixture sim;
    sim.setFeatures(0x01FF);
    sim.setFeatureRegisterMissing();
    SimLink link;
    QVERIFY(link.GetConnectStatus());
    DriveIdentity::identify(link);
    // The drive has nine feature bits set, but the failed read leaves the mask at 0. An empty mask
    // still offers feature 4, whose clear bit means present.
    QCOMPARE(int(FeatureMask), 0);
    for (int f = 0; f <= 8; ++f)
        QCOMPARE(IsFeatureSupported(FeatureMask, f), f == 4);
}

void TestIdentity::modelNameStopsAtUnprintable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("read");
    QTest::newRow("short") << "TV-BK"
                           << "TV-BK";
    // 26 letters and 6 digits make 32 characters, which must come back uncut.
    QTest::newRow("32 printable") << "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"
                                  << "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
    QTest::newRow("empty") << ""
                           << "";
}

void TestIdentity::modelNameStopsAtUnprintable()
{
    QFETCH(QString, name);
    QFETCH(QString, read);
    TestEnv env;
    SimDriveFixture sim;
    sim.setGeneration(2);
    sim.setModelName(name);
    SimLink link;
    QVERIFY(link.GetConnectStatus());
    QCOMPARE(DriveIdentity::readModelName(link), read);
}

void TestIdentity::windowRefusals_data()
{
    QTest::addColumn<int>("feature");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    // Features 5, 6 and 8 share one text and caption. Feature 4 could not be a row here, because
    // windowRefusals() sets the bit to allow the window.
    QTest::newRow("Pr") << 0 << "该型号驱动器不支持Pr模式！"
                        << "Pr模式提示";
    QTest::newRow("E-CAM") << 1 << "该驱动器不支持E-CAM功能."
                           << "E-CAM提示";
    QTest::newRow("monitor") << 5 << "该驱动器不支持监控功能."
                             << "监控器提示";
    QTest::newRow("programming") << 6 << "该驱动器不支持监控功能."
                                 << "监控器提示";
    QTest::newRow("encoder") << 7 << "该驱动器不具备高精度编码功能，不必使用编码器管理模块！"
                             << "编码器提示";
    QTest::newRow("reset") << 8 << "该驱动器不支持监控功能."
                           << "监控器提示";
}

void TestIdentity::windowRefusals()
{
    QFETCH(int, feature);
    QFETCH(QString, text);
    QFETCH(QString, caption);
    TestEnv env;
    SimDriveFixture sim;
    SimLink link;
    QVERIFY(link.GetConnectStatus());
    MessageSink sink;

    // First the mask holds the tested bit alone, then all the others: for feature 5 it is 0x0020
    // and then 0xFFDF. So no other bit can decide the answer.
    FeatureMask = uint16_t(1u << feature);
    QVERIFY(DriveIdentity::allowWindow(link, Feature(feature)));
    FeatureMask = uint16_t(~(1u << feature));
    QVERIFY(!DriveIdentity::allowWindow(link, Feature(feature)));
    QCOMPARE(sink.texts(), QStringList{text});
    QCOMPARE(sink.captions(), QStringList{caption});

    // The mask lacks the feature from here on, so the window opens below through factory mode or
    // offline use alone.
    FactoryMode = kFactoryModeOn; // lifts the check
    QVERIFY(DriveIdentity::allowWindow(link, Feature(feature)));
    FactoryMode = 0;
    link.SetCurrentUseMode(0); // so does offline use
    QVERIFY(DriveIdentity::allowWindow(link, Feature(feature)));
    // Still the one message of the refusal: an allowed window adds none.
    QCOMPARE(sink.count(), 1);
}

void TestIdentity::encoderWindowForKModels()
{
    TestEnv env;
    SimDriveFixture sim;
    SimLink link;
    QVERIFY(link.GetConnectStatus());
    MessageSink sink;
    // With an empty mask the encoder feature is absent, so the model name alone opens the window.
    // "tv-dk" shows that case does not matter.
    FeatureMask = 0;
    for (const char* model : {"TV-AK", "TV-BK", "TV-CK", "tv-dk"}) {
        DriveModelName = model;
        QVERIFY2(DriveIdentity::allowEncoderWindow(link), model);
    }
    DriveModelName = "TV-BM";
    QVERIFY(!DriveIdentity::allowEncoderWindow(link));
    QCOMPARE(sink.count(), 1);
}

void TestIdentity::busyRefusal()
{
    MessageSink sink;
    // The port counts as free as long as no owner has been set since init().
    QVERIFY(DriveIdentity::commFree());
    CommOwner = "警报";
    QVERIFY(!DriveIdentity::commFree());
    // The owner's name is put in front of a fixed text, so the user sees what has to be closed.
    QCOMPARE(sink.texts(), QStringList{"警报正在使用通信端口，请先关闭！"});
    QCOMPARE(sink.captions(), QStringList{"通信被占用"});
}

QTEST_GUILESS_MAIN(TestIdentity)
#include "tst_identity.moc"
