/*
 * Drives the main window through its commands and checks the windows, messages, menu states and
 * link state that follow. Most tests build a TestEnv, a simulated drive if needed, and then a
 * frame, and send command ids to the view's onCommand(), while a MessageSink records message texts
 * and captions and supplies answers. Dummy windows are registered once for the function commands,
 * and g_opened counts how often one is created. Order matters: Connected opens the link and
 * identifies the drive in its constructor, so the simulated drive has to exist and be configured
 * before it.
 */
#include "MessageSink.h"
#include "SimDriveFixture.h"
#include "TestEnv.h"

#include "drivelink/CDriveLink.h"
#include "drivelink/DriveGlobals.h"
#include "drivelink/DriveIdentity.h"
#include "paramdb/ParaDb.h"
#include "shell/AppGlobals.h"
#include "shell/CCommDlg.h"
#include "shell/CEnvSettingDlg.h"
#include "shell/CMainFrame.h"
#include "shell/CPlatformInfoDlg.h"
#include "shell/CTarvoSeriesView.h"
#include "shell/Clock.h"
#include "shell/CommandIds.h"
#include "shell/EnvSettings.h"
#include "ui/External.h"

#include <QLineEdit>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

namespace {

// A stand-in for the windows later features bring.
class DummyWindow : public FunctionWindow
{
public:
    using FunctionWindow::FunctionWindow;
};

// Raised by the factories in registerDummies() and cleared by init(), so tests can tell a newly
// created window from a reused one.
int g_opened = 0;

// Connect and About are not in this list, so opening those windows leaves g_opened alone.
// busyCommands() relies on that when it opens the connection screen first and still expects a
// count of 0 or 1.
void registerDummies()
{
    for (int command :
         {Cmd::Parameters, Cmd::Waveform, Cmd::TrialRun, Cmd::Alarm, Cmd::Encoder, Cmd::PrMode,
          Cmd::ECam, Cmd::Monitor, Cmd::CommandProgramming, Cmd::SoftwareReset})
        CTarvoSeriesView::registerWindow(command, [](QWidget* parent) {
            ++g_opened;
            return new DummyWindow(parent);
        });
}

// A main frame connected to the simulated drive (or offline).
struct Connected
{
    // Online, the port is configured before it is opened, and the drive is identified only once
    // the link is open and in use mode 1. Offline, nothing is opened. The drive menus are enabled
    // in both cases, so a test can send drive commands without a drive.
    explicit Connected(bool online = true)
    {
        frame.link().SetLinkMode(1);
        if (online) {
            frame.link().ConfigCom("COM1", "38400", "8", "NONE", "2");
            frame.link().Open();
            frame.link().SetCurrentUseMode(1);
            DriveIdentity::identify(frame.link());
        } else {
            frame.link().SetCurrentUseMode(0);
        }
        frame.EnableDriveMenus();
    }
    CMainFrame frame;
};

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { registerDummies(); }
    // Qt Test runs this before every data row, not just once per test function, so the expected
    // counts hold for each row by itself.
    void init()
    {
        resetDriveGlobals();
        g_opened = 0;
    }
    void menusAndToolbar();
    void driveCommandsFollowTheFlag();
    void featureRefusals_data();
    void featureRefusals();
    void busyCommands_data();
    void busyCommands();
    void parameterWindowOnce();
    void functionWindowDeletedAfterClose();
    void saveUserArea_data();
    void saveUserArea();
    void informationWindow_data();
    void informationWindow();
    void informationWindowClosedLink();
    void environmentSettings_data();
    void environmentSettings();
    void debugToolsCloseTheLink();
    void helpByLanguage_data();
    void helpByLanguage();
    void exitAsks();
    void connectionScreenOpensByItself();
};

