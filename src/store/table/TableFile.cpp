#include "store/table/TableFile.h"

#include "store/table/MaintenanceLog.h"
#include "store/table/PostgresSchema.h"
#include "store/table/ShareFiles.h"
#include "store/table/SqlConnection.h"
#include "store/table/SqlTransaction.h"
#include "store/table/TableLocation.h"
#include "text/QvError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStringList>

namespace Quorvane {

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

bool hasTable(SqlConnection& connection)
{
    return connection.hasTable(tableName);
}

struct Trigger {
    QString name;
    QString sql;
};

QList<Trigger> triggersOf(SqlConnection& connection)
{
    QList<Trigger> triggers;
    for (const QVariant& name : connection.column(
                 u"SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ? ORDER BY name"_s,
                 {tableName})) {
        triggers.append(
                {name.toString(),
                 connection
                         .column(u"SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?"_s,
                                 {name})
                         .value(0)
                         .toString()});
    }
    return triggers;
}

// Copies the live records in name order, empties the table and fills it again from the copy, in
// one transaction: the table then holds them in that order under fresh row ids, and its indexes
// are made anew along the way. Its triggers are set aside meanwhile, so that they do not see the
// records going out and coming back in.
void rewriteInNameOrder(SqlConnection& connection, const QList<Trigger>& triggers)
{
    SqlTransaction transaction(connection);
    connection.exec(
            u"CREATE TEMP TABLE optimize_sorted AS SELECT * FROM main.Pellora ORDER BY Name, rowid"_s);
    for (const Trigger& trigger : triggers)
        connection.exec(
                u"DROP TRIGGER main.\"%1\""_s.arg(QString(trigger.name).replace(u'"', u"\"\""_s)));
    connection.exec(u"DELETE FROM main.Pellora"_s);
    connection.exec(u"INSERT INTO main.Pellora SELECT * FROM temp.optimize_sorted"_s);
    for (const Trigger& trigger : triggers)
        connection.exec(trigger.sql);
    connection.exec(u"DROP TABLE temp.optimize_sorted"_s);
    transaction.commit();
}

const QString kRepairedButDamaged = u"The repair changed "_s;

// The table a problem of the integrity check is in: the one of the index it names, or of the
// b-tree ("Tree 7 page ...") whose root page it names; empty when it names neither.
QString tableOfProblem(SqlConnection& connection, const QString& problem)
{
    static const QRegularExpression index(u"\\bindex (\\S+)"_s);
    static const QRegularExpression tree(u"^Tree (\\d+) "_s);
    try {
        if (const QRegularExpressionMatch found = index.match(problem); found.hasMatch())
            return connection
                    .column(u"SELECT tbl_name FROM sqlite_schema WHERE name = ?"_s,
                            {found.captured(1)})
                    .value(0)
                    .toString();
        if (const QRegularExpressionMatch found = tree.match(problem); found.hasMatch())
            return connection
                    .column(u"SELECT tbl_name FROM sqlite_schema WHERE rootpage = ?"_s,
                            {found.captured(1).toLongLong()})
                    .value(0)
                    .toString();
    } catch (const std::exception&) {
        // A schema that cannot be read names no table; the problem is told as it is.
    }
    return {};
}

// "Table PartnerStanding is damaged: ..." for a problem the integrity check found.
QvError damageOf(SqlConnection& connection, const QString& problem)
{
    const QString table = tableOfProblem(connection, problem);
    return QvError(u"Table %1 is damaged: %2"_s.arg(table.isEmpty() ? tableName : table, problem));
}

// A copy of the file as it is, beside it, taken while no other program may write it; its path.
QString copyAside(SqlConnection& connection, const QString& file)
{
    const QString stem = file + u".before-repair-"_s
            + QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s);
    QString copy = stem;
    for (int n = 2; QFileInfo::exists(copy); ++n)
        copy = stem + u'-' + QString::number(n);
    SqlTransaction reading(connection);
    QFile::remove(copy + u".part"_s);
    QFile original(file);
    if (!original.copy(copy + u".part"_s) || !QFile::rename(copy + u".part"_s, copy)) {
        QFile::remove(copy + u".part"_s);
        throw QvError(
                u"Cannot keep a copy of %1 before repairing it (%2); nothing was changed"_s.arg(
                        QDir::toNativeSeparators(file), original.errorString()));
    }
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    reading.commit();
    return copy;
}

void keepCopy(SqlConnection& connection, const QString& file, TableFile::RepairResult& repair)
{
    if (repair.backup.isEmpty())
        repair.backup = copyAside(connection, file);
}

