#include "store/TableFile.h"

#include "store/ShareFiles.h"
#include "store/SqlConnection.h"
#include "text/QvError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QStringList>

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
    if (!current.trimmed().isEmpty())
        statements.append(current);
    return statements;
}

QStringList integrityProblems(SqlConnection& connection)
{
    QStringList problems;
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
    if (QFileInfo::exists(file))
        throw QvError(u"%1 already exists; it is left as it is"_s.arg(QDir::toNativeSeparators(file)));
    const QStringList statements = schemaStatements();
    try {
        SqlConnection connection(file, SqlConnection::Mode::Create);
        connection.transaction();
        for (const QString& statement : statements)
            connection.exec(statement);
        connection.commit();
    } catch (...) {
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
        if (!problem.contains(u" index "_s))
            throw QvError(u"Table Pellora is damaged: %1"_s.arg(problem));
    }
    connection.exec(u"REINDEX Pellora"_s);
    if (problems.isEmpty())
        return;
    const QStringList remaining = integrityProblems(connection);
    if (!remaining.isEmpty())
        throw QvError(u"Table Pellora is damaged: %1"_s.arg(remaining.first()));
}

void TableFile::maintain(const QString& folder)
{
    try {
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
    SqlConnection connection(path(folder));
    const QVariantList tableSql = connection.column(
        u"SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"_s, {tableName});
    if (tableSql.isEmpty())
        throw QvError(u"Table Pellora does not exist"_s);
    const QString createTable = tableSql.first().toString();
    // Indexes and triggers go with the old table and are made again on the new one.
    const QVariantList dependents = connection.column(
        u"SELECT sql FROM sqlite_master WHERE type IN ('index', 'trigger') AND tbl_name = ? "
        u"AND sql IS NOT NULL ORDER BY type, name"_s,
        {tableName});

    connection.transaction();
    try {
        connection.exec(u"ALTER TABLE Pellora RENAME TO Pellora_optimizing"_s);
        connection.exec(createTable);
        connection.exec(u"INSERT INTO Pellora SELECT * FROM Pellora_optimizing ORDER BY Name, rowid"_s);
        connection.exec(u"DROP TABLE Pellora_optimizing"_s);
        for (const QVariant& statement : dependents)
            connection.exec(statement.toString());
        connection.commit();
    } catch (...) {
        connection.rollback();
        throw;
    }
    connection.exec(u"VACUUM"_s);
}