void TestMainWindow::menusAndToolbar()
{
    TestEnv env;
    CMainFrame frame;
    QStringList menus;
    for (QAction* a : frame.menuBar()->actions())
        menus << a->text();
    QCOMPARE(menus, (QStringList{"通 信", "显 示", "功能", "工 具", "语 言", "帮 助"}));

    const QList<QAction*> buttons = frame.toolBar()->actions();
    QCOMPARE(buttons.size(), 9);
    // The command ids and tips run in parallel by index and give the expected order of the buttons
    // from left to right.
    const QList<int> order{Cmd::Connect,  Cmd::Parameters, Cmd::Waveform,
                           Cmd::TrialRun, Cmd::PrMode,     Cmd::CommandProgramming,
                           Cmd::ECam,     Cmd::Alarm,      Cmd::SaveUserArea};
    const QStringList tips{"连接驱动器", "参数存储管理", "波形曲线",
                           "运行测试",   "Pr模式",       "指令编程",
                           "电子凸轮",   "警 报",        "保存驱动器当前[用户参数区]参数"};
    for (int i = 0; i < 9; ++i) {
        // This compares pointers: the toolbar must show the very QAction that action() returns, so
        // enabling or disabling it there also affects the button.
        QCOMPARE(buttons[i], frame.action(order[i]));
        QCOMPARE(buttons[i]->toolTip(), tips[i]);
        QVERIFY(!buttons[i]->icon().pixmap(35, 35).isNull());
    }
    QCOMPARE(frame.toolBar()->iconSize(), QSize(35, 35));
    QCOMPARE(frame.action(Cmd::Connect)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
}

void TestMainWindow::driveCommandsFollowTheFlag()
{
    TestEnv env;
    CMainFrame frame;
    // These commands must be disabled in a new frame and switch with EnableDriveMenus(). The
    // second list is checked while the drive menus are still off, which shows that those commands
    // need no drive.
    const QList<int> drive{
        Cmd::Parameters,    Cmd::Waveform,    Cmd::TrialRun, Cmd::Alarm,   Cmd::EnvSettings,
        Cmd::Encoder,       Cmd::PrMode,      Cmd::ECam,     Cmd::Monitor, Cmd::CommandProgramming,
        Cmd::SoftwareReset, Cmd::SaveUserArea};
    const QList<int> always{Cmd::Connect,         Cmd::Exit,       Cmd::SerialTool,
                            Cmd::UsbTool,         Cmd::Calculator, Cmd::LanguageChinese,
                            Cmd::LanguageEnglish, Cmd::About};
    for (int c : drive)
        QVERIFY(!frame.action(c)->isEnabled());
    for (int c : always)
        QVERIFY(frame.action(c)->isEnabled());
    frame.EnableDriveMenus();
    for (int c : drive)
        QVERIFY(frame.action(c)->isEnabled());
    frame.DisableDriveMenus();
    QVERIFY(!frame.action(Cmd::Parameters)->isEnabled());
}

void TestMainWindow::featureRefusals_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("feature");
    QTest::addColumn<QString>("caption");
    // The feature column is a bit position in the drive's feature word; featureRefusals() clears
    // that bit.
    QTest::newRow("Pr") << int(Cmd::PrMode) << 0 << "Pr模式提示";
    QTest::newRow("E-CAM") << int(Cmd::ECam) << 1 << "E-CAM提示";
    QTest::newRow("monitor") << int(Cmd::Monitor) << 5 << "监控器提示";
    QTest::newRow("programming") << int(Cmd::CommandProgramming) << 6 << "监控器提示";
    QTest::newRow("reset") << int(Cmd::SoftwareReset) << 8 << "监控器提示";
}

void TestMainWindow::featureRefusals()
{
    QFETCH(int, command);
    QFETCH(int, feature);
    QFETCH(QString, caption);
    TestEnv env;
    SimDriveFixture sim;
    // Clears just the tested bit and leaves the other 15 set, so a refusal can't come from another
    // feature. For feature 5, ~(1u << 5) cut to 16 bits is 0xFFDF.
    sim.setFeatures(uint16_t(~(1u << feature)));
    MessageSink sink;
    {
        Connected c;
        c.frame.view()->onCommand(command);
        QCOMPARE(g_opened, 0);
        QCOMPARE(sink.captions(), QStringList{caption});
        // Factory mode must open the window although the feature bit is still clear. It is set
        // back to 0 afterwards, so that the offline case below doesn't succeed because of it.
        FactoryMode = kFactoryModeOn;
        c.frame.view()->onCommand(command);
        QCOMPARE(g_opened, 1);
        FactoryMode = 0;
    }
    {
        // The connected frame is gone by now, but g_opened carries on from the first block, so one
        // more window makes 2. Without a drive the missing feature must not lead to a refusal.
        Connected offline(false);
        offline.frame.view()->onCommand(command);
        QCOMPARE(g_opened, 2);
    }
    // Still the one refusal from the start: neither factory mode nor offline use may add a
    // message.
    QCOMPARE(sink.count(), 1);
}

