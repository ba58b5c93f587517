/*
 * Exercises ParaDb and its ParaRecordset against copies of the built database, so statements that
 * delete rows or drop tables never reach the original. Most tests call connectCopy() first, then
 * use Execute() for statements and readRows() or OpenRecordset() for queries, while a MessageSink
 * collects what would be shown to the user. Since the ParaDb instance and its result set are
 * shared by the whole process, cleanup() closes the connection after each data row.
 */
#include "MessageSink.h"
#include "TestEnv.h"

#include "paramdb/ParaDb.h"
#include "shell/EnvSettings.h"

#include <QFile>
#include <QtTest>

namespace {
const QString kKey = QString::fromLatin1(EnvSettings::kDatabasePassword.defaultValue);
const QString kConnectFault = QStringLiteral("Connect database fault!");
} // namespace

// The access layer over the delivered file: connecting, the shared result set, reading
// cells by name, and statements with bound values.
class TestParaDb : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void connect_data();
    void connect();
    void fileHasNoPlainHeader();
    void closedConnectionFailsCleanly();
    void failedFetchStopsTheRead_data();
    void failedFetchStopsTheRead();
    void statementWithoutRowsLeavesSetClosed();
    void secondOpenClosesTheFirst();
    void boundTextRoundTrip_data();
    void boundTextRoundTrip();

private:
    // A copy of the built file in a fresh program folder, connected with the right key.
    QString connectCopy(const TestEnv& env);
};

void TestParaDb::cleanup()
{
    // A failed check returns from the test function at once, so closing belongs here, where Qt
    // Test runs it in either case.
    ParaDb::instance().Close();
}

// Returns the path of the copy, or an empty string if copying or connecting failed. Callers have
// to check it before they use the database.
QString TestParaDb::connectCopy(const TestEnv& env)
{
    if (!env.provide("TarvoDB.mdb"))
        return {};
    const QString path = env.folder() + "/TarvoDB.mdb";
    return ParaDb::instance().Connect(path, kKey) ? path : QString();
}

void TestParaDb::connect_data()
{
    QTest::addColumn<QString>("file"); // "built", "missing" or "garbage"
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("connectedBefore");
    QTest::addColumn<bool>("opens");

    QTest::newRow("right key") << "built" << kKey << false << true;
    QTest::newRow("right key replaces an open connection") << "built" << kKey << true << true;
    QTest::newRow("wrong key") << "built"
                               << "KTRVM" << false << false;
    QTest::newRow("empty key") << "built"
                               << "" << false << false;
    // The key differs from the right one in letter case alone, and the connection that was open
    // before must not survive the failed attempt.
    QTest::newRow("wrong key closes an open connection") << "built"
                                                         << "ktrvn" << true << false;
    QTest::newRow("missing file") << "missing" << kKey << false << false;
    QTest::newRow("not a database") << "garbage" << kKey << false << false;
}

void TestParaDb::connect()
{
    QFETCH(QString, file);
    QFETCH(QString, key);
    QFETCH(bool, connectedBefore);
    QFETCH(bool, opens);

    TestEnv env;
    ParaDb& db = ParaDb::instance();
    if (connectedBefore)
        QVERIFY(!connectCopy(env).isEmpty());
    // The file under test lies in its own folder, so it cannot clash with the copy that
    // connectedBefore has already opened one level up.
    const QString path = env.folder() + "/other/TarvoDB.mdb";
    QVERIFY(QDir().mkpath(env.folder() + "/other"));
    if (file == "built")
        QVERIFY(QFile::copy(VANTRO_PROGRAM_DIR "/TarvoDB.mdb", path));
    if (file == "garbage") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }

    // Created after the preparation, so the counts below cover just the Connect() under test.
    MessageSink sink;
    QCOMPARE(db.Connect(path, key), opens);
    QCOMPARE(db.IsOpen(), opens);
    if (opens) {
        QCOMPARE(sink.count(), 0);
        long tables = 0;
        // Reading the table list shows that the key really decrypts the file, which IsOpen() alone
        // would not prove.
        QVERIFY(db.readRows("SELECT count(*) AS n FROM sqlite_master WHERE type = ?", {"table"},
                            [&](ParaRecordset& rs) { return rs.number("n", tables); }));
        // This number has to follow the schema when a table is added or removed.
        QCOMPARE(tables, 13L);
    } else {
        // Exactly one warning for a failed connection, whatever the cause: wrong key, missing file
        // and garbage look the same to the user.
        QCOMPARE(sink.count(), 1);
        QCOMPARE(sink.last().text, kConnectFault);
        QCOMPARE(sink.last().caption, QString());
        QCOMPARE(sink.last().icon, MsgIcon::Warning);
        QVERIFY(!db.errorDescription().contains(kKey)); // the key is never shown
    }
    QCOMPARE(QFile::exists(path), file != "missing"); // a missing file is not created
}

