/*
 * Runs the vantro-makedb program on small sources written to a temporary folder and checks the
 * file it leaves behind. Both tests go through build(), which writes the schema and the tables,
 * starts the tool and hands back its exit code and error output. The good case then opens the
 * result through ParaDb and compares the rows. The bad cases run once per data row and expect a
 * positive exit code, an error naming the place, and an untouched earlier output file.
 */
#include "MessageSink.h"

#include "paramdb/ParaDb.h"
#include "shell/EnvSettings.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Alpha has one required integer and one text column that may be empty, so a single table serves
// both the NULL row that must pass and the one that must be refused.
const QByteArray kSchema = "CREATE TABLE Alpha (n INTEGER NOT NULL, s TEXT);\n"
                           "CREATE TABLE Beta (x TEXT);\n";
const QByteArray kBeta = "x\none\n";
const QByteArray kPrevious = "an earlier build";
} // namespace

// The tool that turns the schema and the tab-separated tables into the encrypted file.
class TestMakeDb : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void buildsRowsInFileOrder();
    void rejectsMalformedInput_data();
    void rejectsMalformedInput();

private:
    // The default of -1 means the tool never reached a normal end. It satisfies neither the test
    // for 0 nor the test for a positive code, so a tool that cannot start fails both tests.
    struct Run
    {
        int exitCode = -1;
        QString errors;
    };
    // Writes the sources into dir and runs the tool on them.
    static Run build(const QTemporaryDir& dir, const QByteArray& alpha,
                     const QList<QPair<QString, QByteArray>>& extra = {});
};

TestMakeDb::Run TestMakeDb::build(const QTemporaryDir& dir, const QByteArray& alpha,
                                  const QList<QPair<QString, QByteArray>>& extra)
{
    QList<QPair<QString, QByteArray>> files{
        {"schema.sql", kSchema}, {"Alpha.tsv", alpha}, {"Beta.tsv", kBeta}};
    files += extra;
    QStringList args{dir.filePath("out.mdb"), dir.filePath("schema.sql")};
    // Each QFile closes at the end of its pass, so the contents are on disk before the tool
    // starts. The schema is already among the arguments, hence only the .tsv names are added here.
    for (const auto& [name, content] : files) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(content);
        if (name.endsWith(".tsv"))
            args << f.fileName();
    }
    QProcess tool;
    tool.start(VANTRO_BUILD_DIR "/db/vantro-makedb", args);
    if (!tool.waitForFinished(60000))
        return {};
    // A crash is mapped to -1, otherwise its exit code could pass for an orderly refusal of bad
    // input.
    return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
            QString::fromUtf8(tool.readAllStandardError())};
}

void TestMakeDb::buildsRowsInFileOrder()
{
    QTemporaryDir dir;
    // The doubled backslashes put a two-character escape into the file: the cell tab\there must
    // come back with a real tab. \N stands for NULL, while nothing after the tab, as in row 7, is
    // an empty text. The numbers are unsorted so that any reordering shows.
    const Run run = build(dir, "n\ts\n"
                               "3\ttab\\there\n"
                               "-1\tline\\nfeed and back\\\\slash\n"
                               "2\t\\N\n"
                               "7\t\n"
                               "0\t中文 'quoted'\n");
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    QVERIFY(!QFile::exists(dir.filePath("out.mdb.part")));

    MessageSink sink;
    ParaDb& db = ParaDb::instance();
    QVERIFY(db.Connect(dir.filePath("out.mdb"),
                       QString::fromLatin1(EnvSettings::kDatabasePassword.defaultValue)));
    QList<long> numbers;
    QStringList texts;
    // There is no ORDER BY on purpose: the rows must come back as they stood in the file.
    QVERIFY(db.readRows("SELECT n, s, s IS NULL AS empty FROM Alpha", {}, [&](ParaRecordset& rs) {
        long n = 0, empty = 0;
        QString s;
        // text() fails on a NULL cell, so s is read only when the query's own flag says there is a
        // value.
        if (!rs.number("n", n) || !rs.number("empty", empty) || (!empty && !rs.text("s", s)))
            return false;
        numbers << n;
        texts << (empty ? QStringLiteral("<NULL>") : s);
        return true;
    }));
    QCOMPARE(numbers, (QList<long>{3, -1, 2, 7, 0}));
    QCOMPARE(texts, (QStringList{"tab\there", "line\nfeed and back\\slash", "<NULL>", "",
                                 "中文 'quoted'"}));
    // ParaDb is a single shared instance, so the connection is closed here before the temporary
    // folder is removed.
    db.Close();
    QCOMPARE(sink.count(), 0);
}