void TestMainWindow::busyCommands_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("checked");
    // Rows with true must be refused while another window holds the port, and that includes the
    // connect command itself. Rows with false must open their window all the same.
    QTest::newRow("connect") << int(Cmd::Connect) << true;
    QTest::newRow("waveform") << int(Cmd::Waveform) << true;
    QTest::newRow("trial run") << int(Cmd::TrialRun) << true;
    QTest::newRow("alarm") << int(Cmd::Alarm) << true;
    QTest::newRow("encoder") << int(Cmd::Encoder) << true;
    QTest::newRow("cam") << int(Cmd::ECam) << true;
    QTest::newRow("monitor") << int(Cmd::Monitor) << true;
    QTest::newRow("programming") << int(Cmd::CommandProgramming) << true;
    QTest::newRow("parameters") << int(Cmd::Parameters) << false;
    QTest::newRow("Pr mode") << int(Cmd::PrMode) << false;
    QTest::newRow("reset") << int(Cmd::SoftwareReset) << false;
}

void TestMainWindow::busyCommands()
{
    QFETCH(int, command);
    QFETCH(bool, checked);
    TestEnv env;
    SimDriveFixture sim;
    Connected c;
    // The connection screen holds the link while it is open.
    c.frame.view()->onCommand(Cmd::Connect);
    // The refusal text expected below begins with this owner name.
    QCOMPARE(CommOwner, "通信");
    // Created only after the connection screen is open, so it records nothing but the messages of
    // the command under test.
    MessageSink sink;
    c.frame.view()->onCommand(command);
    if (checked) {
        QCOMPARE(sink.texts(), QStringList{"通信正在使用通信端口，请先关闭！"});
        QCOMPARE(sink.captions(), QStringList{"通信被占用"});
        QCOMPARE(g_opened, 0);
    } else {
        QCOMPARE(sink.count(), 0);
        QCOMPARE(g_opened, 1);
    }
}

void TestMainWindow::parameterWindowOnce()
{
    TestEnv env;
    SimDriveFixture sim;
    Connected c;
    c.frame.view()->onCommand(Cmd::Parameters);
    FunctionWindow* first = c.frame.view()->openWindow(Cmd::Parameters);
    QVERIFY(first);
    // Hiding keeps the window alive, unlike closing. The second command must find this object and
    // show it again instead of calling the factory, so g_opened stays at 1.
    first->hide();
    c.frame.view()->onCommand(Cmd::Parameters);
    QCOMPARE(g_opened, 1);
    QCOMPARE(c.frame.view()->openWindow(Cmd::Parameters), first);
    QVERIFY(first->isVisible());
}

void TestMainWindow::functionWindowDeletedAfterClose()
{
    TestEnv env;
    CMainFrame frame;
    frame.view()->onCommand(Cmd::About);
    // A QPointer turns null when its object is destroyed, so the deletion can be observed without
    // touching a dangling pointer.
    QPointer<FunctionWindow> info = frame.view()->openWindow(Cmd::About);
    QVERIFY(info);
    info->close();
    QVERIFY(info); // still there right after closing
    // The deletion comes later, so this macro keeps processing events until the pointer is null or
    // 2 seconds have passed.
    QTRY_VERIFY_WITH_TIMEOUT(info.isNull(), 2000);
}

void TestMainWindow::saveUserArea_data()
{
    QTest::addColumn<int>("delay");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("minMs");
    QTest::addColumn<int>("maxMs");
    // With the drive done after 2500 ms, the command has to end between 2600 and 3000 ms. A delay
    // of -1 stands for a drive that never reports completion; the command then has to give up with
    // the failure text after 14 to 15 seconds.
    QTest::newRow("done") << 2500 << "保存驱动器当前设置成功!"
                          << "保存成功" << 2600 << 3000;
    QTest::newRow("never done") << -1 << "保存驱动器当前设置失败!IsOK=0"
                                << "保存失败" << 14000 << 15000;
}