void TestParaDb::fileHasNoPlainHeader()
{
    // An unencrypted SQLite file starts with this; seeing it means plain SQLite was linked.
    QFile f(VANTRO_PROGRAM_DIR "/TarvoDB.mdb");
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray head = f.read(16);
    QCOMPARE(head.size(), 16);
    // The length is given because the 16 bytes include the closing NUL, which the constructor
    // without a length would drop.
    QVERIFY(head != QByteArray("SQLite format 3\0", 16));
    // readAll() continues after the 16 bytes already read. SQLite stores the text of its table
    // definitions in the file, so in an unencrypted one this phrase would be found.
    QVERIFY(!f.readAll().contains("CREATE TABLE"));
}

void TestParaDb::closedConnectionFailsCleanly()
{
    ParaDb& db = ParaDb::instance();
    db.Close();
    MessageSink sink;

    // OpenRecordset() hands back a reference even when it fails, so callers must ask isOpen(). A
    // closed set reports atEnd(), which ends a loop over its rows before the first pass.
    ParaRecordset& rs = db.OpenRecordset("SELECT * FROM ParametersTable");
    QVERIFY(!rs.isOpen());
    QVERIFY(!db.IsRecordsetOpen());
    QVERIFY(rs.atEnd());
    QString text;
    long number = 0;
    QVERIFY(!rs.text("Name", text));
    QVERIFY(!rs.number("Address", number));
    rs.moveNext();
    // Execute() signals failure by 0 and leaves the reason in errorDescription().
    QCOMPARE(db.Execute("DELETE FROM SelfDefineSettingTable WHERE Pos = ?", {8}), 0);
    QVERIFY(!db.errorDescription().isEmpty());
    QCOMPARE(sink.count(), 0); // the layer reports nothing by itself

    int rows = 0;
    // Unlike the calls above, readRows() does report to the user: one message, with the reason
    // after the prefix, and the callback is not run.
    QVERIFY(!db.readRows("SELECT * FROM DriveTable WHERE NUM = ?", {"1"}, [&](ParaRecordset&) {
        ++rows;
        return true;
    }));
    QCOMPARE(rows, 0);
    QCOMPARE(sink.count(), 1);
    QVERIFY(sink.last().text.startsWith("Connection error:"));
    QVERIFY(sink.last().text.size() > QString("Connection error:").size());
    QCOMPARE(sink.last().caption, QString());
}

