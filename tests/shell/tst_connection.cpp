/*
 * Drives the connection screen inside a real main frame, from the stored choices it opens with to
 * connecting, searching and working offline. Screen builds the frame and waits for the dialog; the
 * tests then call the dialog's handlers directly and look at its controls, the link, the settings
 * and the collected messages. A simulated drive takes the place of the hardware, and a TestEnv is
 * created before each Screen so that the settings are in place when it opens. The drive globals
 * outlive a test, so init() resets them before each data row.
 */
#include "MessageSink.h"
#include "SimDriveFixture.h"
#include "TestEnv.h"

#include "drivelink/CDriveLink.h"
#include "drivelink/DriveGlobals.h"
#include "paramdb/ParaDb.h"
#include "shell/CCommDlg.h"
#include "shell/CMainFrame.h"
#include "shell/CTarvoSeriesView.h"
#include "shell/CommandIds.h"
#include "shell/EnvSettings.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

// The main frame with its connection screen open, as half a second after start.
struct Screen
{
    Screen()
    {
        // The macro returns from the constructor if the dialog does not appear in time. dlg then
        // stays null, and the Screen exists all the same.
        QTRY_VERIFY_WITH_TIMEOUT(frame.view()->openWindow(Cmd::Connect), 3000);
        dlg = qobject_cast<CCommDlg*>(frame.view()->openWindow(Cmd::Connect));
    }
    // The list starts at station 0, so the index equals the station number.
    void select(int station) const { dlg->stationList()->setCurrentIndex(station); }
    // Runs the search to its end, one tick per station.
    void search() const
    {
        dlg->onFind();
        // The connect button is disabled during a search and enabled again at its end. Stations 0
        // to 63 take 64 ticks; the limit of 70 keeps a search that never ends from hanging the
        // test.
        for (int i = 0; i < 70 && !dlg->connectButton()->isEnabled(); ++i)
            dlg->onSearchTick();
    }
    CMainFrame frame;
    CCommDlg* dlg = nullptr;
};

} // namespace

class TestConnection : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { resetDriveGlobals(); }
    void opensWithStoredChoices_data();
    void opensWithStoredChoices();
    void connectAndDisconnect();
    void driveAnsweringFFFFIsNone();
    void failedOpenStillWritesSettings();
    void search_data();
    void search();
    void searchStop();
    void offline();
};

void TestConnection::opensWithStoredChoices_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<int>("linkType");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("station");
    QTest::addColumn<bool>("serialEnabled");
    // A null array means that no settings file is written at all, so this row shows the defaults.
    QTest::newRow("no file") << QByteArray() << 0 << "COM1"
                             << "63" << true;
    // This row and the next fit a choice by the last digit alone: COM12 ends in 2 and shows COM2,
    // COM10 ends in 0 and matches no port.
    QTest::newRow("COM12 selects COM2")
        << QByteArray("[COMSetting]\nCOM=COM12\n[Drive]\nDriveNo=5\n") << 0 << "COM2"
        << "5" << true;
    QTest::newRow("COM10 selects nothing") << QByteArray("[COMSetting]\nCOM=COM10\n") << 0 << ""
                                           << "63" << true;
    QTest::newRow("trailing blanks") << QByteArray("[COMSetting]\nCOM=\"COM4  \"\n") << 0 << "COM4"
                                     << "63" << true;
    // A number without an entry in the list leaves the station blank instead of falling back to
    // 63.
    QTest::newRow("station above 127") << QByteArray("[Drive]\nDriveNo=200\n") << 0 << "COM1"
                                       << "" << true;
    // Over USB the port and baud lists are disabled but keep showing their values.
    QTest::newRow("USB") << QByteArray("[ConnectType]\nSelection=1\n") << 1 << "COM1"
                         << "63" << false;
}