void TestMainWindow::saveUserArea()
{
    QFETCH(int, delay);
    QFETCH(QString, text);
    QFETCH(QString, caption);
    QFETCH(int, minMs);
    QFETCH(int, maxMs);
    TestEnv env;
    SimDriveFixture sim;
    sim.setCommandDelayMs(delay);
    Connected c;
    MessageSink sink;
    // onCommand() is expected to return only when saving has succeeded or failed, so the
    // difference between the two readings covers the whole wait.
    const int64_t start = tickMs();
    c.frame.view()->onCommand(Cmd::SaveUserArea);
    const int64_t elapsed = tickMs() - start;
    QCOMPARE(sink.texts(), QStringList{text});
    QCOMPARE(sink.captions(), QStringList{caption});
    QVERIFY2(elapsed >= minMs && elapsed <= maxMs, qPrintable(QString::number(elapsed)));
}

void TestMainWindow::informationWindow_data()
{
    QTest::addColumn<int>("generation");
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("infoWord");
    QTest::addColumn<QString>("remark");
    QTest::addColumn<QString>("phase");
    // The model name has exactly 32 characters, two for each of the 16 registers, so there is no
    // terminator among them to end the reading.
    QTest::newRow("later generation, 32 characters")
        << 2 << "TV-BK-0750-ABCDEFGHIJKLMNOPQRSTU" << 0 << "No"
        << "0 相序";
    // The empty model and remark are not compared. For generation 1, informationWindow() only
    // requires that both fields show something, since the texts come from the database.
    QTest::newRow("first generation, phase 146") << 1 << "" << 0x0410 << ""
                                                 << "146 相序";
}

void TestMainWindow::informationWindow()
{
    QFETCH(int, generation);
    QFETCH(QString, model);
    QFETCH(int, infoWord);
    QFETCH(QString, remark);
    QFETCH(QString, phase);
    TestEnv env;
    QVERIFY(env.openDatabase());
    SimDriveFixture sim;
    sim.setGeneration(generation);
    sim.setModelName(model); // all 16 registers printable: reading ends after 0xFFFF
    // The registers are set before Connected is built, because its constructor already identifies
    // the drive. The version registers hold hundredths: 102 here is expected as "Ver 1.02" for
    // generation 1, and 221 in 0xFFE5 as "Ver 2.21" for generation 2.
    sim.setRegister(0x0180, 102);
    sim.setRegister(0x0183, uint16_t(infoWord));
    sim.setRegister(0x0184, 3);
    sim.setRegister(0xFFE5, 221);
    Connected c;
    MessageSink sink;
    CPlatformInfoDlg info(&c.frame, c.frame.link());
    QCOMPARE(info.field("电脑软件："), "Ver 2.20");
    QCOMPARE(info.field("编码器相序："), phase);
    QVERIFY(!info.field("电机型号：").isEmpty());
    QVERIFY(!info.field("额定电流：").isEmpty());
    if (generation == 2) {
        QCOMPARE(info.field("驱动器型号："), model);
        QCOMPARE(info.field("驱动器型号：").size(), 32);
        QCOMPARE(info.field("驱动器软件："), "Ver 2.21");
        QCOMPARE(info.field("驱动器备注："), remark);
    } else {
        QCOMPARE(info.field("驱动器软件："), "Ver 1.02");
        QVERIFY(!info.field("驱动器型号：").isEmpty()); // from the drive table, number 0x10
        QVERIFY(!info.field("驱动器备注：").isEmpty());
    }
    QCOMPARE(sink.count(), 0);
    // The database object is shared and outlives this test's locals, so it is closed here before
    // the next row opens it again.
    ParaDb::instance().Close();
}

void TestMainWindow::informationWindowClosedLink()
{
    TestEnv env;
    CMainFrame frame;
    // The link was never opened, so every drive and motor field must show the placeholder, while
    // the version of the PC software is known without a drive.
    CPlatformInfoDlg info(&frame, frame.link());
    QCOMPARE(info.field("电脑软件："), "Ver 2.20");
    for (const char* f :
         {"驱动器型号：", "驱动器软件：", "驱动器备注：", "电机型号：", "额定电流：", "额定转矩：",
          "额定转速：", "额定功率：", "电机备注：", "编码器相序："})
        QCOMPARE(info.field(f), "(空)");
}

