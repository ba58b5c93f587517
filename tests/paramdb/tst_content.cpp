/*
 * Loads a fixed list of tables from the database into memory once, as rows of typed cells, and
 * then judges that copy with independent rules. A rule is a plain function that takes the loaded
 * content and returns its faults as text, so one run reports many bad rows instead of stopping at
 * the first. Qt Test runs the rules as data rows of one test function, which fails when the
 * returned list is not empty. A second data-driven test looks parameters up by address and checks
 * their names. Both work only on what the setup step has filled, so that step must run first.
 */
#include "MessageSink.h"
#include "TestEnv.h"

#include "paramdb/ParaDb.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>

// The delivered database answers the program's queries: every cell reads as its reader
// reads it, and the content keeps the rules the screens rely on.
namespace {

struct Column
{
    // Used both to ask the recordset for the cell and as the key in the loaded row, so a rule must
    // spell the column exactly the same way.
    const char* name;
    // Picks the recordset call, number or text, and with it the type of the stored variant.
    bool number;
};

// Only the columns listed here reach the loaded rows. A rule that asks for another one gets an
// empty text or 0, not an error.
struct TableDef
{
    // Appended as it stands to the SELECT statement and also the key under which the rows are
    // stored.
    QString name;
    QList<Column> columns;
};

// The columns each reader takes, text unless marked number.
const QList<TableDef> kTables{
    {"DriveTable", {{"NUM", true}, {"DriveType", false}, {"Remark", false}}},
    {"MotorTable",
     {{"NUM", true},
      {"MotorType", false},
      {"RatedCurrent", false},
      {"RatedTorque", false},
      {"RatedVelocity", false},
      {"RatedPower", false},
      {"Remark", false}}},
    {"ParametersTable",
     {{"Address", true},
      {"PageNumber", false},
      {"Name", false},
      {"ParameterValues", true},
      {"Scope", false},
      {"DefaultValue", false},
      {"Units", false},
      {"Remark", false},
      {"Attribute", false}}},
    {"CoderParametersTable",
     {{"Address", true},
      {"Name", false},
      {"Scope", false},
      {"DefaultValue", false},
      {"Units", false},
      {"Attribute", false},
      {"Remark", false}}},
    {"PrParametersTable",
     {{"Address", true},
      {"PageNumber", false},
      {"Name", false},
      {"Scope", false},
      {"DefaultValue", false},
      {"Units", false},
      {"Remark", false},
      {"Attribute", false}}},
    {"ECAMParametersTable",
     {{"Address", true},
      {"PageNumber", false},
      {"Name", false},
      {"ParameterValues", true},
      {"Scope", false},
      {"DefaultValue", false},
      {"Units", false},
      {"Remark", false},
      {"Attribute", false}}},
    {"ErrTable", {{"ErrorNumber", false}, {"ErrorName", false}}},
    {"ErrDescription",
     {{"ErrorNumber", false}, {"ErrorReason", false}, {"Check", false}, {"Dispose", false}}},
    {"ErrMotor", {{"ErrorNumber", false}, {"ErrorName", false}, {"Description", false}}},
    {"CmdTable",
     {{"CmdNo", true},
      {"Cmd", false},
      {"CmdName", false},
      {"ParametersNum", true},
      {"ParameterBits", true},
      {"Scope1", false},
      {"Scope2", false},
      {"CmdClass", false},
      {"EditMode", true},
      {"Remark", false}}},
    {"CmdWarnTable", {{"WarnNumber", false}, {"WarnName", false}, {"Description", false}}},
    {"SelfDefineSettingTable", {{"Pos", true}, {"SelfDefineSettingName", false}}},
    {"SelfDefineSettingParametersTable",
     {{"Address", true}, {"Name", false}, {"SelfDefineSettingName", false}}},
};

using Row = QHash<QString, QVariant>;

// Filled once by initTestCase; the rules receive it as const, so none of them can change what the
// next one sees.
struct Content
{
    // Rows by table name, in the order in which the recordset returned them.
    QHash<QString, QList<Row>> tables;
    // Cells that could not be read, collected while loading so that a bad cell does not end the
    // load. The first rule in the list reports them.
    QStringList readFaults;