// An error after the repair has written: it says what it changed and where the copy is.
QvError stillDamaged(const QString& file, const TableFile::RepairResult& repair,
                     const QString& damage)
{
    return QvError(kRepairedButDamaged
                   + u"%1 (%2) but could not mend it: %3; the file as it was before the repair "
                     u"is kept at %4"_s.arg(QDir::toNativeSeparators(file),
                                            repair.changes.join(u"; "_s), damage,
                                            QDir::toNativeSeparators(repair.backup)));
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

// A file up to this size is checked whole at every start: that takes a few milliseconds.
constexpr qint64 kWholeCheckBytes = 64 * 1024 * 1024;

// The start's check: the whole file while it is small; in a larger one every table and its
// indexes but the ones left out (a long history, which the repair checks), so that the start
// does not read years of checks. Of the file as a whole the larger one's start checks only
// that its pages are all there.
QStringList startProblems(SqlConnection& connection, const QString& file,
                          const QStringList& leftOut)
{
    if (leftOut.isEmpty() || QFileInfo(file).size() <= kWholeCheckBytes)
        return integrityProblems(connection);
    QStringList problems;
    const QVariantList tables = connection.column(
            u"SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"_s);
    for (const QVariant& table : tables) {
        if (leftOut.contains(table.toString()))
            continue;
        for (const QVariant& line :
             connection.column(u"SELECT * FROM pragma_integrity_check(?)"_s, {table.toString()})) {
            if (line.toString() != u"ok"_s)
                problems.append(line.toString());
        }
    }
    const qint64 pages = connection.column(u"PRAGMA page_count"_s).value(0).toLongLong();
    const qint64 pageSize = connection.column(u"PRAGMA page_size"_s).value(0).toLongLong();
    if (QFileInfo(file).size() < pages * pageSize)
        problems.append(u"the file is shorter than its %1 pages"_s.arg(pages));
    return problems;
}
} // namespace

QString TableFile::fileName()
{
    return u"Pellora.db"_s;
}

QString TableFile::path(const QString& folder)
{
    if (const std::optional<DatabaseAddress> database = TableLocation::databaseOf(folder))
        return database->shown();
    return QDir(folder).filePath(fileName());
}

bool TableFile::inDatabase(const QString& folder)
{
    return TableLocation::databaseOf(folder).has_value();
}

QString TableFile::existingPath(const QString& folder)
{
    const QString file = path(folder);
    // A database says for itself whether it can be reached and holds the table.
    if (inDatabase(folder))
        return file;
    if (!QFileInfo::exists(file))
        throw missingTable(file);
    return file;
}

QvError TableFile::missingTable(const QString& file)
{
    if (DatabaseAddress::isAddress(file))
        return QvError(u"Table Pellora does not exist in %1: run 'quorvane-cli init --database "
                       u"ADDRESS' to make it there"_s.arg(DatabaseAddress::redact(file)));
    const QString shown = QDir::toNativeSeparators(file);
    const QString where
            = QFileInfo::exists(file) ? u" in %1"_s.arg(shown) : u": %1 is missing"_s.arg(shown);
    return QvError(u"Table Pellora does not exist"_s + where);
}

bool TableFile::isDamage(const QString& message)
{
    if (repairedButDamaged(message))
        return false;
    // SQLite's words for a damaged page or a file that is no database, and the repair's own.
    static const QRegularExpression repairs(u"\\bTable \\S+ is damaged: "_s);
    return message.contains(u"malformed"_s) || message.contains(u"file is not a database"_s)
            || repairs.match(message).hasMatch();
}

QString TableFile::withDamageAdvice(const QString& folder, const QString& message)
{
    const QString advice = u"run 'quorvane-cli repair'"_s;
    if (!isDamage(message) || message.contains(advice))
        return message;
    // The whole path: a window started from the desktop has no folder the user typed.
    return u"%1 is damaged (%2): %3 to rebuild what can be rebuilt"_s.arg(
            QDir::toNativeSeparators(QFileInfo(path(folder)).absoluteFilePath()), message.trimmed(),
            advice);
}

bool TableFile::repairedButDamaged(const QString& message)
{
    return message.startsWith(kRepairedButDamaged);
}

void TableFile::create(const QString& folder)
{
    const QString file = path(folder);
    if (inDatabase(folder)) {
        SqlConnection connection(file, SqlConnection::Mode::Create);
        PostgresSchema::create(connection, schemaStatements());
        return;
    }
    if (QFileInfo::exists(file))
        throw QvError(
                u"%1 already exists; it is left as it is"_s.arg(QDir::toNativeSeparators(file)));
    const QStringList statements = schemaStatements();
    createPrivateFile(file);
    try {
        SqlConnection connection(file, SqlConnection::Mode::OpenExisting);
        // Freed pages go back to the file system at every commit, so the start-up maintenance
        // needs no separate vacuum. This must be set before the first table is made.
        connection.exec(u"PRAGMA auto_vacuum = FULL"_s);
        SqlTransaction transaction(connection);
        for (const QString& statement : statements)
            connection.exec(statement);
        transaction.commit();
    } catch (...) {
        QFile::remove(file);
        throw;
    }
}