void TestConnection::opensWithStoredChoices()
{
    QFETCH(QByteArray, settings);
    QFETCH(int, linkType);
    QFETCH(QString, port);
    QFETCH(QString, station);
    QFETCH(bool, serialEnabled);
    TestEnv env;
    if (!settings.isNull())
        env.writeSettings(settings);
    Screen s;
    QVERIFY(s.dlg);
    QCOMPARE(s.dlg->windowTitle(), "通信");
    // CommOwner carries the title of the open screen; the later tests expect it empty once the
    // screen has closed.
    QCOMPARE(CommOwner, "通信");
    QCOMPARE(s.dlg->linkTypeList()->currentIndex(), linkType);
    QCOMPARE(s.dlg->portList()->currentText(), port);
    QCOMPARE(s.dlg->baudList()->currentText(), "38400");
    QCOMPARE(s.dlg->stationList()->currentText(), station);
    QCOMPARE(s.dlg->portList()->isEnabled(), serialEnabled);
    QCOMPARE(s.dlg->baudList()->isEnabled(), serialEnabled);
    QCOMPARE(s.dlg->connectButton()->text(), "连 接");
    QVERIFY(s.dlg->findButton()->isEnabled());
    QCOMPARE(s.dlg->pos(), QPoint(300, 100));
}

void TestConnection::connectAndDisconnect()
{
    TestEnv env;
    QVERIFY(env.openDatabase());
    SimDriveFixture sim;
    sim.setStation(5);
    // Declared outside the block so that it also catches messages raised while the screen and the
    // frame are torn down.
    MessageSink sink;
    {
        Screen s;
        QVERIFY(s.dlg->deviceLabel()->text().contains("sim"));
        s.select(5);
        s.dlg->onConnect();
        QCOMPARE(sink.count(), 0);
        QVERIFY(s.frame.link().GetConnectStatus());
        QCOMPARE(int(StationNo), 5);
        QVERIFY(s.frame.driveMenusEnabled());
        QCOMPARE(s.dlg->connectButton()->text(), "断 开");
        QCOMPARE(s.frame.windowTitle(), "Pelmark Vantro");
        QVERIFY(DriveSoftVersion >= 200);

        // Half a second later: the information window, and the screen closes.
        QPointer<CCommDlg> dlg = s.dlg;
        // The waiting macros run the event loop, without which the timer behind this step would
        // not fire.
        QTRY_VERIFY_WITH_TIMEOUT(s.frame.view()->openWindow(Cmd::About), 3000);
        QCOMPARE(s.frame.view()->openWindow(Cmd::About)->geometry(), QRect(100, 150, 445, 325));
        QCOMPARE(CommOwner, QString());
        // The QPointer becomes null when the dialog is destroyed, so this proves that it is
        // deleted and not just hidden. s.dlg dangles from here on, which is why the second half
        // fetches a new pointer.
        QTRY_VERIFY(dlg.isNull());
        QCOMPARE(EnvSettings::read(EnvSettings::kDriveNo), "5");

        // Open again: it shows the open link and disconnects.
        s.frame.view()->onCommand(Cmd::Connect);
        auto* d = qobject_cast<CCommDlg*>(s.frame.view()->openWindow(Cmd::Connect));
        QVERIFY(d);
        QCOMPARE(d->connectButton()->text(), "断 开");
        QVERIFY(!d->findButton()->isEnabled());
        d->onConnect();
        QVERIFY(!s.frame.link().GetConnectStatus());
        QVERIFY(!s.frame.driveMenusEnabled());
        QCOMPARE(d->connectButton()->text(), "连 接");
        QVERIFY(d->findButton()->isEnabled());
    }
    // Comparing the joined texts instead of a count prints the unexpected messages when the check
    // fails.
    QCOMPARE(sink.texts().join('|'), QString());
    ParaDb::instance().Close();
}

void TestConnection::driveAnsweringFFFFIsNone()
{
    TestEnv env;
    SimDriveFixture sim;
    // The port opens and the drive answers, but the value 0xFFFF in register 0 must count as no
    // drive.
    sim.setRegister(0x0000, 0xFFFF);
    MessageSink sink;
    Screen s;
    s.select(1);
    s.dlg->onConnect();
    QCOMPARE(sink.texts(), QStringList{"连接驱动器失败，请检查通信线路或设备机号是否异常！"});
    QCOMPARE(sink.captions(), QStringList{QString()});
    QVERIFY(!s.frame.link().GetConnectStatus());
    QVERIFY(!s.frame.driveMenusEnabled());
    QVERIFY(s.dlg->findButton()->isEnabled());
}

