/*
 * Runs SQL on one keyed SQLite database and hands out result rows through a single recordset.
 * OpenRecordset() prepares, binds and makes the first step; the recordset then reads cells
 * straight from the live statement and steps it on, while Execute() runs a statement of its own to
 * the end. Both classes report through the one m_error, which Connect(), OpenRecordset() and
 * Execute() clear at their start. readRows() joins these steps into a loop and shows the error to
 * the user.
 */
#include "paramdb/ParaDb.h"

#include "shell/AppGlobals.h"
#include "shell/EnvSettings.h"
#include "shell/Messages.h"

#include <sqlite3.h>

#include <QCoreApplication>

namespace {

const QString kNotOpen = QStringLiteral("the parameter database is not open");
const QString kNoRow = QStringLiteral("no current row (the result set is closed or at its end)");

QString engineError(sqlite3* db)
{
    // The text belongs to the connection and later calls replace it, so it is copied here; callers
    // fetch it before they finalize or close.
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// Index of the column named so (ignoring ASCII case, as field names are), or -1.
int columnIndex(sqlite3_stmt* stmt, const char* column)
{
    // With duplicate column names the first one wins.
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        if (sqlite3_stricmp(sqlite3_column_name(stmt, i), column) == 0)
            return i;
    }
    return -1;
}

bool bind(sqlite3_stmt* stmt, const QVariantList& params)
{
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params.at(i);
        // SQLite numbers parameters from 1, the list from 0.
        const int slot = i + 1;
        int rc = SQLITE_OK;
        switch (v.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            rc = sqlite3_bind_null(stmt, slot);
            break;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            rc = sqlite3_bind_int64(stmt, slot, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt, slot, v.toDouble());
            break;
        default: {
            // A variant that has a type but no value becomes NULL; other types are stored as their
            // text.
            if (v.isNull()) {
                rc = sqlite3_bind_null(stmt, slot);
                break;
            }
            const QByteArray text = v.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the array dies
            // at the end of this block.
            rc =
                sqlite3_bind_text(stmt, slot, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            break;
        }
        }
        if (rc != SQLITE_OK)
            return false;
    }
    return true;
}

} // namespace

bool ParaRecordset::isOpen() const
{
    return m_stmt != nullptr;
}

bool ParaRecordset::atEnd() const
{
    return m_atEnd;
}

void ParaRecordset::moveNext()
{
    // The end must be respected: stepping a finished statement again would start it over from the
    // first row.
    if (!m_stmt || m_atEnd)
        return;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return;
    // A failed step ends the set too, so loops on atEnd() stop; only m_error tells a failure from
    // the last row.
    m_atEnd = true;
    if (rc != SQLITE_DONE)
        ParaDb::instance().m_error = engineError(sqlite3_db_handle(m_stmt));
}

// The common gate of text() and number(): gives the column's index only when there is a current
// row, the column exists and its cell is not NULL. Otherwise it returns -1 with the reason in
// m_error; wanted only completes the message.
int ParaRecordset::cell(const char* column, const char* wanted) const
{
    QString& error = ParaDb::instance().m_error;
    if (!m_stmt || m_atEnd) {
        error = kNoRow;
        return -1;
    }
    const int i = columnIndex(m_stmt, column);
    if (i < 0) {
        error = QStringLiteral("no column named %1").arg(QLatin1String(column));
        return -1;
    }
    if (sqlite3_column_type(m_stmt, i) == SQLITE_NULL) {
        error = QStringLiteral("column %1 holds an empty cell (no value), which cannot be read "
                               "as %2")
                    .arg(QLatin1String(column), QLatin1String(wanted));
        return -1;
    }
    return i;
}

bool ParaRecordset::text(const char* column, QString& out)
{
    const int i = cell(column, "text");
    if (i < 0)
        return false;
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
    // The length is asked for after the text, so it counts UTF-8 bytes. The copy is needed because
    // SQLite's buffer lasts only until the statement moves on or is finalized.
    out = QString::fromUtf8(bytes, sqlite3_column_bytes(m_stmt, i));
    return true;
}

// Converts by the type stored in the cell, not the column's declared one. On failure out keeps its
// old value.
bool ParaRecordset::number(const char* column, long& out)
{
    const int i = cell(column, "a number");
    if (i < 0)
        return false;
    QString& error = ParaDb::instance().m_error;
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER:
        out = long(sqlite3_column_int64(m_stmt, i));
        return true;
    case SQLITE_FLOAT:
        // The fraction is cut off towards zero: 2.9 gives 2 and -2.9 gives -2.
        out = long(sqlite3_column_double(m_stmt, i));
        return true;
    case SQLITE_TEXT: {
        bool ok = false;
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
        const QString text = QString::fromUtf8(bytes, sqlite3_column_bytes(m_stmt, i));
        // Spaces around the digits are accepted, so " 42 " gives 42; "4.5" and an empty text are
        // refused.
        const long value = text.trimmed().toLong(&ok);
        if (ok) {
            out = value;
            return true;
        }
        error = QStringLiteral("column %1 holds \"%2\", which is not a number")
                    .arg(QLatin1String(column), text);
        return false;
    }
    default:
        error = QStringLiteral("column %1 holds binary data, which is not a number")
                    .arg(QLatin1String(column));
        return false;
    }
}

void ParaRecordset::close()
{
    // Finalizing a null statement does nothing, so closing twice is harmless.
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    m_atEnd = true;
}

ParaDb& ParaDb::instance()
{
    // Built on the first call and destroyed at program exit, which closes the database.
    static ParaDb db;
    return db;
}

ParaDb::~ParaDb()
{
    Close();
}