void TestMakeDb::rejectsMalformedInput_data()
{
    QTest::addColumn<QByteArray>("alpha");
    QTest::addColumn<QString>("extraFile");
    QTest::addColumn<QString>("where");

    QTest::newRow("too few fields") << QByteArray("n\ts\n1\ta\n2\n") << ""
                                    << "Alpha.tsv:3:";
    QTest::newRow("too many fields") << QByteArray("n\ts\n1\ta\tb\n") << ""
                                     << "Alpha.tsv:2:";
    QTest::newRow("letters in an integer") << QByteArray("n\ts\n12a\ta\n") << ""
                                           << "Alpha.tsv:2:";
    QTest::newRow("empty integer") << QByteArray("n\ts\n1\ta\n\tb\n") << ""
                                   << "Alpha.tsv:3:";
    QTest::newRow("decimal point in an integer") << QByteArray("n\ts\n1.5\ta\n") << ""
                                                 << "Alpha.tsv:2:";
    QTest::newRow("unknown escape") << QByteArray("n\ts\n1\ta\\qb\n") << ""
                                    << "Alpha.tsv:2:";
    QTest::newRow("carriage return") << QByteArray("n\ts\r\n1\ta\r\n") << ""
                                     << "Alpha.tsv:1:";
    QTest::newRow("not UTF-8") << QByteArray("n\ts\n1\ta\xff\n") << ""
                               << "Alpha.tsv:2:";
    QTest::newRow("header differs from the schema") << QByteArray("n\tt\n1\ta\n") << ""
                                                    << "Alpha.tsv:1:";
    QTest::newRow("empty cell in a required column") << QByteArray("n\ts\n1\ta\n\\N\tb\n") << ""
                                                     << "Alpha.tsv:3:";
    // Alpha is valid here, so only the extra file can cause the failure. No line number is
    // expected, because the fault is the file itself.
    QTest::newRow("file for a table the schema lacks") << QByteArray("n\ts\n1\ta\n") << "Gamma.tsv"
                                                       << "Gamma.tsv:";
}

void TestMakeDb::rejectsMalformedInput()
{
    QFETCH(QByteArray, alpha);
    QFETCH(QString, extraFile);
    QFETCH(QString, where);

    QTemporaryDir dir;
    // An output file from before, with known contents, shows whether a failed run touches it.
    QFile previous(dir.filePath("out.mdb"));
    QVERIFY(previous.open(QIODevice::WriteOnly));
    previous.write(kPrevious);
    previous.close();

    QList<QPair<QString, QByteArray>> extra;
    if (!extraFile.isEmpty())
        extra.append({extraFile, "y\n1\n"});
    const Run run = build(dir, alpha, extra);
    QVERIFY(run.exitCode > 0);
    QVERIFY2(run.errors.contains(where), qPrintable(run.errors));
    // A failed build leaves neither a half file nor a changed one.
    QVERIFY(!QFile::exists(dir.filePath("out.mdb.part")));
    QVERIFY(previous.open(QIODevice::ReadOnly));
    QCOMPARE(previous.readAll(), kPrevious);
}

QTEST_GUILESS_MAIN(TestMakeDb)
#include "tst_makedb.moc"
