/*
 * Starts the whole application on a prepared program folder and checks how the database opening
 * turns out. Each data row decides whether the database file is present and which password the
 * settings hold. The main window must appear in every case; afterwards one query either delivers a
 * value or reports a connection error.
 */
#include "MessageSink.h"
#include "TestEnv.h"

#include "paramdb/ParaDb.h"
#include "shell/CMainFrame.h"
#include "shell/TarvoApp.h"

#include <QApplication>
#include <QtTest>

namespace {
const QString kDbMissing = QStringLiteral("数据库连接失败，请检查数据库路径或名称!");
} // namespace

// Opening the database at start-up, after the main window exists; without it the program
// runs on and every query reports "Connection error:".
class TestStartupDb : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void openAtStartup_data();
    void openAtStartup();
};

void TestStartupDb::openAtStartup_data()
{
    QTest::addColumn<bool>("provided");
    QTest::addColumn<QByteArray>("password"); // the settings' Database section, empty = none
    QTest::addColumn<bool>("opens");

    QTest::newRow("delivered file, default password") << true << QByteArray() << true;
    QTest::newRow("password from the settings") << true << QByteArray("KTRVN") << true;
    QTest::newRow("wrong password in the settings") << true << QByteArray("WRONG") << false;
    QTest::newRow("missing file") << false << QByteArray() << false;
}

void TestStartupDb::openAtStartup()
{
    QFETCH(bool, provided);
    QFETCH(QByteArray, password);
    QFETCH(bool, opens);

    TestEnv env;
    QByteArray settings = "[Language]\nType=4\n";
    // Without a password the section is left out altogether, so the program has to fall back on
    // its default.
    if (!password.isEmpty())
        settings += "[Database]\nPassword=" + password + "\n";
    env.writeSettings(settings);
    if (provided)
        QVERIFY(env.provide("TarvoDB.mdb"));

    MessageSink sink;
    ParaDb& db = ParaDb::instance();
    {
        // The process id keeps the name distinct from that of another test process running at the
        // same time. The enclosing block destroys the application before the database is closed.
        TarvoApp app("VantroTest-db-" + QString::number(QCoreApplication::applicationPid()));
        QVERIFY(app.start());
        QVERIFY(app.mainFrame() && app.mainFrame()->isVisible());
        QCOMPARE(db.IsOpen(), opens);
        if (opens) {
            QCOMPARE(sink.count(), 0);
        } else {
            // The order matters: the access layer reports first, then the start-up code adds its
            // own message.
            QCOMPARE(sink.texts(), (QStringList{"Connect database fault!", kDbMissing}));
            QCOMPARE(sink.captions(), (QStringList{QString(), QString()}));
            QCOMPARE(sink.messages().at(0).icon, MsgIcon::Warning);
            // Neither message may reveal the password that was tried, be it the default or the one
            // from the settings.
            for (const Message& m : sink.messages())
                QVERIFY(!m.text.contains(password.isEmpty() ? "KTRVN" : password));
        }

        // Forgets the start-up messages, so that the count below belongs to the query alone.
        sink.clear();
        QString type;
        const bool read =
            db.readRows("Select * from DriveTable Where NUM = ?", {"1"},
                        [&](ParaRecordset& rs) { return rs.text("DriveType", type); });
        QCOMPARE(read, opens);
        if (opens) {
            QVERIFY(!type.isEmpty());
        } else {
            QCOMPARE(sink.count(), 1);
            QVERIFY(sink.last().text.startsWith("Connection error:"));
        }
    }
    db.Close();
}

// A main of its own, since the test shows real windows and needs a QApplication.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestStartupDb test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_startupdb.moc"