    [[nodiscard]] const QList<Row>& rows(const QString& table) const
    {
        // The method returns a reference, so an unknown table needs an empty list that outlives
        // the call. A misspelt table name therefore looks like a table without rows, and a rule
        // that just loops over rows would pass.
        static const QList<Row> none;
        const auto it = tables.find(table);
        return it == tables.end() ? none : *it;
    }
};

QString str(const Row& r, const char* column)
{
    // A column absent from the row gives an invalid variant, which turns into an empty string.
    return r.value(column).toString();
}

long long num(const Row& r, const char* column)
{
    // Gives 0 for an absent column and for text that is no number, so 0 alone does not prove that
    // the cell held a zero.
    return r.value(column).toLongLong();
}

// The fixed categories of the parameter list: first address of each, in order.
constexpr int kCategoryStart[] = {0, 25, 65, 95, 125, 175, 215, 255, 350};

// Besides choosing the addresses for the pair check, this serves parameterScopes as the test for
// defaults written in hexadecimal. A change here alters both.
bool isPaired(long long address)
{
    return (address >= 125 && address <= 140) || (address >= 169 && address <= 172) ||
           address == 270 || address == 275;
}

// The partners fill 305…326 without overlap: 125…140 map to 305…320, 270 to 321, 275 to 322 and
// 169…172 to 323…326. Any other address also falls through to 322, so call this only where
// isPaired is true.
long long partnerOf(long long address)
{
    if (address >= 125 && address <= 140)
        return address + 180;
    if (address >= 169 && address <= 172)
        return address + 154;
    return address == 270 ? 321 : 322;
}

struct Range
{
    long long min;
    long long max;
};

// Turns "0~100" into {0, 100} and gives nothing for text of another form. The separator has to
// match exactly: with "~", the text "0 ~ 100" is refused because the parts keep their blanks.
std::optional<Range> parseScope(const QString& scope, const QString& separator)
{
    // Ten digits are enough for a 32-bit value and too few to overflow the long long conversion
    // below. The sign is allowed, so "-5~5" parses.
    static const QRegularExpression number("^-?\\d{1,10}$");
    const QStringList parts = scope.split(separator);
    if (parts.size() != 2 || !number.match(parts[0]).hasMatch() ||
        !number.match(parts[1]).hasMatch())
        return std::nullopt;
    const Range r{parts[0].toLongLong(), parts[1].toLongLong()};
    // A range with equal ends is allowed; a reversed one, or one that does not fit a signed 32-bit
    // integer, is refused.
    if (r.min > r.max || r.min < INT32_MIN || r.max > INT32_MAX)
        return std::nullopt;
    return r;
}

// The same digits mean different values by base: "10" is 16 when hex is set and 10 otherwise.
// Empty text gives no value, which checkScopes reports as a fault.
std::optional<long long> parseValue(const QString& text, bool hex)
{
    bool ok = false;
    const long long v = text.trimmed().toLongLong(&ok, hex ? 16 : 10);
    return ok ? std::optional<long long>(v) : std::nullopt;
}

// The digit of an Attribute for one model group: 0 general, 1 "TV-BM", 2 "TV-BK".
QChar modelDigit(const QString& attribute, int group)
{
    // Digits count from the right, and the padding supplies F for those the text lacks, so the
    // index stays valid even for an empty Attribute. For "10", group 0 gives '0', group 1 gives
    // '1' and group 2 gives the padded 'F'.
    const QString padded = QString(16, 'F') + attribute.trimmed();
    return padded.at(padded.size() - 1 - group).toUpper();
}

bool isHex(const QString& text)
{
    // Empty text passes, in line with modelDigit, which reads it as all F. The text is not trimmed
    // here, so a blank around the digits counts as a fault.
    static const QRegularExpression hex("^[0-9A-Fa-f]*$");
    return hex.match(text).hasMatch();
}

// Scope parses, minimum ≤ maximum, and the default (and the stored value) lie within it.
void checkScopes(const Content& c, const QString& table, const QString& separator,
                 const std::function<bool(long long)>& hexAt, QStringList& faults)
{
    // hexAt tells by address whether DefaultValue is written in hexadecimal. The Scope limits
    // themselves are decimal in either case.
    for (const Row& r : c.rows(table)) {
        const long long a = num(r, "Address");
        const std::optional<Range> range = parseScope(str(r, "Scope"), separator);
        if (!range) {
            // The Scope text and the separator go in through a single arg call. With separate
            // calls, a "%4" inside the Scope text would itself be replaced.
            faults << QString("%1 %2: Scope \"%3\" is not min%4max with min ≤ max")
                          .arg(table)
                          .arg(a)
                          .arg(str(r, "Scope"), separator);
            // Without a range there is nothing to compare the default and the stored value with.
            continue;
        }
        // An unnamed address still needs a Scope that parses, but its default and stored value are
        // not checked.
        if (str(r, "Name").trimmed().isEmpty())
            continue;
        const std::optional<long long> def = parseValue(str(r, "DefaultValue"), hexAt(a));
        if (!def || *def < range->min || *def > range->max)
            faults << QString("%1 %2: DefaultValue \"%3\" outside Scope \"%4\"")
                          .arg(table)
                          .arg(a)
                          .arg(str(r, "DefaultValue"), str(r, "Scope"));
        // Of the tables checked here, only ParametersTable and ECAMParametersTable load this
        // column; the others skip the step. The value was read as a number, so hexAt plays no
        // part.
        if (r.contains("ParameterValues")) {
            const long long v = num(r, "ParameterValues");
            if (v < range->min || v > range->max)
                faults << QString("%1 %2: ParameterValues %3 outside Scope \"%4\"")
                              .arg(table)
                              .arg(a)
                              .arg(v)
                              .arg(str(r, "Scope"));
        }
    }
}

// Reports each repetition after the first, so an address on three rows gives two faults.
void checkUniqueAddresses(const Content& c, const QString& table, QStringList& faults)
{
    QSet<long long> seen;
    for (const Row& r : c.rows(table)) {
        const long long a = num(r, "Address");
        if (seen.contains(a))
            faults << QString("%1: address %2 appears twice").arg(table).arg(a);
        seen.insert(a);
    }
}

// Text made only of blanks counts as empty. The key column just identifies the row in the message
// and is not checked itself.
void checkNonEmpty(const Content& c, const QString& table, const char* key,
                   const QList<const char*>& columns, QStringList& faults)
{
    for (const Row& r : c.rows(table)) {
        for (const char* col : columns) {
            if (str(r, col).trimmed().isEmpty())
                faults << QString("%1 %2: %3 is empty").arg(table, str(r, key), col);
        }
    }
}

using Rule = QStringList (*)(const Content&);

QStringList everyCellReads(const Content& c)
{
    return c.readFaults;
}

// Tests the row count, the range and repetitions, then looks for gaps, so that a missing address
// is named even when a repeated one keeps the count at 350.
QStringList parameterAddresses(const Content& c)
{
    QStringList faults;
    const QList<Row>& rows = c.rows("ParametersTable");
    if (rows.size() != 350)
        faults << QString("ParametersTable has %1 rows, 350 expected").arg(rows.size());
    QSet<long long> seen;
    for (const Row& r : rows) {
        const long long a = num(r, "Address");
        if (a < 0 || a > 349)
            faults << QString("ParametersTable: address %1 outside 0…349").arg(a);
        else if (seen.contains(a))
            faults << QString("ParametersTable: address %1 appears twice").arg(a);
        // Addresses outside the range go in too, but the loop for gaps asks only for 0…349 and is
        // not affected by them.
        seen.insert(a);
    }
    for (int a = 0; a < 350; ++a) {
        if (!seen.contains(a))
            faults << QString("ParametersTable: address %1 missing").arg(a);
    }
    return faults;
}

QStringList parameterPageNumbers(const Content& c)
{
    QStringList faults;
    for (const Row& r : c.rows("ParametersTable")) {
        const long long a = num(r, "Address");
        // parameterAddresses already reports these. The upper limit also keeps the search below
        // inside the array of category starts.
        if (a < 0 || a > 349)
            continue;
        int category = 0;
        // The last entry, 350, is no category but the end mark that stops the loop. Address 130
        // passes 25, 65, 95 and 125 and stops at 175, so it is category 4 with offset 5: "Pr4.05".
        // Address 349 stops at 350 and gives "Pr7.94".
        while (a >= kCategoryStart[category + 1])
            ++category;
        const QString expected =
            QString("Pr%1.%2").arg(category).arg(a - kCategoryStart[category], 2, 10, QChar('0'));
        if (str(r, "PageNumber") != expected)
            faults << QString("ParametersTable %1: PageNumber \"%2\", expected \"%3\"")
                          .arg(a)
                          .arg(str(r, "PageNumber"), expected);
    }
    return faults;
}

QStringList parameterScopes(const Content& c)
{
    QStringList faults;
    // isPaired is passed as the hexadecimal test, so a default such as "FF" is accepted at a
    // paired address and refused elsewhere.
    checkScopes(c, "ParametersTable", "~", isPaired, faults);
    return faults;
}

QStringList namedParametersExplained(const Content& c)
{
    QStringList faults;
    for (const char* table : {"ParametersTable", "CoderParametersTable", "PrParametersTable"}) {
        for (const Row& r : c.rows(table)) {
            // An unnamed address needs no Remark; the rule works in this direction only.
            if (!str(r, "Name").trimmed().isEmpty() && str(r, "Remark").trimmed().isEmpty())
                faults << QString("%1 %2: named, but no Remark").arg(table).arg(num(r, "Address"));
        }
    }
    return faults;
}

QStringList pairedParameters(const Content& c)
{
    QStringList faults;
    QHash<long long, Row> byAddress;
    // If an address is repeated, the later row replaces the earlier one; the repetition itself is
    // reported by parameterAddresses.
    for (const Row& r : c.rows("ParametersTable"))
        byAddress.insert(num(r, "Address"), r);
    for (long long a = 0; a < 350; ++a) {
        if (!isPaired(a))
            continue;
        if (!byAddress.contains(partnerOf(a)))
            faults << QString("ParametersTable %1: partner %2 missing").arg(a).arg(partnerOf(a));
        // A missing address gives an empty row, whose Scope does not parse, so nothing more is
        // reported for it here. The same holds for a malformed Scope, which parameterScopes
        // reports.
        const std::optional<Range> range = parseScope(str(byAddress.value(a), "Scope"), "~");
        // The largest 24-bit value is 0xFFFFFF, 16777215 in the decimal form that Scope uses.
        if (range && (range->min < 0 || range->max > 0xFFFFFF))
            faults << QString("ParametersTable %1: a 24-bit value, but Scope is \"%2\"")
                          .arg(a)
                          .arg(str(byAddress.value(a), "Scope"));
    }
    return faults;
}

QStringList attributesHexadecimal(const Content& c)
{
    QStringList faults;
    for (const char* table :
         {"ParametersTable", "CoderParametersTable", "PrParametersTable", "ECAMParametersTable"}) {
        for (const Row& r : c.rows(table)) {
            if (!isHex(str(r, "Attribute")))
                faults << QString("%1 %2: Attribute \"%3\" is not hexadecimal")
                              .arg(table)
                              .arg(num(r, "Address"))
                              .arg(str(r, "Attribute"));
        }
    }
    return faults;
}

// Checks the spread of the data rather than single rows: at least one row has to exist for each of
// the three cases, or the fault for that case is returned.
QStringList attributeRulesHaveData(const Content& c)
{
    bool unnamed = false, readOnly = false, hiddenForOne = false;
    for (const Row& r : c.rows("ParametersTable")) {
        if (str(r, "Name").trimmed().isEmpty()) {
            unnamed = true;
            continue;
        }
        // Holds the distinct classes of digit that the three model groups see for one parameter,
        // so its size tells whether the groups differ.
        QSet<QChar> digits;
        for (int group = 0; group < 3; ++group) {
            const QChar d = modelDigit(str(r, "Attribute"), group);
            // Reduces the digits to three classes: F, 1, and 0 for everything else. "F2" gives 0
            // for group 0 and F for the other two, so the set holds two entries.
            digits.insert(d == 'F' || d == '1' ? d : QChar('0'));
        }
        readOnly = readOnly || digits.contains('1');
        hiddenForOne = hiddenForOne || (digits.contains('0') && digits.size() > 1);
    }
    QStringList faults;
    if (!unnamed)
        faults << "ParametersTable: no unnamed address";
    if (!readOnly)
        faults << "ParametersTable: no parameter offered read-only for any model";
    if (!hiddenForOne)
        faults << "ParametersTable: no parameter hidden for one model and offered for another";
    return faults;
}

// The 50 addresses 4864…4913 are 0x1300…0x1331, which is why the special cases below are written
// in hexadecimal.
QStringList encoderParameters(const Content& c)
{
    QStringList faults;
    const QList<Row>& rows = c.rows("CoderParametersTable");
    if (rows.size() != 50)
        faults << QString("CoderParametersTable has %1 rows, 50 expected").arg(rows.size());
    QSet<long long> seen;
    for (const Row& r : rows)
        seen.insert(num(r, "Address"));
    for (long long a = 4864; a <= 4913; ++a) {
        if (!seen.contains(a))
            faults << QString("CoderParametersTable: address %1 missing").arg(a);
    }
    // The set holds an address once, so one outside the block is reported once here;
    // checkUniqueAddresses goes over the rows again to find repetitions.
    for (const long long a : seen) {
        if (a < 4864 || a > 4913)
            faults << QString("CoderParametersTable: address %1 outside 4864…4913").arg(a);
    }
    checkUniqueAddresses(c, "CoderParametersTable", faults);
    // Indexes 2, 21 and 35 are shown in hexadecimal.
    checkScopes(
        c, "CoderParametersTable", "~",
        [](long long a) { return a == 0x1302 || a == 0x1315 || a == 0x1323; }, faults);
    for (const Row& r : rows) {
        const long long a = num(r, "Address");
        // A name of one or two characters is refused as well as an empty one. 0x1319 is on this
        // list but not among the hexadecimal defaults above, so its default is parsed as decimal.
        if ((a == 0x1302 || a == 0x1315 || a == 0x1319 || a == 0x1323) &&
            str(r, "Name").trimmed().size() <= 2)
            faults << QString("CoderParametersTable %1: a 32-bit parameter needs a name").arg(a);
    }
    return faults;
}

QStringList prParameters(const Content& c)
{
    QStringList faults;
    // The page is 8 or 9, followed by two or three decimal digits.
    static const QRegularExpression page("^Pr([89])\\.(\\d{2,3})$");
    QSet<long long> seen;
    for (const Row& r : c.rows("PrParametersTable")) {
        const long long a = num(r, "Address");
        seen.insert(a);
        const QRegularExpressionMatch m = page.match(str(r, "PageNumber"));
        // The digits after the dot are a decimal offset from the start of the page: "Pr8.22" is
        // 0x6000 + 22 = 0x6016, and "Pr9.06" is 0x6206. A malformed text gives -1, which cannot
        // match an address inside the block.
        const long long expected =
            m.hasMatch() ? (m.captured(1) == "8" ? 0x6000 : 0x6200) + m.captured(2).toInt() : -1;
        if (a != expected)
            faults << QString("PrParametersTable %1: PageNumber \"%2\" names another register")
                          .arg(a)
                          .arg(str(r, "PageNumber"));
        if (a < 0x6000 || a > 0x641A)
            faults << QString("PrParametersTable %1: outside the Pr block").arg(a);
    }
    // Unlike the parameter list, this table may have gaps, so the missing registers are sought
    // only among those listed below.
    checkUniqueAddresses(c, "PrParametersTable", faults);
    checkScopes(
        c, "PrParametersTable", " ~ ", [](long long) { return false; }, faults);
    // The registers the Pr pages name, and path 0.
    QList<long long> used{0x6000, 0x6001, 0x6002, 0x6016, 0x6017};
    // These loops include their upper end; this one adds the 13 registers 0x6006…0x6012.
    for (long long a = 0x6006; a <= 0x6012; ++a)
        used << a;
    for (long long a = 0x602A; a <= 0x602F; ++a)
        used << a;
    for (long long a = 0x6200; a <= 0x6206; ++a)
        used << a;
    for (const long long a : used) {
        if (!seen.contains(a))
            faults << QString("PrParametersTable: register 0x%1 missing").arg(a, 4, 16);
    }
    return faults;
}

// Only absent registers are reported, so the table may hold more addresses than the cam window
// needs.
QStringList camParameters(const Content& c)
{
    QStringList faults;
    checkUniqueAddresses(c, "ECAMParametersTable", faults);
    checkScopes(
        c, "ECAMParametersTable", "~", [](long long) { return false; }, faults);
    QSet<long long> seen;
    for (const Row& r : c.rows("ECAMParametersTable"))
        seen.insert(num(r, "Address"));
    // The cam window's parameters: every odd register 0x6801 … 0x682B but 0x6823.
    for (long long a = 0x6801; a <= 0x682B; a += 2) {
        // The step of two from 0x6801 visits 22 registers; leaving out 0x6823 makes 21 that must
        // exist.
        if (a != 0x6823 && !seen.contains(a))
            faults << QString("ECAMParametersTable: register 0x%1 missing").arg(a, 4, 16);
    }
    return faults;
}

QStringList drivesAndMotors(const Content& c)
{
    QStringList faults;
    QSet<long long> drives, motors;
    QSet<QString> models;
    for (const Row& r : c.rows("DriveTable")) {
        const long long n = num(r, "NUM");
        // The repetition test has to come before the insert, or every number would count as
        // repeated.
        if (drives.contains(n) || n < 0 || n > 255)
            faults << QString("DriveTable: NUM %1 repeated or not a drive number (0…255)").arg(n);
        drives.insert(n);
        models.insert(str(r, "DriveType"));
    }
    // Each model needs at least one row. Other models may be present and are not reported.
    for (const char* model : {"TV-A", "TV-B", "TV-BM", "TV-BK", "TV-AK", "TV-CK", "TV-DK"}) {
        if (!models.contains(model))
            faults << QString("DriveTable: no drive of model %1").arg(model);
    }
    checkNonEmpty(c, "DriveTable", "NUM", {"DriveType", "Remark"}, faults);
    for (const Row& r : c.rows("MotorTable")) {
        const long long n = num(r, "NUM");
        // Motor codes have to fit a signed 16-bit integer, so negative ones are allowed, unlike
        // drive numbers.
        if (motors.contains(n) || n < INT16_MIN || n > INT16_MAX)
            faults << QString("MotorTable: NUM %1 repeated or not a motor code").arg(n);
        motors.insert(n);
    }
    checkNonEmpty(
        c, "MotorTable", "NUM",
        {"MotorType", "RatedCurrent", "RatedTorque", "RatedVelocity", "RatedPower", "Remark"},
        faults);
    // Counts distinct codes, since a repeated NUM adds nothing to the set.
    if (motors.size() < 10)
        faults << QString("MotorTable: only %1 motors").arg(motors.size());
    return faults;
}

// Works in two passes that depend on their order: ErrTable supplies the known alarms, each with a
// count of 0, and ErrDescription then raises the counts.
QStringList alarms(const Content& c)
{
    QStringList faults;
    // The hex digits must be upper case: "Err0A1" passes and "Err0a1" does not.
    static const QRegularExpression key("^Err[0-9A-F]{3}$");
    QHash<QString, int> causes;
    for (const Row& r : c.rows("ErrTable")) {
        const QString k = str(r, "ErrorNumber");
        if (!key.match(k).hasMatch() || k == "Err000")
            faults
                << QString("ErrTable: \"%1\" is not an alarm number \"Err\" + 3 hex digits").arg(k);
        if (causes.contains(k))
            faults << QString("ErrTable: %1 appears twice").arg(k);
        // Malformed keys are stored too, so a description that uses the same key is not reported a
        // second time as unknown.
        causes.insert(k, 0);
    }
    checkNonEmpty(c, "ErrTable", "ErrorNumber", {"ErrorName"}, faults);
    for (const Row& r : c.rows("ErrDescription")) {
        const QString k = str(r, "ErrorNumber");
        // An unknown key is only reported. Counting it would create an entry through operator[],
        // and the last loop would then judge it as an alarm.
        if (!causes.contains(k))
            faults << QString("ErrDescription: %1 is not in ErrTable").arg(k);
        else
            ++causes[k];
    }
    checkNonEmpty(c, "ErrDescription", "ErrorNumber", {"ErrorReason", "Check", "Dispose"}, faults);
    // An alarm without any description still has its 0 from the first pass and is reported here.
    for (auto it = causes.cbegin(); it != causes.cend(); ++it) {
        if (it.value() < 1 || it.value() > 4)
            faults << QString("ErrDescription: %1 has %2 causes, 1…4 expected")
                          .arg(it.key())
                          .arg(it.value());
    }
    return faults;
}

QStringList stopReasons(const Content& c)
{
    QStringList faults;
    // Accepts just the spelling that "%d" produces: "0", "12" and "-7" pass, while "007", "+5" and
    // "-0" do not.
    static const QRegularExpression decimal("^(0|-?[1-9]\\d{0,4})$");
    QSet<QString> seen;
    for (const Row& r : c.rows("ErrMotor")) {
        const QString k = str(r, "ErrorNumber");
        const int code = k.toInt();
        // The pattern lets five digits through, so "99999" is stopped only by the 16-bit range.
        // Text that is no number gives code 0, but the pattern has refused it by then.
        if (!decimal.match(k).hasMatch() || code < INT16_MIN || code > INT16_MAX)
            faults << QString("ErrMotor: \"%1\" is not a code printed \"%d\"").arg(k);
        if (k == "255")
            faults << "ErrMotor: 255 means the motor works normally and has no row";
        if (seen.contains(k))
            faults << QString("ErrMotor: %1 appears twice").arg(k);
        seen.insert(k);
    }
    checkNonEmpty(c, "ErrMotor", "ErrorNumber", {"ErrorName", "Description"}, faults);
    return faults;
}

// Number of parameters and their total width in bits; {2, 48} stands for two parameters that take
// 48 bits together.
struct Shape
{
    long long count;
    long long bits;
    // QList::contains needs this comparison, and both fields have to agree.
    bool operator==(const Shape&) const = default;
};

// The shapes of the encoding table, the last one the command without parameters.
const QList<Shape> kShapes{{1, 16}, {1, 32}, {2, 32}, {2, 48}, {2, 64}, {0, 0}};

// For each parameter kind code, the shapes whose field widths the text-to-number and
// number-to-text tables define for it (a P register or a condition only as 16 bits, an I/O
// point, a register bit or a label only as 32 bits, and so on).
const QHash<long long, QList<Shape>> kShapesOfMode{
    {0, kShapes},
    {10, {{1, 32}, {2, 64}}},
    {11, {{1, 32}, {2, 64}}},
    {12, {{1, 32}, {2, 64}}},
    {20, {{1, 32}}},
    {21, {{2, 48}}},
    {22, {{2, 48}}},
    {40, {{1, 16}, {1, 32}, {2, 32}, {2, 48}, {2, 64}}},
    {41, {{1, 16}, {1, 32}, {2, 32}, {2, 48}, {2, 64}}},
    {60, {{2, 32}, {2, 48}, {2, 64}}},
    {70, {{1, 16}, {2, 32}, {2, 48}}},
    {80, {{2, 32}}},
    {90, {{1, 32}, {2, 64}}},
    {91, {{2, 32}}},
    {92, {{1, 16}, {2, 32}}},
    {100, {{2, 64}}},
    {110, {{1, 32}, {2, 64}}},
    {200, {{1, 16}}},
    {300, {{1, 16}, {1, 32}}},
};

QStringList commandCatalogue(const Content& c)
{
    QStringList faults;
    // Two visible ASCII characters. The range starts after the blank, so a mnemonic cannot contain
    // one.
    static const QRegularExpression mnemonic("^[\\x21-\\x7E]{2}$");
    QSet<long long> numbers;
    QSet<QString> mnemonics;
    for (const Row& r : c.rows("CmdTable")) {
        const QString cmd = str(r, "Cmd");
        const long long no = num(r, "CmdNo");
        if (numbers.contains(no))
            faults << QString("CmdTable: CmdNo %1 appears twice").arg(no);
        numbers.insert(no);
        if (!mnemonic.match(cmd).hasMatch() || cmd == "00")
            faults
                << QString("CmdTable %1: \"%2\" is not a two-character mnemonic").arg(no).arg(cmd);
        if (mnemonics.contains(cmd))
            faults << QString("CmdTable: mnemonic %1 appears twice").arg(cmd);
        mnemonics.insert(cmd);
        const Shape shape{num(r, "ParametersNum"), num(r, "ParameterBits")};
        const long long mode = num(r, "EditMode");
        // The three tests go from general to specific, and at most one fault results per row.
        // EditMode 21 with {2, 32} passes the first two, as both are known, and fails the third
        // because that mode takes only {2, 48}.
        if (!kShapes.contains(shape))
            faults << QString("CmdTable %1: %2 parameters in %3 bits is no shape of the encoding")
                          .arg(cmd)
                          .arg(shape.count)
                          .arg(shape.bits);
        else if (!kShapesOfMode.contains(mode))
            faults << QString("CmdTable %1: EditMode %2 is no parameter kind").arg(cmd).arg(mode);
        else if (!kShapesOfMode.value(mode).contains(shape))
            faults << QString("CmdTable %1: EditMode %2 does not fit %3 parameters in %4 bits")
                          .arg(cmd)
                          .arg(mode)
                          .arg(shape.count)
                          .arg(shape.bits);
    }
    checkNonEmpty(c, "CmdTable", "Cmd", {"CmdName", "CmdClass", "Remark"}, faults);
    return faults;
}

// The reverse of commandCatalogue: that rule wants each command to have a known mode, this one
// wants each known mode to have a command. A mode added to kShapesOfMode therefore also needs a
// row in CmdTable.
QStringList everyEditModeCovered(const Content& c)
{
    QSet<long long> modes;
    for (const Row& r : c.rows("CmdTable"))
        modes.insert(num(r, "EditMode"));
    QStringList faults;
    for (auto it = kShapesOfMode.cbegin(); it != kShapesOfMode.cend(); ++it) {
        if (!modes.contains(it.key()))
            faults << QString("CmdTable: no command with EditMode %1").arg(it.key());
    }
    return faults;
}

QStringList everyShapeCovered(const Content& c)
{
    QList<Shape> shapes;
    for (const Row& r : c.rows("CmdTable"))
        shapes << Shape{num(r, "ParametersNum"), num(r, "ParameterBits")};
    QStringList faults;
    // Includes {0, 0}, so at least one command without parameters has to exist.
    for (const Shape& s : kShapes) {
        if (!shapes.contains(s))
            faults << QString("CmdTable: no command with %1 parameters in %2 bits")
                          .arg(s.count)
                          .arg(s.bits);
    }
    return faults;
}

QStringList commandWarnings(const Content& c)
{
    QStringList faults;
    // The number has no leading zero: "cP0" and "cP12" pass, "cP012" does not.
    static const QRegularExpression key("^cP(0|[1-9]\\d*)$");
    QSet<QString> seen;
    for (const Row& r : c.rows("CmdWarnTable")) {
        const QString k = str(r, "WarnNumber");
        if (!key.match(k).hasMatch())
            faults << QString("CmdWarnTable: \"%1\" is not a key \"cP%d\"").arg(k);
        if (seen.contains(k))
            faults << QString("CmdWarnTable: %1 appears twice").arg(k);
        seen.insert(k);
    }
    if (seen.isEmpty())
        faults << "CmdWarnTable is empty";
    checkNonEmpty(c, "CmdWarnTable", "WarnNumber", {"WarnName", "Description"}, faults);
    return faults;
}

QStringList userCategoriesEmpty(const Content& c)
{
    QStringList faults;
    for (const char* t : {"SelfDefineSettingTable", "SelfDefineSettingParametersTable"}) {
        // A table that cannot be opened would look empty too, but initTestCase fails on it before
        // this rule runs.
        if (!c.rows(t).isEmpty())
            faults << QString("%1 has %2 rows, none delivered").arg(t).arg(c.rows(t).size());
    }
    return faults;
}

// The text becomes the name of the data row and the position its index. A rule function runs only
// if it is entered here.
const QList<QPair<const char*, Rule>> kRules{
    {"every cell reads as its reader reads it", everyCellReads},
    {"parameters: addresses 0…349, each once", parameterAddresses},
    {"parameters: PageNumber Pr<category>.<offset>", parameterPageNumbers},
    {"parameters: Scope, default and value", parameterScopes},
    {"parameters: paired 24-bit values and partners", pairedParameters},
    {"named parameters have a remark", namedParametersExplained},
    {"parameters: the attribute rules have data", attributeRulesHaveData},
    {"Attribute hexadecimal", attributesHexadecimal},
    {"encoder parameters 4864…4913", encoderParameters},
    {"Pr parameters", prParameters},
    {"cam parameters", camParameters},
    {"drives and motors", drivesAndMotors},
    {"alarms and their causes", alarms},
    {"stop reasons", stopReasons},
    {"command catalogue", commandCatalogue},
    {"command catalogue: every EditMode", everyEditModeCovered},
    {"command catalogue: every shape", everyShapeCovered},
    {"command warnings", commandWarnings},
    {"user categories delivered empty", userCategoriesEmpty},
};

} // namespace

