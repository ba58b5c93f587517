/*
 * Tests what happens when the program starts: choosing and switching the language, allowing one
 * instance per title, and bringing up the main window. The language tests set the stored key and a
 * pretended system language, then compare LanguageId, the key left in the file and the messages
 * shown. The stale lock test needs a second process that can be killed, so this executable starts
 * itself again: main() sees an environment variable and takes the lock instead of running the
 * tests.
 */
#include "MessageSink.h"
#include "TestEnv.h"

#include "shell/AppGlobals.h"
#include "shell/CMainFrame.h"
#include "shell/EnvSettings.h"
#include "shell/Language.h"
#include "shell/SingleInstance.h"
#include "shell/TarvoApp.h"

#include <QMenuBar>
#include <QProcess>
#include <QTranslator>
#include <QtTest>

namespace {
const QString kEnglishQuestion =
    "To detect the system does not support Chinese, whether to switch to English version?";
const QString kNoResources = "Unable to load resource DLL!\n\rUse self-resource!";
// The variable's value is the title to lock. main() spells the same name as a literal, so the two
// must be changed together.
const QString kLockChildEnv = "VANTRO_TEST_LOCK_CHILD";
} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void languageAtStartup_data();
    void languageAtStartup();
    void switchToChinese_data();
    void switchToChinese();
    void switchToEnglish_data();
    void switchToEnglish();
    void switchWithUnwritableSettings();
    void secondInstanceRefused();
    void staleLockTakenOver();
    void mainWindow();
};

void TestStartup::languageAtStartup_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<int>("system");
    QTest::addColumn<bool>("qmPresent");
    QTest::addColumn<int>("answer"); // MsgResult for the English question
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("stored"); // Type key afterwards ("" = absent)
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("english");

    const int yes = int(MsgResult::Yes), no = int(MsgResult::No);
    QTest::newRow("no file, English system")
        << QByteArray() << 9 << true << yes << 9 << "" << QStringList() << true;
    QTest::newRow("key 9 on English system") << QByteArray("[Language]\nType=9\n") << 9 << true
                                             << yes << 9 << "9" << QStringList() << true;
    // Chinese stored on a system without it leads to the English question. Yes changes both
    // LanguageId and the stored key to 9; No leaves both at 4.
    QTest::newRow("key 4 on English system, Yes")
        << QByteArray("[Language]\nType=4\n") << 9 << true << yes << 9 << "9"
        << QStringList{kEnglishQuestion} << true;
    QTest::newRow("key 4 on English system, No")
        << QByteArray("[Language]\nType=4\n") << 9 << true << no << 4 << "4"
        << QStringList{kEnglishQuestion} << false;
    QTest::newRow("key 4 on Chinese system") << QByteArray("[Language]\nType=4\n") << 4 << true
                                             << yes << 4 << "4" << QStringList() << false;
    // A stored number other than 4 loads the English texts, yet LanguageId keeps that number, here
    // 7.
    QTest::newRow("key 7 loads English") << QByteArray("[Language]\nType=7\n") << 4 << true << yes
                                         << 7 << "7" << QStringList() << true;
    // Text without a number gives language 0, and the key in the file must stay as it was.
    QTest::newRow("no number gives 0, English") << QByteArray("[Language]\nType=zh\n") << 4 << true
                                                << yes << 0 << "zh" << QStringList() << true;
    // Without the translation file the language stays 9, but a message appears, no translator is
    // returned and the texts stay Chinese.
    QTest::newRow("English resources missing")
        << QByteArray("[Language]\nType=9\n") << 9 << false << yes << 9 << "9"
        << QStringList{kNoResources} << false;
}