void TableFile::createPrivateFile(const QString& file)
{
    // The file is made here rather than by SQLite so that it is its owner's alone whatever the
    // umask (it holds contact names and addresses; SQLite gives its journal the same mode), and
    // so that a name already taken, by a symbolic link to nothing too, is refused, not followed.
    QFile created(file);
    if (!created.open(QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        const QFileInfo taken(file);
        if (taken.isSymLink())
            throw QvError(
                    u"%1 is a symbolic link to %2, which does not exist; no table is made "
                    u"through a link: remove the link, or make the table where it points"_s.arg(
                            QDir::toNativeSeparators(file),
                            QDir::toNativeSeparators(taken.symLinkTarget())));
        throw QvError(u"Cannot create %1: %2"_s.arg(QDir::toNativeSeparators(file),
                                                    created.errorString()));
    }
    // The umask may have taken bits away from the mode asked for; none is to be added.
    if (!created.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        created.remove();
        throw QvError(u"Cannot create %1: %2"_s.arg(QDir::toNativeSeparators(file),
                                                    created.errorString()));
    }
}

TableFile::RepairResult TableFile::repair(const QString& folder)
{
    RepairResult result;
    if (inDatabase(folder))
        return repairDatabase(folder);
    {
        SqlConnection connection(existingPath(folder));
        if (!hasTable(connection))
            throw missingTable(path(folder));
    }
    try {
        checkAndMend(folder, true, &result);
    } catch (const QvError& error) {
        // A page of an index may be so damaged that neither the check nor a rebuild in place can
        // read it; the indexes are then made again from their definitions. Damage the check did
        // read and name, outside the index entries, stays beyond the repair.
        const QString message = QString::fromUtf8(error.what());
        if (!isDamage(message) || message.startsWith(u"Table "_s))
            throw;
        remakeIndexes(folder, result);
    }
    return result;
}

void TableFile::remakeIndexes(const QString& folder, RepairResult& repair)
{
    const QString file = existingPath(folder);
    QStringList definitions;
    {
        SqlConnection connection(file);
        // Every record of every table must read whole, through no index, before anything is
        // written: damage there is beyond what the indexes can mend.
        const QVariantList tables = connection.column(
                u"SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"_s);
        for (const QVariant& table : tables) {
            try {
                QSqlQuery rows = connection.exec(u"SELECT * FROM \"%1\" NOT INDEXED"_s.arg(
                        table.toString().replace(u'"', u"\"\""_s)));
                while (rows.next()) { }
                SqlConnection::requireNoError(rows);
            } catch (const QvError& error) {
                throw QvError(u"Table %1 is damaged: %2"_s.arg(table.toString(),
                                                               QString::fromUtf8(error.what())));
            }
        }
        for (const QVariant& sql : connection.column(
                     u"SELECT sql FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL"_s))
            definitions.append(sql.toString());
        keepCopy(connection, file, repair);
        // The damaged index pages are left unreachable, for the vacuum below to drop.
        SqlTransaction transaction(connection);
        connection.exec(u"PRAGMA writable_schema = ON"_s);
        connection.exec(u"DELETE FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL"_s);
        connection.exec(u"PRAGMA writable_schema = OFF"_s);
        transaction.commit();
    }
    repair.changes.append(u"every index of the file dropped"_s);
    SqlConnection connection(file);
    connection.exec(u"VACUUM"_s);
    repair.changes.append(u"the file rewritten without them"_s);
    for (const QString& sql : std::as_const(definitions))
        connection.exec(sql);
    repair.changes.append(
            u"%1 index(es) made anew from their definitions"_s.arg(definitions.size()));
    const QStringList remaining = integrityProblems(connection);
    if (!remaining.isEmpty())
        throw stillDamaged(file, repair,
                           QString::fromUtf8(damageOf(connection, remaining.first()).what()));
}

void TableFile::checkAndMend(const QString& folder, bool rebuildIndexes, RepairResult* repair,
                             const QStringList& leftOut)
{
    const QString file = existingPath(folder);
    SqlConnection connection(file);
    // Index entries that disagree with the records are what the rebuild mends. Any other damage
    // ends the repair before anything is written, so the file gets no worse.
    const QStringList problems = startProblems(connection, file, leftOut);
    for (const QString& problem : problems) {
        if (!problem.contains(u" index "_s))
            throw damageOf(connection, problem);
    }
    if (!rebuildIndexes && problems.isEmpty())
        return;
    if (repair)
        keepCopy(connection, file, *repair);
    // Damaged entries may sit in the check history's index as well as in the table's.
    connection.exec(problems.isEmpty() ? u"REINDEX Pellora"_s : u"REINDEX"_s);
    if (repair)
        repair->changes.append(problems.isEmpty() ? u"every index of table Pellora rebuilt"_s
                                                  : u"every index of the file rebuilt"_s);
    if (problems.isEmpty())
        return;
    const QStringList remaining = integrityProblems(connection);
    if (!remaining.isEmpty()) {
        const QvError damage = damageOf(connection, remaining.first());
        if (repair)
            throw stillDamaged(file, *repair, QString::fromUtf8(damage.what()));
        throw damage;
    }
}

TableFile::RepairResult TableFile::repairDatabase(const QString& folder)
{
    // The server keeps its own pages whole; what a repair can do there is what wears with use:
    // indexes rebuilt and the space of deleted rows made free, with the planner's statistics
    // read again. Each runs outside a transaction, as the server requires.
    SqlConnection connection(existingPath(folder));
    if (!connection.hasTable(tableName))
        throw missingTable(connection.filePath());
    PostgresSchema::requireKnownVersion(connection);
    RepairResult result;
    connection.execNative(u"REINDEX TABLE Pellora"_s);
    result.changes.append(u"every index of table Pellora rebuilt"_s);
    connection.execNative(u"VACUUM (ANALYZE) Pellora"_s);
    QStringList vacuumed = {tableName};
    for (const QString& table : {u"PartnerHistory"_s, u"PartnerStanding"_s}) {
        if (connection.hasTable(table)) {
            connection.execNative(u"REINDEX TABLE %1"_s.arg(table));
            connection.execNative(u"VACUUM (ANALYZE) %1"_s.arg(table));
            vacuumed.append(table);
        }
    }
    result.changes.append(u"the space of deleted rows of %1 freed"_s.arg(vacuumed.join(u", "_s)));
    return result;
}

bool TableFile::maintain(const QString& folder, QString* failure, const QStringList& leftOut)
{
    // A table on a server is shared: nothing there is rewritten at every start of every
    // program; 'quorvane-cli repair' does what fits a server when asked.
    if (inDatabase(folder)) {
        try {
            SqlConnection connection(existingPath(folder));
            PostgresSchema::requireKnownVersion(connection);
            return true;
        } catch (const std::exception& error) {
            logMaintenanceFailure(folder, error);
            if (failure)
                *failure = QString::fromUtf8(error.what());
            return false;
        }
    }
    try {
        // Unless the check finds damage, every index is rebuilt at every start: by the optimize,
        // which makes them anew, or, when the optimize fails, by a rebuild of its own. A sound
        // table is not rebuilt twice.
        checkAndMend(folder, false, nullptr, leftOut);
        try {
            optimize(folder);
        } catch (const std::exception&) {
            checkAndMend(folder, true, nullptr, leftOut);
            throw;
        }
        return true;
    } catch (const std::exception& error) {
        logMaintenanceFailure(folder, error);
        if (failure)
            *failure = QString::fromUtf8(error.what());
        return false;
    }
}

void TableFile::logMaintenanceFailure(const QString& folder, const std::exception& error)
{
    // Maintenance is best effort: a table it cannot mend is still opened afterwards, and that
    // open reports what is wrong.
    qCWarning(lcMaintenance).noquote() << "Maintenance of" << QDir::toNativeSeparators(path(folder))
                                       << "failed:" << QString::fromUtf8(error.what());
}

void TableFile::optimize(const QString& folder)
{
    if (inDatabase(folder)) {
        // Name order is the index's on a server; its rows keep their ids.
        SqlConnection connection(existingPath(folder));
        connection.execNative(u"VACUUM (ANALYZE) Pellora"_s);
        return;
    }
    const QString file = existingPath(folder);
    // Everything happens inside the file under SQLite's own locking, so another program that
    // has the table open (the command-line tool, say) waits or fails cleanly; replacing the
    // file from outside would silently drop what it writes meanwhile.
    SqlConnection connection(file);
    // The sorted copy is kept in memory, and a page cache of 128 MiB holds a table of the usual
    // size whole while it is rewritten.
    connection.exec(u"PRAGMA cache_size = -131072"_s);
    connection.exec(u"PRAGMA temp_store = MEMORY"_s);
    if (!hasTable(connection))
        throw missingTable(file);
    rewriteInNameOrder(connection, triggersOf(connection));
    // A table made with automatic vacuum has given the freed pages back at the commit; any
    // other needs a vacuum for that, which rewrites the whole file: done when a quarter of it
    // is free, as after many deletes. Fewer free pages are used again by the next writes.
    const qint64 free = connection.column(u"PRAGMA freelist_count"_s).value(0).toLongLong();
    const qint64 pages = connection.column(u"PRAGMA page_count"_s).value(0).toLongLong();
    if (free > 0 && free * 4 >= pages)
        connection.exec(u"VACUUM"_s);
}

} // namespace Quorvane
