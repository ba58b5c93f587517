/*
 * Checks the English interface texts from two ends. One test lets lupdate rescan the sources into
 * a copy of the .ts file and walks the result as XML, the other loads the compiled .qm and looks
 * up one known text. The two share no state, and their paths come from VANTRO_ macros.
 */
#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

// Every interface text in the sources has its English counterpart in the resource set.
class TestTranslations : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyTextTranslated();
    void compiledSetLoads();
};

void TestTranslations::everyTextTranslated()
{
    // Scan a copy, so texts added to the sources but not to the .ts show up here.
    QTemporaryDir dir;
    const QString ts = dir.filePath("check.ts");
    QVERIFY(QFile::copy(VANTRO_SOURCE_DIR "/translations/EnglishRS_en.ts", ts));
    // QFile::copy takes the permissions over too, so a read-only source file would give a copy
    // that lupdate cannot update.
    QFile::setPermissions(ts, QFile::ReadOwner | QFile::WriteOwner);
    QProcess lupdate;
    lupdate.setWorkingDirectory(VANTRO_SOURCE_DIR);
    // With -no-obsolete, entries whose text is gone from the sources are dropped, so leftovers do
    // not count as missing.
    lupdate.start(VANTRO_LUPDATE,
                  {"-silent", "-locations", "none", "-no-obsolete", "src", "sim", "-ts", ts});
    QVERIFY(lupdate.waitForFinished(120000));
    QCOMPARE(lupdate.exitCode(), 0);

    QFile file(ts);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QDomDocument doc;
    QVERIFY(doc.setContent(&file));
    QStringList missing;
    const QDomNodeList messages = doc.elementsByTagName("message");
    for (int i = 0; i < messages.size(); ++i) {
        const QDomElement m = messages.at(i).toElement();
        const QDomElement t = m.firstChildElement("translation");
        const QString type = t.attribute("type");
        // A text lupdate has just added arrives as "unfinished" with an empty translation.
        if (t.text().trimmed().isEmpty() || type == "unfinished" || type == "vanished" ||
            type == "obsolete")
            missing << m.parentNode().firstChildElement("name").text() + ": " +
                           m.firstChildElement("source").text();
    }
    // A scan that found nothing would leave the missing list empty and pass the next check.
    QVERIFY2(messages.size() > 0, "no texts found in the sources");
    QVERIFY2(missing.isEmpty(),
             qPrintable("texts without English (scripts/ts-set):\n" + missing.join('\n')));
}

void TestTranslations::compiledSetLoads()
{
    QTranslator translator;
    QVERIFY(translator.load(VANTRO_PROGRAM_DIR "/EnglishRS.qm"));
    QCOMPARE(translator.translate("CMainFrame", "语 言"), "Language");
}

QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"