void TestConnection::failedOpenStillWritesSettings()
{
    TestEnv env;
    // Maps COM3 to a path that does not exist in the temporary folder, so opening fails on any
    // machine whatever ports it has.
    env.writeSettings("[SerialPorts]\nCOM3=" + env.folder().toUtf8() + "/no-such-device\n");
    MessageSink sink;
    Screen s;
    // Index 2 is COM3, as the list begins with COM1.
    s.dlg->portList()->setCurrentIndex(2);
    QVERIFY(s.dlg->deviceLabel()->text().contains("no-such-device"));
    s.select(9);
    s.dlg->onConnect();
    QCOMPARE(sink.count(), 1);
    QVERIFY(sink.last().text.startsWith("连接失败,可能线路异常或端口被占用!\n"));
    // The fixed text ends with a line break, and a longer message means that the cause follows it.
    QVERIFY(sink.last().text.size() > QString("连接失败,可能线路异常或端口被占用!\n").size());
    QCOMPARE(sink.last().caption, "连 接");
    QCOMPARE(s.dlg->connectButton()->text(), "连 接");
    // The choices are stored even though the connection failed, so the next start offers them
    // again.
    QCOMPARE(EnvSettings::read(EnvSettings::kConnectSelection), "0");
    QCOMPARE(EnvSettings::read(EnvSettings::kComPort), "COM3");
    QCOMPARE(EnvSettings::read(EnvSettings::kDriveNo), "9");
}

void TestConnection::search_data()
{
    QTest::addColumn<int>("station"); // -1: no drive on the line
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("selected");
    QTest::newRow("station 17") << 17 << "找到设备:17"
                                << "17";
    QTest::newRow("station 0") << 0 << "找到设备:0"
                               << "0";
    QTest::newRow("station 63") << 63 << "找到设备:63"
                                << "63";
    QTest::newRow("none") << -1 << "没有找到相关驱动器!"
                          << "63";
}

void TestConnection::search()
{
    QFETCH(int, station);
    QFETCH(QString, status);
    QFETCH(QString, selected);
    TestEnv env;
    SimDriveFixture sim;
    // Station 100 lies outside the searched range of 0 to 63, so the simulator is there but no
    // poll reaches it.
    sim.setStation(station < 0 ? 100 : station);
    MessageSink sink;
    Screen s;
    s.search();
    QCOMPARE(s.dlg->statusLine()->text(), status);
    QCOMPARE(s.dlg->stationList()->currentText(), selected);
    QVERIFY(s.dlg->connectButton()->isEnabled());
    // Finding a drive only selects its station; connecting remains a separate step.
    QVERIFY(!s.frame.link().GetConnectStatus());
    QCOMPARE(s.dlg->findButton()->text(), "停 止"); // the next click stops
    s.dlg->onFind();
    QCOMPARE(s.dlg->findButton()->text(), "查找设备");
    QCOMPARE(sink.count(), 0);
    // The default passed here is empty, so an empty result means that the search stored no
    // station.
    QCOMPARE(EnvSettings::read("Drive", "DriveNo", "", 6), QString()); // nothing written
}

void TestConnection::searchStop()
{
    TestEnv env;
    SimDriveFixture sim;
    sim.setStation(100);
    Screen s;
    s.dlg->onFind();
    QVERIFY(!s.dlg->connectButton()->isEnabled());
    for (int i = 0; i < 3; ++i)
        s.dlg->onSearchTick();
    // The count begins at 0, so the third tick shows 2.
    QCOMPARE(s.dlg->statusLine()->text(), "完成:2 / 63");
    // The same handler starts and stops the search, depending on whether one is running.
    s.dlg->onFind();
    QVERIFY(s.dlg->connectButton()->isEnabled());
    QCOMPARE(s.dlg->findButton()->text(), "查找设备");
    QVERIFY(!s.frame.link().GetConnectStatus());
}

void TestConnection::offline()
{
    TestEnv env;
    Screen s;
    QPointer<CCommDlg> dlg = s.dlg;
    s.dlg->onOffline();
    QCOMPARE(s.frame.windowTitle(), "Pelmark Vantro(脱机使用)");
    // The drive menus become available without a link, so an enabled menu is no proof of a
    // connection; GetConnectStatus() is still false here.
    QVERIFY(s.frame.driveMenusEnabled());
    QCOMPARE(s.frame.link().GetLinkMode(), 1);
    QCOMPARE(s.frame.link().GetCurrentUseMode(), 0);
    QVERIFY(!s.frame.link().GetConnectStatus());
    QCOMPARE(CommOwner, QString());
    QTRY_VERIFY(dlg.isNull());
}

QTEST_MAIN(TestConnection)
#include "tst_connection.moc"
