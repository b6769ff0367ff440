/*
 * Creates, repairs and compacts the Pellora.db file of a folder. create() runs the statements of
 * the schema file Pellora.sql. maintain() calls repair() and then optimize(), so its copy is made
 * only after the integrity check has passed. optimize() fills a second file beside the first and
 * renames it into place at the end, so until then the old file is still the one in use.
 */
#include "store/TableFile.h"

#include "store/ShareFiles.h"
#include "store/SqlConnection.h"
#include "text/QvError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QStringList>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {
const QString tableName = u"Pellora"_s;

QStringList schemaStatements()
{
    const QString schemaPath = ShareFiles::find(u"Pellora.sql"_s);
    QFile file(schemaPath);
    if (schemaPath.isEmpty() || !file.open(QIODevice::ReadOnly))
        throw QvError(u"Cannot find the table schema Pellora.sql"_s);
    QStringList statements;
    QString current;
    // A statement ends at a line whose last character is a semicolon. The schema must therefore
    // have no such line inside a statement, as a trigger body would, and no comment after the
    // closing semicolon.
    for (const QString& rawLine : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u"--"_s))
            continue;
        current += line + u'\n';
        if (line.endsWith(u';')) {
            statements.append(current);
            current.clear();
        }
    }
    // Keeps a last statement that lacks its semicolon.
    if (!current.trimmed().isEmpty())
        statements.append(current);
    return statements;
}

QStringList integrityProblems(SqlConnection& connection)
{
    QStringList problems;
    // SQLite answers with the single row "ok" when it finds nothing wrong, so an empty list means
    // no problems.
    for (const QVariant& line : connection.column(u"PRAGMA integrity_check"_s)) {
        if (line.toString() != u"ok"_s)
            problems.append(line.toString());
    }
    return problems;
}

void requireFile(const QString& folder)
{
    const QString file = TableFile::path(folder);
    if (!QFileInfo::exists(file))
        throw QvError(u"Table Pellora does not exist: %1 is missing"_s.arg(QDir::toNativeSeparators(file)));
}
} // namespace

QString TableFile::fileName()
{
    return u"Pellora.db"_s;
}

QString TableFile::path(const QString& folder)
{
    return QDir(folder).filePath(fileName());
}

void TableFile::create(const QString& folder)
{
    const QString file = path(folder);
    // Stands outside the try, whose handler removes the file: inside it, an existing table would
    // be deleted.
    if (QFileInfo::exists(file))
        throw QvError(u"%1 already exists; it is left as it is"_s.arg(QDir::toNativeSeparators(file)));
    // Read before the database is made, so a missing schema leaves no file behind.
    const QStringList statements = schemaStatements();
    try {
        SqlConnection connection(file, SqlConnection::Mode::Create);
        connection.transaction();
        for (const QString& statement : statements)
            connection.exec(statement);
        connection.commit();
    } catch (...) {
        // The connection is already closed by the time the handler runs, and the half-made file
        // can go.
        QFile::remove(file);
        throw;
    }
}

void TableFile::repair(const QString& folder)
{
    requireFile(folder);
    SqlConnection connection(path(folder));
    // Index entries that disagree with the records are what the rebuild mends. Any other damage
    // ends the repair before anything is written, so the file gets no worse.
    const QStringList problems = integrityProblems(connection);
    for (const QString& problem : problems) {
        // Matches messages such as "row 12 missing from index X".
        if (!problem.contains(u" index "_s))
            throw QvError(u"Table Pellora is damaged: %1"_s.arg(problem));
    }
    connection.exec(u"REINDEX Pellora"_s);
    if (problems.isEmpty())
        return;
    // The second check is needed only when the first one found something to mend.
    const QStringList remaining = integrityProblems(connection);
    if (!remaining.isEmpty())
        throw QvError(u"Table Pellora is damaged: %1"_s.arg(remaining.first()));
}

void TableFile::maintain(const QString& folder)
{
    try {
        // If this raises, optimize() is skipped and the damaged table is not copied.
        repair(folder);
        optimize(folder);
    } catch (const std::exception&) {
        // Maintenance is best effort: a table it cannot mend is still opened afterwards, and
        // that open reports what is wrong.
    }
}

void TableFile::optimize(const QString& folder)
{
    requireFile(folder);
    const QString file = path(folder);
    const QString fresh = file + u".optimizing"_s;
    QFile::remove(fresh); // left over from an interrupted run
    try {
        QString createTable;
        QVariantList dependents;
        int pageSize = 0;
        {
            SqlConnection connection(file);
            const QVariantList tableSql = connection.column(
                u"SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"_s, {tableName});
            if (tableSql.isEmpty())
                throw QvError(u"Table Pellora does not exist"_s);
            createTable = tableSql.first().toString();
            // Indexes that SQLite makes for constraints have no SQL of their own; they come back
            // with the CREATE TABLE statement.
            dependents = connection.column(
                u"SELECT sql FROM sqlite_master WHERE type IN ('index', 'trigger') AND tbl_name = ? "
                u"AND sql IS NOT NULL ORDER BY type, name"_s,
                {tableName});
            pageSize = connection.column(u"PRAGMA page_size"_s).value(0).toInt();
        }
        {
            SqlConnection target(fresh, SqlConnection::Mode::Create);
            // Has to come before the table is created, because the page size is fixed once the
            // database has content.
            target.exec(u"PRAGMA page_size = %1"_s.arg(pageSize));
            target.exec(createTable);
        }
        {
            SqlConnection connection(file);
            connection.exec(u"ATTACH DATABASE ? AS fresh"_s, {fresh});
            // The new file needs no journal: if the copy fails, the handler below deletes it.
            connection.exec(u"PRAGMA fresh.journal_mode = OFF"_s);
            // Keeps other programs from writing to the table while it is copied.
            connection.exec(u"BEGIN EXCLUSIVE"_s);
            // Stores the rows in the order PartnerTable lists them, so reading by name goes
            // through the file in sequence. Row ids can change here, which is why PartnerTable
            // compares all fields before it writes.
            connection.exec(u"INSERT INTO fresh.Pellora SELECT * FROM main.Pellora ORDER BY Name, rowid"_s);
            connection.commit();
            connection.exec(u"DETACH DATABASE fresh"_s);
        }
        {
            SqlConnection target(fresh);
            target.transaction();
            // Indexes and triggers follow the rows, so each index is built in one go and no
            // trigger fires for a copied row.
            for (const QVariant& statement : dependents)
                target.exec(statement.toString());
            target.commit();
        }
        // The connections opened above are closed by now. On POSIX systems the rename replaces the
        // old file in one step, so another program finds either the old table or the new one.
        if (std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(file).constData()) != 0)
            throw QvError(u"Cannot replace %1"_s.arg(file));
    } catch (...) {
        QFile::remove(fresh);
        throw;
    }
}
