#pragma once

#include "store/table/SqlDialect.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <chrono>

class QSqlQuery;

namespace Quorvane {

// One connection to a table file, opened for reading and writing but never creating the file
// (unless asked to), removed again when the object goes. Errors raise QvError with the engine's
// message.
//
// The "file" may also be a PostgreSQL database's address (DatabaseAddress, as TableFile::path
// gives it for a folder whose table lives there): the connection is then one to that database
// through Qt's QPSQL driver, and every statement given in SQLite's words is said in
// PostgreSQL's on the way (SqlDialect). Create and OpenExisting are the same there; ReadOnly
// makes every transaction of the session read-only.
class SqlConnection
{
public:
    enum class Mode {
        OpenExisting,
        Create,
        ReadOnly // the file is only read: any write fails, and no lock for writing is taken
    };
    // How an outermost transaction takes its lock; one inside another is a savepoint either way.
    enum class Begin {
        Immediate, // the lock for writing at once: a busy table is waited for before any work
        Deferred   // none until a first write: one state of the table read, for a dry run say
    };

    SqlConnection(const QString& filePath, Mode mode = Mode::OpenExisting);
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    QSqlDatabase& database() { return db_; }
    // The file's path, or the database's address as shown (without its password).
    QString filePath() const { return filePath_; }
    SqlDialect::Engine engine() const { return engine_; }
    bool isPostgres() const { return engine_ == SqlDialect::Engine::PostgreSQL; }
    // A statement in SQLite's words as this connection's engine says it.
    QString sql(const QString& sqliteStatement) const;
    // Prepares a query of this connection with sql(statement); raises QvError when it cannot.
    void prepare(QSqlQuery& query, const QString& sqliteStatement) const;
    // Runs a statement of the engine's own words as it is (no bound values, no translation).
    void execNative(const QString& statement);

    // Runs one statement with bound values and returns the executed query.
    QSqlQuery exec(const QString& sql, const QVariantList& values = {});
    // Runs a query and returns its first column; the statement is finished on return.
    QVariantList column(const QString& sql, const QVariantList& values = {});
    // Whether the file has a table of that name.
    bool hasTable(const QString& name);
    // Transactions nest: one begun inside another is a savepoint of it. A commit or rollback ends
    // the innermost one; a rollback after a failed commit ends the one that failed. The rollback
    // reports nothing (the engine may have given the transaction up already), so that it can run
    // in a destructor: SqlTransaction keeps the three together.
    void transaction(Begin begin = Begin::Immediate);
    // The outermost commit needs the file to itself: while another program reads it (a database
    // browser's open read, say) the commit is tried again, each try waiting as long as any
    // statement waits for a lock, for up to kCommitPatience in all; the transaction stays whole
    // meanwhile.
    void commit();
    static constexpr std::chrono::seconds kCommitPatience{60};
    void rollback() noexcept;

    // How long a statement waits for a lock another program holds before it is refused as
    // busy (kBusyWait unless set).
    void setBusyWait(std::chrono::milliseconds wait);
    static constexpr std::chrono::milliseconds kBusyWait{5000};
    // Whether the error is a statement refused because another program holds the file.
    static bool isBusy(const std::exception& error);

    static QString errorText(const QSqlQuery& query);
    // After next() gave false: raises the query's error when it ended on one (a damaged page of
    // the file, say) rather than on its last row, which would otherwise read as "no more rows".
    static void requireNoError(const QSqlQuery& query);

private:
    void openPostgres(const QString& address, Mode mode);
    // Whether the statement makes a table or index "IF NOT EXISTS" that exists.
    bool alreadyThere(const QString& statement);

    QString filePath_;
    QString name_;
    SqlDialect::Engine engine_ = SqlDialect::Engine::SQLite;
    QSqlDatabase db_;
    int depth_ = 0; // transactions begun and not yet ended
};

} // namespace Quorvane
