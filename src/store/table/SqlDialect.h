#pragma once

#include <QString>

namespace Quorvane {

// The store's statements are written once, in SQLite's words; on PostgreSQL this class says the
// same in PostgreSQL's. It is the one place where the two engines differ in what a statement
// says:
// - a table made without a primary key gets a "rowid BIGSERIAL" column first, so that "rowid"
//   means on both what it means on SQLite (the order rows came in, a record's identity);
// - INTEGER columns are BIGINT (times in milliseconds), TEXT columns compare bytewise
//   (COLLATE "C", as SQLite's BINARY), WITHOUT ROWID goes;
// - SQLite's triggers are left out: PostgresSchema makes their PostgreSQL counterparts;
// - INSERT OR REPLACE is an upsert on the table's primary key, "x IS ?" is
//   "x IS NOT DISTINCT FROM ?", "WHERE 1" is "WHERE TRUE", GLOB a SIMILAR TO, and a quoted
//   identifier is folded to lower case, as PostgreSQL folds the unquoted ones.
// Statements of PostgreSQL's own (PostgresSchema's) are run as they are, never through here.
class SqlDialect
{
public:
    enum class Engine {
        SQLite,
        PostgreSQL
    };

    // The statement for the engine; an empty text for one the engine goes without.
    static QString translate(Engine engine, const QString& sqliteStatement);

    // A query whose rows are the table's name when it exists (one bound value: the name).
    static QString hasTableQuery(Engine engine);
    // A query of the table's columns (bound: the table's name), one row per column in their
    // order: the name and the declared type, sizes included ("VARCHAR(100)"); PostgreSQL's own
    // rowid column left out.
    static QString columnsQuery(Engine engine);
    // A query of one number that changes whenever another connection changed the partner
    // table.
    static QString dataVersionQuery(Engine engine);
};

} // namespace Quorvane
