#pragma once

#include <QString>
#include <QStringList>

namespace Quorvane {

class SqlConnection;

// What a PostgreSQL database holds besides the tables the store makes in SQLite's words (which
// SqlDialect says in PostgreSQL's):
// - QuorvaneSchema, one row with the version of the tables' layout, for the changes to come: a
//   program refuses a database laid out by a later version than its own;
// - the sequence PelloraChanges, moved on by every statement that changes Pellora, and the
//   session's own count of them (setting quorvane.own_changes): the difference is what
//   SQLite's data_version is to a table file, how a reader sees that another connection
//   changed the table;
// - QuorvaneRun and PartnerClaim, the check runs under way and the records checked in their
//   round, for PartnerClaims;
// - the triggers that take a partner's history, standing, page of mine, render mode and
//   agreement along when it is renamed, and drop them when its last record of that name goes,
//   as the SQLite triggers do;
// - a notification on channel "quorvane_partners" (kChannel) for every record inserted,
//   updated or deleted, its payload the record's row id as text, sent when the change
//   commits: a window may listen with QSqlDriver::subscribeToNotification(kChannel) and reload
//   the records named.
class PostgresSchema
{
public:
    static constexpr int kVersion = 1;
    static const QString kChannel;

    // Makes the partner table (the shipped schema's statements, in SQLite's words) and
    // everything above;
    // refuses a database that holds a table Pellora already, leaving it as it is.
    static void create(SqlConnection& connection, const QStringList& tableStatements);
    // The version of the database's layout; 0 for one without QuorvaneSchema.
    static int version(SqlConnection& connection);
    // Raises QvError for a database laid out by a later version of the program.
    static void requireKnownVersion(SqlConnection& connection);
};

} // namespace Quorvane
