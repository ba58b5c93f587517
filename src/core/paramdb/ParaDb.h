#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>

struct sqlite3;
struct sqlite3_stmt;

// The shared result set of the parameter database. Walk it with atEnd()/moveNext();
// a fetch that fails (no such column, an empty cell, a text read as number, no current row)
// returns false and leaves the description in ParaDb::errorDescription(). A step that fails
// ends the walk (atEnd) and leaves its description there too.
class ParaRecordset
{
public:
    [[nodiscard]] bool isOpen() const;
    [[nodiscard]] bool atEnd() const;
    void moveNext();
    [[nodiscard]] bool text(const char* column, QString& out);
    [[nodiscard]] bool number(const char* column, long& out);
    void close();

private:
    friend class ParaDb;
    // Index of a column of the current row holding a value; -1 (error set) otherwise.
    [[nodiscard]] int cell(const char* column, const char* wanted) const;
    sqlite3_stmt* m_stmt = nullptr;
    bool m_atEnd = true;
};

// The program-wide connection to "TarvoDB.mdb" and its one shared result set.
// Every value in a statement is a bound parameter ('?'), never joined into the text.
class ParaDb
{
public:
    static ParaDb& instance();

    // Closes an open connection, then opens the file with the key. Shows
    // "Connect database fault!" (warning icon) when it is not open afterwards.
    bool Connect(const QString& path, const QString& key);
    [[nodiscard]] bool IsOpen() const;
    // Closes the shared result set if open, then opens it on the statement. A failure
    // (connection closed, bad statement, engine error) leaves the set closed and
    // errorDescription() set; a statement without result columns leaves it closed with an
    // empty description.
    ParaRecordset& OpenRecordset(const QString& sql, const QVariantList& params = {});
    [[nodiscard]] bool IsRecordsetOpen() const;
    // Runs a statement without records. Returns 1; a failure leaves errorDescription() set
    // and returns 0.
    int Execute(const QString& sql, const QVariantList& params = {});
    void Close();

    // The reading pattern: runs the query and hands each row to `row` until the end, or
    // until `row` returns false (a fetch failed). A failing query, fetch or step shows
    // "Connection error:" with the description; a set that does not open shows closedText.
    // Rows taken before a failure stay taken. False on any failure.
    bool readRows(const QString& sql, const QVariantList& params,
                  const std::function<bool(ParaRecordset&)>& row,
                  const QString& closedText = QStringLiteral("Recordset State is closed"));

    [[nodiscard]] QString errorDescription() const;
    // "Connection error:" followed by the engine's description, no caption.
    void showConnectionError() const;

    // Start-up: open the file in the program folder with the password setting; on
    // failure shows both start-up messages and the program runs on without it.
    bool openAtStartup();

private:
    ParaDb() = default;
    ~ParaDb();
    sqlite3* m_db = nullptr;
    ParaRecordset m_recordset;
    QString m_error;
    friend class ParaRecordset;
};