// Qt Test calls initTestCase first and cleanupTestCase last, and calls each function ending in
// _data before its namesake to supply the rows.
class TestContent : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void rule_data();
    void rule();
    void referencedParameter_data();
    void referencedParameter();

private:
    TestEnv m_env;
    // Written only by initTestCase; the tests read it.
    Content m_content;
};

// A failed check here makes Qt Test skip all the test functions, so the rules do not run on
// half-loaded content.
void TestContent::initTestCase()
{
    QVERIFY(m_env.openDatabase());
    ParaDb& db = ParaDb::instance();
    MessageSink sink;
    for (const TableDef& t : kTables) {
        // The reference stays valid because no other table is inserted into the hash until the
        // next pass.
        QList<Row>& rows = m_content.tables[t.name];
        ParaRecordset& rs = db.OpenRecordset("SELECT * FROM " + t.name);
        QVERIFY2(rs.isOpen(), qPrintable(t.name + ": " + db.errorDescription()));
        // Counts rows from 1, as the fault messages show them.
        for (int n = 1; !rs.atEnd(); rs.moveNext(), ++n) {
            Row row;
            for (const Column& col : t.columns) {
                QString text;
                long number = 0;
                const bool ok = col.number ? rs.number(col.name, number) : rs.text(col.name, text);
                if (!ok)
                    m_content.readFaults
                        << QString("%1 row %2: %3").arg(t.name).arg(n).arg(db.errorDescription());
                // The cell is stored even after a failed read, so each row has all its listed
                // columns and the rules need no test for absent ones.
                row.insert(col.name, col.number ? QVariant(qlonglong(number)) : QVariant(text));
            }
            rows << row;
        }
        rs.close();
        // An error left after the loop without any recorded cell fault ends the setup. Once a cell
        // fault exists, in this table or an earlier one, loading goes on and the rule
        // everyCellReads makes the run fail.
        QVERIFY2(db.errorDescription().isEmpty() || !m_content.readFaults.isEmpty(),
                 qPrintable(db.errorDescription()));
        qInfo("%s: %lld rows", qPrintable(t.name), qlonglong(rows.size()));
    }
}