void TestParaDb::failedFetchStopsTheRead_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("asNumber");
    // The values collected before the read stopped.
    QTest::addColumn<QStringList>("taken");
    // A part of the expected message; empty means that the read succeeds.
    QTest::addColumn<QString>("describes");

    const QString all = "SELECT * FROM Probe ORDER BY k";
    // Row 2 has an empty text and is taken as "", row 3 has NULL and stops the read. The result is
    // therefore "a" and "", and rows 4 and 5 are not reached.
    QTest::newRow("empty cell read as text")
        << all << "s" << false << QStringList{"a", ""} << "empty cell";
    QTest::newRow("empty cell read as number")
        << all << "n" << true << QStringList{"1", "2"} << "empty cell";
    // The condition drops row 3, whose n is NULL, so the read gets as far as row 4. SQLite keeps
    // "x" as text even in an INTEGER column, and number() must refuse it rather than deliver 0.
    QTest::newRow("text read as number") << "SELECT * FROM Probe WHERE n IS NOT NULL ORDER BY k"
                                         << "n" << true << QStringList{"1", "2"} << "not a number";
    QTest::newRow("no such column") << all << "Missing" << false << QStringList{} << "Missing";
    QTest::newRow("column names ignore case") << "SELECT * FROM Probe WHERE k < 3 ORDER BY k"
                                              << "S" << false << QStringList{"a", ""} << "";
}

void TestParaDb::failedFetchStopsTheRead()
{
    QFETCH(QString, sql);
    QFETCH(QString, column);
    QFETCH(bool, asNumber);
    QFETCH(QStringList, taken);
    QFETCH(QString, describes);

    TestEnv env;
    QVERIFY(!connectCopy(env).isEmpty());
    ParaDb& db = ParaDb::instance();
    // CREATE TABLE changes no rows and still yields 1, so this 1 means success and is not a row
    // count.
    QCOMPARE(db.Execute("CREATE TABLE Probe (k INTEGER, s TEXT, n INTEGER)"), 1);
    // Row 2 holds an empty text (not an empty cell); row 3 has no value in s, text in n.
    const QList<QVariantList> rows{
        {1, "a", 1}, {2, "", 2}, {3, QVariant(), QVariant()}, {4, "d", "x"}, {5, "e", 5}};
    for (const QVariantList& row : rows)
        QCOMPARE(db.Execute("INSERT INTO Probe (k, s, n) VALUES (?, ?, ?)", row), 1);

    MessageSink sink;
    QStringList got;
    // Kept in a variable of its own, because the callback passes its constData() for every row and
    // the bytes must live until the read is over.
    const QByteArray name = column.toLatin1();
    const bool ok = db.readRows(sql, {}, [&](ParaRecordset& rs) {
        QString text;
        long number = 0;
        // Returning false after a failed fetch is what makes readRows() stop and report; the value
        // of that row is not added.
        if (asNumber ? !rs.number(name.constData(), number) : !rs.text(name.constData(), text))
            return false;
        got << (asNumber ? QString::number(number) : text);
        return true;
    });
    QCOMPARE(got, taken);
    QCOMPARE(ok, describes.isEmpty());
    if (!ok) {
        QCOMPARE(sink.count(), 1);
        QVERIFY(sink.last().text.startsWith("Connection error:"));
        QVERIFY2(sink.last().text.contains(describes), qPrintable(sink.last().text));
        // The shared set must be closed after an aborted read as well, or it would go on holding
        // its table.
        QVERIFY(!db.IsRecordsetOpen());
    }
}

void TestParaDb::statementWithoutRowsLeavesSetClosed()
{
    TestEnv env;
    QVERIFY(!connectCopy(env).isEmpty());
    ParaDb& db = ParaDb::instance();
    MessageSink sink;
    // A DELETE yields no result set, so readRows() returns false although the statement itself is
    // valid. The message is then the bare text without the "Connection error:" prefix.
    QVERIFY(!db.readRows("DELETE FROM SelfDefineSettingTable WHERE Pos = ?", {99},
                         [](ParaRecordset&) { return true; }));
    QCOMPARE(sink.texts(), QStringList{"Recordset State is closed"});
    QCOMPARE(sink.last().caption, QString());

    // Some readers name another text for it.
    QVERIFY(!db.readRows(
        "DELETE FROM SelfDefineSettingTable WHERE Pos = ?", {99},
        [](ParaRecordset&) { return true; }, "Recordset Close"));
    QCOMPARE(sink.texts(), (QStringList{"Recordset State is closed", "Recordset Close"}));
}

