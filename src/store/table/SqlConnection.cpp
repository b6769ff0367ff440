#include "store/table/SqlConnection.h"

#include "store/table/DatabaseAddress.h"
#include "store/table/TableLocation.h"
#include "text/QvError.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
QAtomicInt connectionCounter;

// The engine's own message; the driver's ("Unable to fetch row") only when there is none. A
// password the message may repeat is never shown.
QString describe(const QSqlError& error)
{
    const QString engine = error.databaseText().trimmed();
    return DatabaseAddress::redact(engine.isEmpty() ? error.driverText().trimmed() : engine);
}

// A write killed before its commit leaves a journal that the first reader must roll back; a
// connection that may only read cannot, and would refuse to read at all. Where the file may be
// written, a connection of its own reads it once first, which rolls the journal back as any
// program opening the file would.
void rollBackInterruptedWrite(const QString& filePath)
{
    const QFileInfo journal(filePath + u"-journal"_s);
    const QFileInfo file(filePath);
    if (!journal.exists() || journal.size() == 0 || !file.isWritable()
        || !QFileInfo(file.absolutePath()).isWritable())
        return;
    try {
        SqlConnection writer(filePath, SqlConnection::Mode::OpenExisting);
        writer.column(u"SELECT COUNT(*) FROM sqlite_schema"_s);
    } catch (const std::exception&) {
        // The read-only connection then says what is wrong with the file.
    }
}
} // namespace

SqlConnection::SqlConnection(const QString& filePath, Mode mode)
    : filePath_(filePath)
    , name_(u"quorvane-%1"_s.arg(connectionCounter.fetchAndAddRelaxed(1)))
{
    if (DatabaseAddress::isAddress(filePath)) {
        openPostgres(filePath, mode);
        return;
    }
    if (mode == Mode::ReadOnly)
        rollBackInterruptedWrite(filePath);
    db_ = QSqlDatabase::addDatabase(u"QSQLITE"_s, name_);
    if (!db_.isValid())
        throw QvError(u"The SQLite driver of Qt is not installed"_s);
    // A URI lets SQLite open the file without creating it: a missing table is an error,
    // never a new empty file.
    QUrl uri = QUrl::fromLocalFile(filePath);
    uri.setQuery(mode == Mode::Create             ? u"mode=rwc"_s
                         : mode == Mode::ReadOnly ? u"mode=ro"_s
                                                  : u"mode=rw"_s);
    db_.setConnectOptions(u"QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1"_s.arg(kBusyWait.count()));
    db_.setDatabaseName(uri.toString(QUrl::FullyEncoded));
    if (!db_.open())
        throw QvError(u"Cannot open %1: %2"_s.arg(filePath, describe(db_.lastError())));
}

void SqlConnection::openPostgres(const QString& shown, Mode mode)
{
    const DatabaseAddress address = TableLocation::addressShownAs(shown);
    engine_ = SqlDialect::Engine::PostgreSQL;
    filePath_ = address.shown();
    db_ = QSqlDatabase::addDatabase(u"QPSQL"_s, name_);
    if (!db_.isValid())
        throw QvError(u"Cannot open %1: the PostgreSQL driver of Qt is not installed (Debian's "
                      u"package libqt6sql6-psql)"_s.arg(filePath_));
    // Only what the address names: libpq finds the rest (~/.pgpass, PGPASSWORD, the service
    // file, PGHOST and the like) as every PostgreSQL client does.
    if (!address.host().isEmpty())
        db_.setHostName(address.host());
    if (address.port() > 0)
        db_.setPort(address.port());
    db_.setDatabaseName(address.databaseName());
    if (!address.userName().isEmpty())
        db_.setUserName(address.userName());
    if (address.hasPassword())
        db_.setPassword(address.password());
    db_.setConnectOptions(address.options().join(u';'));
    if (!db_.open()) {
        const QString why = describe(db_.lastError());
        throw QvError(u"Cannot open %1: %2"_s.arg(filePath_, why));
    }
    // Texts travel as UTF-8 and dates as ISO dates whatever the server's defaults.
    execNative(u"SET client_encoding = 'UTF8'"_s);
    execNative(u"SET DateStyle = 'ISO, YMD'"_s);
    // The server's notices ("already exists, skipping") are no news for the user.
    execNative(u"SET client_min_messages = warning"_s);
    if (mode == Mode::ReadOnly)
        execNative(u"SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"_s);
}