bool ParaDb::Connect(const QString& path, const QString& key)
{
    Close();
    m_error.clear();
    // Without SQLITE_OPEN_CREATE a missing file stays missing instead of becoming an empty
    // database.
    const QByteArray file = path.toUtf8();
    int rc = sqlite3_open_v2(file.constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        const QByteArray secret = key.toUtf8();
        // The key has to be set before the first read of the file.
        rc = sqlite3_key(m_db, secret.constData(), int(secret.size()));
    }
    // The key is only checked when a page is read: a wrong key fails here with
    // "file is encrypted or is not a database".
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite leaves a handle even when opening fails, unless it had no memory for one. The
        // message must be taken before the handle is closed.
        m_error = m_db ? engineError(m_db) : QStringLiteral("out of memory");
        sqlite3_close(m_db);
        m_db = nullptr;
        showMessage(QStringLiteral("Connect database fault!"), {}, MsgIcon::Warning);
        return false;
    }
    return true;
}

bool ParaDb::IsOpen() const
{
    return m_db != nullptr;
}

// Returns the same recordset object on every path, so a new call ends the rows of the one before.
// A failure shows as a closed set with m_error filled.
ParaRecordset& ParaDb::OpenRecordset(const QString& sql, const QVariantList& params)
{
    m_recordset.close();
    m_error.clear();
    if (!m_db) {
        m_error = kNotOpen;
        return m_recordset;
    }
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
        m_error = engineError(m_db);
        return m_recordset;
    }
    // SQLite takes an unbound parameter as NULL, so a missing value would pass unnoticed without
    // this test.
    if (sqlite3_bind_parameter_count(stmt) != params.size()) {
        m_error = QStringLiteral("the statement takes %1 values, %2 given")
                      .arg(sqlite3_bind_parameter_count(stmt))
                      .arg(params.size());
        sqlite3_finalize(stmt);
        return m_recordset;
    }
    if (!bind(stmt, params)) {
        m_error = engineError(m_db);
        sqlite3_finalize(stmt);
        return m_recordset;
    }
    // The first step is made here, so the first row is current on return and run-time errors
    // surface at once.
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        m_error = engineError(m_db);
        sqlite3_finalize(stmt);
        return m_recordset;
    }
    // A statement without result columns leaves the set closed, without an error.
    if (sqlite3_column_count(stmt) == 0) {
        sqlite3_finalize(stmt);
        return m_recordset;
    }
    m_recordset.m_stmt = stmt;
    // A query without rows gives an open set that is already at its end, not a closed one.
    m_recordset.m_atEnd = rc == SQLITE_DONE;
    return m_recordset;
}

bool ParaDb::IsRecordsetOpen() const
{
    return m_recordset.isOpen();
}

// Returns 1 for success and 0 for failure, not a number of rows. An open recordset is left as it
// is.
int ParaDb::Execute(const QString& sql, const QVariantList& params)
{
    m_error.clear();
    if (!m_db) {
        m_error = kNotOpen;
        return 0;
    }
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, &tail) != SQLITE_OK) {
        m_error = engineError(m_db);
        return 0;
    }
    // tail points behind the first statement. "DELETE FROM a; DELETE FROM b" is refused before
    // anything has run, while a closing semicolon or blanks pass.
    if (!QByteArray(tail).trimmed().isEmpty()) {
        m_error = QStringLiteral("one statement at a time");
        sqlite3_finalize(stmt);
        return 0;
    }
    if (sqlite3_bind_parameter_count(stmt) != params.size()) {
        m_error = QStringLiteral("the statement takes %1 values, %2 given")
                      .arg(sqlite3_bind_parameter_count(stmt))
                      .arg(params.size());
        sqlite3_finalize(stmt);
        return 0;
    }
    // SQLITE_ROW only lets the loop start; a failed bind skips it. Rows the statement returns are
    // stepped over and dropped.
    int rc = bind(stmt, params) ? SQLITE_ROW : SQLITE_ERROR;
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE)
        m_error = engineError(m_db);
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? 1 : 0;
}

void ParaDb::Close()
{
    // The statement has to go first: SQLite refuses to close a connection that still has one.
    m_recordset.close();
    sqlite3_close(m_db);
    m_db = nullptr;
}

// Calls row for each row until it returns false. The callback works on the shared recordset, so it
// must not open another one: that would replace the rows being read here.
bool ParaDb::readRows(const QString& sql, const QVariantList& params,
                      const std::function<bool(ParaRecordset&)>& row, const QString& closedText)
{
    ParaRecordset& rs = OpenRecordset(sql, params);
    if (!rs.isOpen()) {
        // Closed without an error means the statement has no result columns; the caller's own text
        // is shown for that.
        if (m_error.isEmpty())
            showMessage(closedText);
        else
            showConnectionError();
        return false;
    }
    for (; !rs.atEnd(); rs.moveNext()) {
        if (!row(rs)) {
            rs.close();
            showConnectionError();
            return false;
        }
    }
    rs.close();
    // Catches a step that failed in moveNext(), which ends the loop just like the last row does.
    // An error that the callback left in m_error while returning true also counts as a failure.
    if (!m_error.isEmpty()) {
        showConnectionError();
        return false;
    }
    return true;
}

QString ParaDb::errorDescription() const
{
    return m_error;
}

void ParaDb::showConnectionError() const
{
    showMessage(QStringLiteral("Connection error:") + m_error);
}

bool ParaDb::openAtStartup()
{
    const QString path = programFolder() + QStringLiteral("/TarvoDB.mdb");
    // On failure Connect() has already shown a message of its own; the one below follows it.
    if (Connect(path, EnvSettings::read(EnvSettings::kDatabasePassword)))
        return true;
    showMessage(QCoreApplication::translate("ParaDb", "数据库连接失败，请检查数据库路径或名称!"));
    return false;
}