void TestParaDb::secondOpenClosesTheFirst()
{
    TestEnv env;
    QVERIFY(!connectCopy(env).isEmpty());
    ParaDb& db = ParaDb::instance();

    // A result set still walking a table keeps it locked against being dropped.
    ParaRecordset& first = db.OpenRecordset("SELECT Address FROM ParametersTable ORDER BY Address");
    QVERIFY(first.isOpen() && !first.atEnd());
    // The DROP fails while the first set still has a row pending, which proves that the lock
    // exists. Without this step the successful DROP at the end would prove nothing.
    QCOMPARE(db.Execute("DROP TABLE ParametersTable"), 0);
    QVERIFY2(db.errorDescription().contains("locked"), qPrintable(db.errorDescription()));

    ParaRecordset& second = db.OpenRecordset("SELECT count(*) AS n FROM DriveTable");
    // A reference kept from an earlier call shows the rows of the latest query, so two queries
    // cannot be walked side by side.
    QCOMPARE(&second, &first); // one shared set
    QVERIFY(db.IsRecordsetOpen());
    long n = -1;
    QVERIFY(second.number("n", n));
    QVERIFY(n > 0);
    long address = 0;
    QVERIFY(!second.number("Address", address)); // the first query's columns are gone
    second.moveNext();
    QVERIFY(second.atEnd());
    // Only a first set left open would still hold the table now.
    QCOMPARE(db.Execute("DROP TABLE ParametersTable"), 1);
}

void TestParaDb::boundTextRoundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("apostrophe") << "O'Brien's 'tuning'";
    // Pasted into the statement, this name would close the quotes and empty ParametersTable. The
    // row count at the end of the test shows that it was stored as plain text.
    QTest::newRow("statement in a name") << "x'); DELETE FROM ParametersTable; --";
    QTest::newRow("Chinese with quotes") << "我的\"常用\"参数'表";
    // An empty text must not turn into NULL on the way: the comparison in the WHERE clause would
    // then find no row, and text() would fail.
    QTest::newRow("empty text") << "";
}

void TestParaDb::boundTextRoundTrip()
{
    QFETCH(QString, name);
    TestEnv env;
    QVERIFY(!connectCopy(env).isEmpty());
    ParaDb& db = ParaDb::instance();
    MessageSink sink;

    QCOMPARE(db.Execute("INSERT INTO SelfDefineSettingTable (Pos, SelfDefineSettingName) "
                        "VALUES (?, ?)",
                        {8, name}),
             1);
    QStringList names;
    QList<long> positions;
    QVERIFY(db.readRows("SELECT * FROM SelfDefineSettingTable WHERE SelfDefineSettingName = ?",
                        {name}, [&](ParaRecordset& rs) {
                            QString text;
                            long pos = 0;
                            if (!rs.text("SelfDefineSettingName", text) || !rs.number("Pos", pos))
                                return false;
                            names << text;
                            positions << pos;
                            return true;
                        }));
    QCOMPARE(names, QStringList{name});
    QCOMPARE(positions, QList<long>{8});

    QCOMPARE(
        db.Execute("DELETE FROM SelfDefineSettingTable WHERE SelfDefineSettingName = ?", {name}),
        1);
    // Starts at -1 so that a read which never sets it cannot pass for an empty table.
    long left = -1, parameters = 0;
    QVERIFY(db.readRows("SELECT count(*) AS n FROM SelfDefineSettingTable", {},
                        [&](ParaRecordset& rs) { return rs.number("n", left); }));
    QVERIFY(db.readRows("SELECT count(*) AS n FROM ParametersTable", {},
                        [&](ParaRecordset& rs) { return rs.number("n", parameters); }));
    // Zero rows remain only if the table was empty in the delivered file and the DELETE matched
    // the inserted name.
    QCOMPARE(left, 0L);
    QVERIFY(parameters > 0);
    QCOMPARE(sink.count(), 0);
}

QTEST_GUILESS_MAIN(TestParaDb)
#include "tst_paradb.moc"