SqlConnection::~SqlConnection()
{
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

QSqlQuery SqlConnection::exec(const QString& sql, const QVariantList& values)
{
    QSqlQuery query(db_);
    // Read front to back only: otherwise Qt keeps a copy of every row read so far, so that a
    // query over the whole table holds the whole table.
    query.setForwardOnly(true);
    const QString statement = this->sql(sql);
    if (statement.isEmpty())
        return query; // nothing to say in this engine's words
    // What is there already is not made again: on the server even "IF NOT EXISTS" waits for
    // every other program's transaction on the table, a check's under way among them.
    if (isPostgres() && alreadyThere(statement))
        return query;
    // The server prepares queries and changes of rows only, never a change of the tables: a
    // statement without values runs at once.
    if (isPostgres() && values.isEmpty()) {
        if (!query.exec(statement))
            throw QvError(errorText(query));
        return query;
    }
    if (!query.prepare(statement))
        throw QvError(errorText(query));
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw QvError(errorText(query));
    return query;
}

QVariantList SqlConnection::column(const QString& sql, const QVariantList& values)
{
    QSqlQuery query = exec(sql, values);
    QVariantList result;
    while (query.next())
        result.append(query.value(0));
    requireNoError(query);
    return result;
}

bool SqlConnection::alreadyThere(const QString& statement)
{
    static const QRegularExpression making(
            u"^\\s*CREATE\\s+(?:UNIQUE\\s+)?(?:TABLE|INDEX)\\s+IF\\s+NOT\\s+EXISTS\\s+(\\w+)"_s,
            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch made = making.match(statement);
    if (!made.hasMatch())
        return false;
    QSqlQuery query(db_);
    query.prepare(u"SELECT to_regclass(lower(?)) IS NOT NULL"_s);
    query.addBindValue(made.captured(1));
    if (!query.exec() || !query.next())
        throw QvError(errorText(query));
    return query.value(0).toBool();
}

QString SqlConnection::sql(const QString& sqliteStatement) const
{
    return SqlDialect::translate(engine_, sqliteStatement);
}

void SqlConnection::prepare(QSqlQuery& query, const QString& sqliteStatement) const
{
    if (!query.prepare(sql(sqliteStatement)))
        throw QvError(errorText(query));
}

void SqlConnection::execNative(const QString& statement)
{
    QSqlQuery query(db_);
    if (!query.exec(statement))
        throw QvError(errorText(query));
}

bool SqlConnection::hasTable(const QString& name)
{
    return !column(SqlDialect::hasTableQuery(engine_), {name}).isEmpty();
}

void SqlConnection::transaction(Begin begin)
{
    // Inside a transaction, a savepoint: what is done within it commits with the outer one and
    // can be undone alone.
    if (depth_ > 0)
        exec(u"SAVEPOINT qv_%1"_s.arg(depth_));
    else if (isPostgres())
        // The server's row locks do what SQLite's lock for writing does; a deferred reading
        // sees one state of the tables throughout.
        execNative(begin == Begin::Immediate ? u"BEGIN"_s
                                             : u"BEGIN ISOLATION LEVEL REPEATABLE READ"_s);
    else
        exec(begin == Begin::Immediate ? u"BEGIN IMMEDIATE"_s : u"BEGIN"_s);
    ++depth_;
}

void SqlConnection::commit()
{
    if (depth_ > 1) {
        exec(u"RELEASE qv_%1"_s.arg(depth_ - 1));
        --depth_;
        return;
    }
    // A commit refused as busy leaves the transaction as it was, to be committed again.
    const auto deadline = std::chrono::steady_clock::now() + kCommitPatience;
    for (;;) {
        try {
            exec(u"COMMIT"_s);
            break;
        } catch (const QvError& error) {
            if (!isBusy(error) || std::chrono::steady_clock::now() >= deadline)
                throw;
        }
    }
    --depth_;
}

void SqlConnection::rollback() noexcept
{
    if (depth_ == 0)
        return;
    --depth_;
    QSqlQuery query(db_);
    if (depth_ == 0) {
        query.exec(u"ROLLBACK"_s);
        return;
    }
    query.exec(u"ROLLBACK TO qv_%1"_s.arg(depth_));
    query.exec(u"RELEASE qv_%1"_s.arg(depth_));
}

void SqlConnection::setBusyWait(std::chrono::milliseconds wait)
{
    // On a server the wait is for another session's row locks; the number is this program's own.
    if (engine_ == SqlDialect::Engine::PostgreSQL)
        execNative(u"SET lock_timeout = %1"_s.arg(wait.count()));
    else
        exec(u"PRAGMA busy_timeout = %1"_s.arg(wait.count()));
}

bool SqlConnection::isBusy(const std::exception& error)
{
    // SQLite's words, and the server's when a lock was waited for in vain (lock_timeout).
    const QString text = QString::fromUtf8(error.what());
    return text.contains(u"database is locked"_s)
            || text.contains(u"canceling statement due to lock timeout"_s);
}

void SqlConnection::requireNoError(const QSqlQuery& query)
{
    if (query.lastError().isValid())
        throw QvError(errorText(query));
}

QString SqlConnection::errorText(const QSqlQuery& query)
{
    return describe(query.lastError());
}

} // namespace Quorvane