void TestStartup::languageAtStartup()
{
    QFETCH(QByteArray, settings);
    QFETCH(int, system);
    QFETCH(bool, qmPresent);
    QFETCH(int, answer);
    QFETCH(int, language);
    QFETCH(QString, stored);
    QFETCH(QStringList, messages);
    QFETCH(bool, english);

    TestEnv env;
    if (!settings.isNull())
        env.writeSettings(settings);
    if (qmPresent)
        QVERIFY(env.provide("EnglishRS.qm"));
    // Replaces the language of the machine running the test, so each row states its own system.
    setPrimarySystemLanguageOverride(system);
    MessageSink sink;
    sink.answer(MsgResult(answer));

    // Must come before loadResources(), since it settles the language, possibly by asking the
    // user, that decides whether English texts are loaded.
    Language::resolveAtStartup();
    auto translator = Language::loadResources();

    QCOMPARE(int(LanguageId), language);
    // Reads with an empty default instead of through kLanguageType, whose default of "9" would
    // hide a missing key.
    QCOMPARE(EnvSettings::read("Language", "Type", "", 6), stored);
    QCOMPARE(sink.texts(), messages);
    QCOMPARE(bool(translator), english);
    QCOMPARE(QCoreApplication::translate("CMainFrame", "语 言") == "Language", english);
}

void TestStartup::switchToChinese_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("system");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("captions");

    QTest::newRow("already Chinese")
        << 4 << 4 << int(MsgResult::Yes) << "" << QStringList{"当前即是，无需切换!"}
        << QStringList{"切换语言"};
    QTest::newRow("Chinese system")
        << 9 << 4 << int(MsgResult::Yes) << "4"
        << QStringList{"已保存选择语言,请重新登陆软件,切换语言!"} << QStringList{"切换语言"};
    // Yes leads to a second message, the warning about unreadable text, and stores 4. No in the
    // next row ends after the question and stores nothing.
    QTest::newRow("other system, Yes")
        << 9 << 9 << int(MsgResult::Yes) << "4"
        << QStringList{"This operating system don't support Simplified Chinese,continue ?",
                       "Forced switch to nonsupport language, the user interface display messy "
                       "code!!!"}
        << QStringList{"Language", "Switch Language"};
    QTest::newRow("other system, No")
        << 9 << 9 << int(MsgResult::No) << ""
        << QStringList{"This operating system don't support Simplified Chinese,continue ?"}
        << QStringList{"Language"};
}

void TestStartup::switchToChinese()
{
    QFETCH(int, current);
    QFETCH(int, system);
    QFETCH(int, answer);
    QFETCH(QString, stored);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, captions);

    TestEnv env;
    LanguageId = uint16_t(current);
    setPrimarySystemLanguageOverride(system);
    MessageSink sink;
    sink.answer(MsgResult(answer));
    Language::switchToChinese();
    QCOMPARE(sink.texts(), texts);
    QCOMPARE(sink.captions(), captions);
    QCOMPARE(EnvSettings::read("Language", "Type", "", 6), stored);
    QCOMPARE(int(LanguageId), current); // takes effect at the next start
    // Only the forced switch produces two messages, and the second must carry the warning icon.
    if (texts.size() == 2)
        QCOMPARE(sink.messages().last().icon, MsgIcon::Warning);
}

void TestStartup::switchToEnglish_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("text");
    QTest::newRow("already English") << 9 << "当前即是，无需切换!";
    QTest::newRow("from Chinese") << 4 << "已保存选择语言,请重新登陆软件,切换语言!";
    QTest::newRow("from other") << 7 << "已保存选择语言,请重新登陆软件,切换语言!";
}

void TestStartup::switchToEnglish()
{
    QFETCH(int, current);
    QFETCH(QString, text);
    TestEnv env;
    LanguageId = uint16_t(current);
    MessageSink sink;
    Language::switchToEnglish();
    QCOMPARE(sink.texts(), QStringList{text});
    QCOMPARE(sink.captions(), QStringList{"切换语言"});
    // No settings are written beforehand, so the 9 comes from the switch itself. It is expected
    // even when English is already current, whereas switchToChinese() leaves the key absent in
    // that case.
    QCOMPARE(EnvSettings::read("Language", "Type", "", 6), "9");
}

void TestStartup::switchWithUnwritableSettings()
{
    TestEnv env;
    QFile blocker(env.folder() + "/Parameters"); // a file where the folder should be
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    MessageSink sink;
    // The current language is set to the opposite one before each switch, so that neither call
    // ends early with the notice that no switch is needed.
    LanguageId = kLanguageChinese;
    Language::switchToEnglish();
    LanguageId = kLanguageEnglish;
    Language::switchToChinese();
    // One message per switch: the write error takes the place of the notice that the choice was
    // saved.
    QCOMPARE(sink.count(), 2);
    for (const Message& m : sink.messages()) {
        QVERIFY(m.text.startsWith("无法写入设置文件:"));
        QCOMPARE(m.icon, MsgIcon::Warning);
    }
}

