// Builds the encrypted parameter database from the schema and one tab-separated file per
// table: vantro-makedb <output> <schema.sql> <Table.tsv>...
// The file is written under a temporary name and renamed when complete, so a failed build
// never leaves a half file; a malformed line is reported as file:line.

#include "shell/EnvSettings.h"

#include <sqlite3.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Thrown by whichever step finds the problem and caught in main, which prints it as "where: what";
// where is a path, a file:line or a word such as "schema".
struct Failure
{
    std::string where;
    std::string what;
};

struct Column
{
    std::string name;
    bool integer = false;
};

// Binary mode keeps carriage returns in the text on every platform, so load can reject them. An
// empty file gives an empty string, not a failure.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Failure{path.string(), "cannot be read"};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool validUtf8(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte tells how many continuation bytes follow: 0xC3 gives 1, 0xE2 gives 2. A
        // stray continuation byte such as 0x80 matches no pattern and gets 4, which the next test
        // rejects.
        const size_t extra = c < 0x80             ? 0
                             : (c & 0xE0) == 0xC0 ? 1
                             : (c & 0xF0) == 0xE0 ? 2
                             : (c & 0xF8) == 0xF0 ? 3
                                                  : 4;
        // A sequence cut off by the end of the string fails here, before s[i + k] could run past
        // it: with 2 bytes left and extra = 2, 2 <= 2 returns false.
        if (extra > 3 || s.size() - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += extra + 1;
    }
    return true;
}

// Decodes \t, \n and \\; nullopt for a field that is exactly \N (NULL).
std::optional<std::string> unescape(const std::string& field, const std::string& where)
{
    // Only a whole field of \N is NULL; an empty field stays an empty string, and \N inside a
    // longer field is an unknown escape.
    if (field == "\\N")
        return std::nullopt;
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out += field[i];
            continue;
        }
        // A backslash that ends the field yields '\0' here, so it lands in the default case and
        // fails.
        const char next = i + 1 < field.size() ? field[i + 1] : '\0';
        switch (next) {
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            throw Failure{where, "unknown escape \"\\" + std::string(1, next) + "\""};
        }
        ++i;
    }
    return out;
}

