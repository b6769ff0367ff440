/*
 * Lays out a PostgreSQL database for the partner table and checks the layout number of an existing
 * one. Creation runs the caller's table statements first and the PostgreSQL-only ones after them,
 * in one transaction, because the triggers need Pellora to exist. The number stored then is what
 * the version check later compares with kVersion.
 */
#include "store/table/PostgresSchema.h"

#include "store/table/SqlConnection.h"
#include "store/table/SqlTransaction.h"
#include "text/QvError.h"

#include <QSqlQuery>
#include <QStringList>

namespace Quorvane {

using namespace Qt::StringLiterals;

// The name is pasted between single quotes into a trigger function's text, so it must hold no
// quote. Databases already created keep the old name in their function when it changes here.
const QString PostgresSchema::kChannel = u"quorvane_partners"_s;

namespace {
// Run as they are: PostgreSQL's own words, with no bound values.
QStringList ownStatements()
{
    // Each function stands before the trigger that calls it. The change counter fires once per
    // statement, the notification once per row: an UPDATE of 50 rows moves the sequence by 1 and
    // notifies for 50, one that matches no row still moves it by 1, and a TRUNCATE notifies of
    // none. Partner rows follow a rename only when no record of the old name is left: of two
    // records named Ada, renaming the first moves nothing, renaming the second takes the rows
    // along.
    return {
            u"CREATE TABLE QuorvaneSchema (Version INTEGER NOT NULL)"_s,
            u"INSERT INTO QuorvaneSchema (Version) VALUES (%1)"_s.arg(PostgresSchema::kVersion),
            u"CREATE SEQUENCE PelloraChanges"_s,
            // The check runs under way and the records checked in their round (PartnerClaims).
            u"CREATE TABLE QuorvaneRun (Backend INTEGER PRIMARY KEY, Started BIGINT NOT NULL)"_s,
            u"CREATE TABLE PartnerClaim (PartnerRow BIGINT PRIMARY KEY, Checked BIGINT NOT NULL)"_s,
            // The session counts its own changes too: a reader is told of the others' only.
            u"CREATE FUNCTION quorvane_partners_changed() RETURNS trigger LANGUAGE plpgsql AS $$ "
            u"BEGIN PERFORM nextval('pellorachanges'); "
            u"PERFORM set_config('quorvane.own_changes', CAST(COALESCE(NULLIF(current_setting("
            u"'quorvane.own_changes', true), ''), '0')::bigint + 1 AS TEXT), false); "
            u"RETURN NULL; END $$"_s,
            u"CREATE TRIGGER PelloraChanged AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE "
            u"ON Pellora FOR EACH STATEMENT EXECUTE FUNCTION quorvane_partners_changed()"_s,
            u"CREATE FUNCTION quorvane_partner_notify() RETURNS trigger LANGUAGE plpgsql AS $$ "
            u"BEGIN "
            u"IF TG_OP = 'DELETE' THEN "
            u"PERFORM pg_notify('%1', CAST(OLD.rowid AS TEXT)); "
            u"ELSE PERFORM pg_notify('%1', CAST(NEW.rowid AS TEXT)); END IF; "
            u"RETURN NULL; END $$"_s.arg(PostgresSchema::kChannel),
            u"CREATE TRIGGER PelloraNotify AFTER INSERT OR UPDATE OR DELETE ON Pellora "
            u"FOR EACH ROW EXECUTE FUNCTION quorvane_partner_notify()"_s,
            // The tables keyed by name are made when first needed, so each is looked for.
            // Rows of the new name that a renamed partner's own replace, as SQLite's UPDATE OR
            // REPLACE does.
            u"CREATE FUNCTION quorvane_partner_follows() RETURNS trigger LANGUAGE plpgsql AS $$ "
            u"DECLARE t TEXT; "
            u"BEGIN "
            u"IF EXISTS (SELECT 1 FROM pellora WHERE name = OLD.name) THEN RETURN NULL; END IF; "
            u"IF TG_OP = 'UPDATE' THEN "
            u"IF OLD.name IS NOT DISTINCT FROM NEW.name THEN RETURN NULL; END IF; "
            u"IF to_regclass('partnerhistory') IS NOT NULL THEN "
            u"UPDATE partnerhistory SET name = NEW.name WHERE name = OLD.name; END IF; "
            u"FOREACH t IN ARRAY ARRAY['partnerstanding', 'partnermypage', 'partnerrender', "
            u"'partneragreement'] LOOP "
            u"IF to_regclass(t) IS NOT NULL THEN "
            u"EXECUTE format('DELETE FROM %I s WHERE s.name = $1 AND EXISTS (SELECT 1 FROM %I o "
            u"WHERE o.name = $2 AND o.twin = s.twin)', t, t) USING NEW.name, OLD.name; "
            u"EXECUTE format('UPDATE %I SET name = $1 WHERE name = $2', t) "
            u"USING NEW.name, OLD.name; "
            u"END IF; END LOOP; "
            u"ELSE "
            u"FOREACH t IN ARRAY ARRAY['partnermypage', 'partnerrender', 'partneragreement'] "
            u"LOOP "
            u"IF to_regclass(t) IS NOT NULL THEN "
            u"EXECUTE format('DELETE FROM %I WHERE name = $1', t) USING OLD.name; "
            u"END IF; END LOOP; "
            u"END IF; "
            u"RETURN NULL; END $$"_s,
            u"CREATE TRIGGER PelloraFollows AFTER UPDATE OF Name OR DELETE ON Pellora "
            u"FOR EACH ROW EXECUTE FUNCTION quorvane_partner_follows()"_s,
    };
}
} // namespace

void PostgresSchema::create(SqlConnection& connection, const QStringList& tableStatements)
{
    // PostgreSQL undoes CREATE statements with the rest of a transaction, so a statement that
    // fails midway leaves no half-made layout.
    SqlTransaction transaction(connection);
    if (connection.hasTable(u"Pellora"_s))
        throw QvError(u"%1 already holds a table Pellora; it is left as it is"_s.arg(
                connection.filePath()));
    for (const QString& statement : tableStatements)
        connection.exec(statement);
    // These bypass the translation that exec applies to SQLite's words, which the function bodies
    // are not written in.
    for (const QString& statement : ownStatements())
        connection.execNative(statement);
    transaction.commit();
}

int PostgresSchema::version(SqlConnection& connection)
{
    if (!connection.hasTable(u"QuorvaneSchema"_s))
        return 0;
    // MAX gives one row even for an empty table, holding NULL, which toInt turns into 0.
    return connection.column(u"SELECT MAX(Version) FROM QuorvaneSchema"_s).value(0).toInt();
}

void PostgresSchema::requireKnownVersion(SqlConnection& connection)
{
    const int found = version(connection);
    // With kVersion at 1, layouts 0 and 1 pass and 2 is refused, so a database without
    // QuorvaneSchema passes too.
    if (found > kVersion)
        throw QvError(u"%1 is laid out by a later version of Quorvane (layout %2, this one "
                      u"knows %3): use that version, or a table of its own for this one"_s
                              .arg(connection.filePath())
                              .arg(found)
                              .arg(kVersion));
}

} // namespace Quorvane