void TestStartup::secondInstanceRefused()
{
    TestEnv env;
    // The process id keeps test runs at the same time from meeting on one lock.
    const QString title = "VantroTest-" + QString::number(QCoreApplication::applicationPid());
    SingleInstance first(title);
    QVERIFY(first.acquire());

    MessageSink sink;
    TarvoApp second(title);
    QVERIFY(!second.start());
    QCOMPARE(sink.texts(), QStringList{"Program started!"});
    QCOMPARE(sink.captions(), QStringList{QString()});
    QVERIFY(!second.mainFrame());
    QVERIFY(QFile::exists(SingleInstance::lockPath(title))); // the first keeps its lock
}

void TestStartup::staleLockTakenOver()
{
    const QString title = "VantroTest-stale-" + QString::number(QCoreApplication::applicationPid());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child inherits the normal environment plus this variable, which makes the same
    // executable run lockChild().
    environment.insert(kLockChildEnv, title);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    // The child prints only after it holds the lock. Without this wait, whileAlive below could get
    // the lock first.
    QVERIFY(child.waitForReadyRead(10000));
    QCOMPARE(child.readAll().trimmed(), QByteArray("locked"));

    SingleInstance whileAlive(title);
    QVERIFY(!whileAlive.acquire());

    child.kill(); // a crash: the lock file stays behind
    // The process must really have ended before the next attempt, because a lock whose holder is
    // alive is refused, as shown above.
    QVERIFY(child.waitForFinished(10000));
    QVERIFY(QFile::exists(SingleInstance::lockPath(title)));
    SingleInstance next(title);
    QVERIFY(next.acquire());
}

void TestStartup::mainWindow()
{
    TestEnv env;
    // Chinese is stored because no EnglishRS.qm is provided here; loading English would add the
    // message about missing resources, and the sink must stay empty.
    env.writeSettings("[Language]\nType=4\n");
    QVERIFY(env.provide("TarvoDB.mdb"));
    MessageSink sink;
    TarvoApp app("VantroTest-main-" + QString::number(QCoreApplication::applicationPid()));
    QVERIFY(app.start());
    CMainFrame* frame = app.mainFrame();
    QVERIFY(frame);
    QCOMPARE(frame->windowTitle(), "Pelmark Vantro");
    QVERIFY(frame->isMaximized());
    // The frame is maximized, so only normalGeometry() tells the size and position it returns to
    // when restored.
    QCOMPARE(frame->normalGeometry(), QRect(100, 30, 1100, 650));
    const QList<QAction*> menus = frame->menuBar()->actions();
    const auto language =
        std::find_if(menus.begin(), menus.end(), [](QAction* a) { return a->text() == "语 言"; });
    QVERIFY(language != menus.end());
    QStringList commands;
    for (QAction* a : (*language)->menu()->actions())
        commands << a->text();
    QCOMPARE(commands, (QStringList{"简体中文", "English"}));
    QCOMPARE(sink.texts(), QStringList());
}

// Run as a child: take the lock, report, and wait to be killed.
static int lockChild()
{
    // The lock lives in this local, so the process holds it for as long as the function sleeps.
    SingleInstance lock(qEnvironmentVariable(kLockChildEnv.toLatin1()));
    if (!lock.acquire())
        return 1;
    std::fputs("locked\n", stdout);
    // Output to a pipe is buffered, so without the flush the parent would wait in vain for the
    // line.
    std::fflush(stdout);
    // The parent kills the process long before this ends; the limit makes a child left without a
    // parent end by itself.
    QThread::sleep(60);
    return 0;
}

int main(int argc, char* argv[])
{
    // Checked before any QApplication is created, so the child needs no display and never enters
    // the test run. This branch is why the file has its own main() instead of QTEST_MAIN.
    if (qEnvironmentVariableIsSet("VANTRO_TEST_LOCK_CHILD")) {
        QCoreApplication app(argc, argv);
        return lockChild();
    }
    QApplication app(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_startup.moc"