// Empty fields are kept: a, two tabs and b give three fields. An empty line gives one empty field,
// so a blank line fails the field count in load unless the table has a single column.
std::vector<std::string> split(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        // Without a further tab, tab is npos and the count reaches past the rest of the line,
        // which substr cuts at the end.
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

// The whole text must be a number in range: from_chars takes no leading space or plus sign, ptr !=
// end catches "12x", and ec catches overflow of long long.
std::optional<long long> parseInteger(const std::string& text)
{
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

class Database
{
public:
    explicit Database(const fs::path& path)
    {
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK)
            fail(path.string());
        // The key has to be set before the first statement reads or writes the file. The length
        // leaves out the terminating zero.
        const char* key = EnvSettings::kDatabasePassword.defaultValue;
        if (sqlite3_key(m_db, key, int(std::char_traits<char>::length(key))) != SQLITE_OK)
            fail(path.string());
    }
    ~Database() { sqlite3_close(m_db); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void exec(const std::string& sql, const std::string& where)
    {
        char* message = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            const std::string text = message ? message : sqlite3_errmsg(m_db);
            sqlite3_free(message);
            throw Failure{where, text};
        }
    }

    // The caller owns the statement and must finalize it; an open one would keep sqlite3_close
    // from closing the handle.
    sqlite3_stmt* prepare(const std::string& sql, const std::string& where)
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            fail(where);
        return stmt;
    }

    [[noreturn]] void fail(const std::string& where) const
    {
        throw Failure{where, m_db ? sqlite3_errmsg(m_db) : "out of memory"};
    }

    std::set<std::string> tables()
    {
        std::set<std::string> names;
        sqlite3_stmt* stmt =
            prepare("SELECT name FROM sqlite_master WHERE type = 'table'", "schema");
        while (sqlite3_step(stmt) == SQLITE_ROW)
            names.insert(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        return names;
    }

    std::vector<Column> columns(const std::string& table, const std::string& where)
    {
        std::vector<Column> result;
        // The query is compiled but not stepped: preparing it is enough to learn the column names
        // and declared types in table order.
        sqlite3_stmt* stmt = prepare("SELECT * FROM \"" + table + "\"", where);
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const char* type = sqlite3_column_decltype(stmt, i);
            result.push_back(
                {sqlite3_column_name(stmt, i), type && std::string(type) == "INTEGER"});
        }
        sqlite3_finalize(stmt);
        return result;
    }

    // The file's stem picks the table, so Alarm.tsv fills "Alarm". The first line builds the
    // insert statement and later lines run it once each; a bad line stops the build.
    void load(const fs::path& file, const std::set<std::string>& tables)
    {
        const std::string table = file.stem().string();
        const std::string name = file.string();
        if (!tables.count(table))
            throw Failure{name, "no table \"" + table + "\" in the schema"};
        const std::vector<Column> cols = columns(table, name);

        std::istringstream in(readFile(file));
        std::string line;
        int lineNo = 0;
        std::string insert;
        sqlite3_stmt* stmt = nullptr;
        try {
            while (std::getline(in, line)) {
                ++lineNo;
                const std::string where = name + ":" + std::to_string(lineNo);
                if (!validUtf8(line))
                    throw Failure{where, "not UTF-8"};
                // A file with CRLF line ends would otherwise carry the \r into the last field of
                // each row, since getline removes only the \n.
                if (line.find('\r') != std::string::npos)
                    throw Failure{where, "carriage return in the line"};
                const std::vector<std::string> fields = split(line);
                if (lineNo == 1) {
                    std::string expected, names;
                    for (const Column& c : cols) {
                        expected += (expected.empty() ? "" : "\t") + c.name;
                        names += std::string(names.empty() ? "" : ", ") + "\"" + c.name + "\"";
                    }
                    if (line != expected)
                        throw Failure{where, "header does not name the columns of the schema: " +
                                                 expected};
                    insert = "INSERT INTO \"" + table + "\" (" + names + ") VALUES (?";
                    for (size_t i = 1; i < cols.size(); ++i)
                        insert += ", ?";
                    insert += ")";
                    stmt = prepare(insert, where);
                    continue;
                }
                if (fields.size() != cols.size())
                    throw Failure{where, std::to_string(fields.size()) + " fields, " +
                                             std::to_string(cols.size()) + " expected"};
                sqlite3_reset(stmt);
                sqlite3_clear_bindings(stmt);
                for (size_t i = 0; i < cols.size(); ++i) {
                    const std::optional<std::string> value = unescape(fields[i], where);
                    const int slot = int(i) + 1;
                    if (!value) {
                        sqlite3_bind_null(stmt, slot);
                    } else if (cols[i].integer) {
                        const std::optional<long long> number = parseInteger(*value);
                        if (!number)
                            throw Failure{where, "column " + cols[i].name + ": \"" + *value +
                                                     "\" is not an integer"};
                        sqlite3_bind_int64(stmt, slot, *number);
                    } else {
                        // value dies at the end of this pass, before the step, so SQLite has to
                        // take its own copy.
                        sqlite3_bind_text(stmt, slot, value->data(), int(value->size()),
                                          SQLITE_TRANSIENT);
                    }
                }
                if (sqlite3_step(stmt) != SQLITE_DONE)
                    fail(where);
            }
            if (lineNo == 0)
                throw Failure{name, "empty file (the first line names the columns)"};
        } catch (...) {
            // Finalizing on the way out lets the destructor close the database; finalizing a null
            // statement, as when the header is wrong, does nothing.
            sqlite3_finalize(stmt);
            throw;
        }
        sqlite3_finalize(stmt);
    }

private:
    sqlite3* m_db = nullptr;
};

// db is closed when this returns or throws, so main can rename or remove the file afterwards.
void build(const fs::path& output, const fs::path& schema, const std::vector<fs::path>& files)
{
    Database db(output);
    db.exec(readFile(schema), schema.string());
    const std::set<std::string> tables = db.tables();
    std::set<std::string> loaded;
    // One transaction spans all the data files, so the rows are committed together and not one
    // insert at a time.
    db.exec("BEGIN", output.string());
    for (const fs::path& f : files) {
        db.load(f, tables);
        loaded.insert(f.stem().string());
    }
    for (const std::string& t : tables) {
        if (!loaded.count(t))
            throw Failure{schema.string(), "table \"" + t + "\" has no data file"};
    }
    db.exec("COMMIT", output.string());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: vantro-makedb <output> <schema.sql> <Table.tsv>...\n";
        return 2;
    }
    const fs::path output = argv[1];
    fs::path partial = output;
    // Appended to the full name, so out.db becomes out.db.part in the same directory and the
    // rename stays within one directory.
    partial += ".part";
    std::vector<fs::path> files(argv + 3, argv + argc);
    std::error_code ec;
    // A leftover from an interrupted run would already hold the schema's tables. A missing file is
    // no error, and ec is ignored.
    fs::remove(partial, ec);
    try {
        build(partial, argv[2], files);
        // An earlier output stays in place until this point.
        fs::rename(partial, output);
    } catch (const Failure& f) {
        std::cerr << f.where << ": " << f.what << '\n';
        fs::remove(partial, ec);
        return 1;
    } catch (const fs::filesystem_error& e) {
        std::cerr << output.string() << ": " << e.code().message() << '\n';
        fs::remove(partial, ec);
        return 1;
    }
    return 0;
}