void TestContent::cleanupTestCase()
{
    // The database object is a shared instance that outlives this class, so it has to be closed
    // explicitly.
    ParaDb::instance().Close();
}

void TestContent::rule_data()
{
    QTest::addColumn<int>("index");
    // Passes the index, since QFETCH needs a type known to the meta-object system and an int is
    // one already.
    for (int i = 0; i < kRules.size(); ++i)
        QTest::newRow(kRules[i].first) << i;
}

void TestContent::rule()
{
    QFETCH(int, index);
    const QStringList faults = kRules[index].second(m_content);
    // Limits the message, not the check: with 45 faults it shows 40 and "… and 5 more".
    constexpr int kShown = 40;
    QStringList shown = faults.mid(0, kShown);
    if (faults.size() > kShown)
        shown << QString("… and %1 more").arg(faults.size() - kShown);
    QVERIFY2(faults.isEmpty(), qPrintable("\n" + shown.join('\n')));
}

void TestContent::referencedParameter_data()
{
    // Addresses other screens use, and words one of which a fitting name contains.
    QTest::addColumn<int>("address");
    QTest::addColumn<QStringList>("words");

    // The address becomes the name of the data row, so a single parameter can be picked on the
    // command line.
    const auto add = [](int address, const QStringList& words) {
        QTest::addRow("%d", address) << address << words;
    };
    add(1, {"控制模式"});
    add(2, {"自动调整"});
    add(3, {"刚性"});
    add(4, {"惯量"});
    add(6, {"极性"});
    add(11, {"脉冲"});
    for (int a : {25, 30})
        add(a, {"位置环增益"});
    for (int a : {26, 31})
        add(a, {"速度环增益"});
    for (int a : {27, 32})
        add(a, {"积分"});
    for (int a : {29, 34})
        add(a, {"转矩滤波"});
    add(35, {"速度前馈"});
    add(37, {"转矩前馈"});
    add(40, {"切换"});
    for (int a : {28, 33, 36, 38, 39})
        add(a, {"增益", "滤波", "前馈"});
    for (int a : {95, 96, 98, 99})
        add(a, {"速度"});
    add(107, {"加速"});
    add(108, {"减速"});
    // One of the words is enough; the name need not contain both.
    add(109, {"S字", "加减速"});
    add(219, {"速度"});
    add(231, {"模式"});
    add(235, {"行程"});
    add(236, {"间歇"});
    add(237, {"次数"});
    for (int a = 125; a <= 140; ++a)
        add(a, {"SI"});
    for (int a = 169; a <= 172; ++a)
        add(a, {"SO"});
    // Named, so the dependent presence rule and the pairs have something to show.
    for (int a :
         {255, 256, 257, 260, 261, 262, 263, 264, 265, 266, 267, 268, 269, 270, 272, 273, 275})
        add(a, {""});
}

void TestContent::referencedParameter()
{
    QFETCH(int, address);
    QFETCH(QStringList, words);
    QString name;
    bool found = false;
    // Goes through all rows without stopping, so for a repeated address the name of the last row
    // counts.
    for (const Row& r : m_content.rows("ParametersTable")) {
        if (num(r, "Address") == address) {
            name = str(r, "Name").trimmed();
            found = true;
        }
    }
    // Missing, unnamed and wrongly named are checked in this order, so that the message tells
    // which of them applies.
    QVERIFY2(found, "address missing");
    QVERIFY2(!name.isEmpty(), "unnamed");
    // Only the name is turned to upper case. A word in the list must itself be in upper case, such
    // as "SI", or it could not match.
    const bool fits = std::any_of(words.begin(), words.end(),
                                  [&](const QString& w) { return name.toUpper().contains(w); });
    QVERIFY2(fits,
             qPrintable(QString("name \"%1\" contains none of: %2").arg(name, words.join(", "))));
}

// Runs without a GUI application object. The class is declared in this source file, so the moc
// output has to be included after it for its slots to be known.
QTEST_GUILESS_MAIN(TestContent)
#include "tst_content.moc"