void TestMainWindow::environmentSettings_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("shown");
    QTest::newRow("no file") << QByteArray() << "50";
    QTest::newRow("set") << QByteArray("[ReceiveTimeout]\nTimeout=120\n") << "120";
    // A value that is present but has no leading digits gives 0, not the default of 50 that a
    // missing file gives.
    QTest::newRow("no number") << QByteArray("[ReceiveTimeout]\nTimeout=fast\n") << "0";
}

void TestMainWindow::environmentSettings()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, shown);
    TestEnv env;
    if (!settings.isNull())
        env.writeSettings(settings);
    CEnvSettingDlg dlg(nullptr);
    QCOMPARE(dlg.windowTitle(), "环境设置");
    QCOMPARE(dlg.timeoutField()->text(), shown);
    // findChildren() searches the whole tree, so nested widgets are covered too: the dialog only
    // displays the value and offers nothing to edit or press.
    for (QWidget* w : dlg.findChildren<QWidget*>())
        QVERIFY(!w->isEnabled());
}

void TestMainWindow::debugToolsCloseTheLink()
{
    TestEnv env;
    SimDriveFixture sim;
    Connected c;
    QStringList started;
    // Records the program path instead of starting a process. The lambda refers to the local list,
    // so the launcher is reset below before that list goes out of scope.
    External::setLauncher([&](const QString& program, const QStringList&) { started << program; });
    QVERIFY(c.frame.link().GetConnectStatus());
    c.frame.view()->onCommand(Cmd::SerialTool);
    // Starting the tool must close the link, and the drive commands must go off with it. The
    // second tool is then started with the link already closed.
    QVERIFY(!c.frame.link().GetConnectStatus());
    QVERIFY(!c.frame.action(Cmd::Parameters)->isEnabled());
    QVERIFY(!c.frame.action(Cmd::SaveUserArea)->isEnabled());
    c.frame.view()->onCommand(Cmd::UsbTool);
    External::setLauncher({});
    QCOMPARE(started,
             (QStringList{env.folder() + "/Tools/HexmoorTool", env.folder() + "/USBTool"}));
}

void TestMainWindow::helpByLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("file");
    QTest::newRow("Chinese") << 4 << "/HelpFile/help.chm";
    QTest::newRow("English") << 9 << "/HelpFile/helpEN.chm";
    // Only language 4 gets the Chinese help; any other tested number falls back to the English
    // file.
    QTest::newRow("other") << 7 << "/HelpFile/helpEN.chm";
}

void TestMainWindow::helpByLanguage()
{
    QFETCH(int, language);
    QFETCH(QString, file);
    TestEnv env;
    CMainFrame frame;
    // Set after the frame is built, which shows that the help file is chosen when the command runs
    // and not when the menus are created.
    LanguageId = uint16_t(language);
    QStringList opened;
    External::setUrlOpener([&](const QString& path) { opened << path; });
    frame.action(Cmd::Help)->trigger();
    External::setUrlOpener({});
    QCOMPARE(opened, QStringList{env.folder() + file});
}

void TestMainWindow::exitAsks()
{
    TestEnv env;
    CMainFrame frame;
    frame.show();
    MessageSink sink;
    // The answer has to be in place before close(), because the question is asked during that
    // call. It is given anew before each of the three attempts.
    sink.answer(MsgResult::No);
    frame.close();
    QVERIFY(frame.isVisible());
    sink.answer(MsgResult::No);
    frame.view()->onCommand(Cmd::Exit);
    QVERIFY(frame.isVisible());
    sink.answer(MsgResult::Yes);
    frame.view()->onCommand(Cmd::Exit);
    QVERIFY(!frame.isVisible());
    // Closing the window and the Exit command ask the same question, exactly once per attempt, so
    // a confirmed Exit must not ask again while the window closes.
    QCOMPARE(sink.texts(), QStringList(3, "确定退出软件吗?"));
    QCOMPARE(sink.captions(), QStringList(3, "退出"));
}

void TestMainWindow::connectionScreenOpensByItself()
{
    TestEnv env;
    CMainFrame frame;
    // Nothing is open right after construction. The screen appears by itself once events are
    // processed, which the next line does for up to 3 seconds.
    QVERIFY(!frame.view()->openWindow(Cmd::Connect));
    QTRY_VERIFY_WITH_TIMEOUT(frame.view()->openWindow(Cmd::Connect), 3000);
    QCOMPARE(frame.view()->openWindow(Cmd::Connect)->windowTitle(), "通信");
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
