#pragma once

#include <QString>
#include <QStringList>

#include <exception>

namespace Quorvane {

class QvError;

// The partner table's file, Pellora.db, in a folder: creating it from the shipped schema, the
// maintenance run at every start, and the error for a table that is not there. Each operation
// uses its own connection and raises QvError on failure.
class TableFile
{
public:
    static QString fileName();
    // The table file's path in folder, or the shown address of the database the folder's
    // table lives in (TableLocation).
    static QString path(const QString& folder);
    // Whether the folder's table lives in a database rather than in Pellora.db.
    static bool inDatabase(const QString& folder);
    // The path of the table's file in folder; raises missingTable when there is no such file.
    static QString existingPath(const QString& folder);
    // "Table Pellora does not exist: <file> is missing", or, for a file that is there but holds
    // no such table, "Table Pellora does not exist in <file>".
    static QvError missingTable(const QString& file);
    // Whether an error's message says that the file itself is damaged and nothing was written to
    // it yet (a repair that wrote and could not mend says so otherwise).
    static bool isDamage(const QString& message);

    // An error that says the table file in folder is damaged, naming the file and what to do
    // about it ("run 'quorvane-cli repair'"), for the window and the tool alike; any other error,
    // and one that says so already, is returned as it is.
    static QString withDamageAdvice(const QString& folder, const QString& message);

    // Creates Pellora.db with the empty table from the shipped schema, freeing deleted space at
    // every commit (TableSetup::create adds the empty check history). The file is readable and writable by its owner only
    // (0600), whatever the umask, and so is its journal. Refuses a folder that already has a
    // Pellora.db, a symbolic link by that name too (even one to nothing), and leaves no file
    // behind when it fails.
    static void create(const QString& folder);

    // What a repair did to the file.
    struct RepairResult {
        // Where the file as it was before the repair was copied, before anything was written.
        QString backup;
        // What the repair changed, in the order it did it ("every index of table Pellora
        // rebuilt"); never empty once the repair has written.
        QStringList changes;
    };

    // Checks the whole file, then rebuilds every index of the table, even when they agree with
    // the records (and every index of the file, the check history's too, when some disagree).
    // Before the first write the file is copied aside, beside itself (see RepairResult). Damage
    // other than index entries that disagree with the records raises an error before anything
    // is written, naming the table it is in; index damage that the rebuild does not mend raises
    // one after it, saying what was changed and where the copy is (repairedButDamaged). When the
    // damage is so bad that the check itself cannot read an index, the indexes are made again
    // from their definitions, once every record of every table has been read whole. A file that
    // holds no table Pellora (empty, or the table dropped) raises missingTable.
    static RepairResult repair(const QString& folder);
    // Whether an error of repair() came after it had written to the file.
    static bool repairedButDamaged(const QString& message);

    // Stores the records in name order inside the table itself: in one transaction under
    // SQLite's own locks, they are copied sorted to a temporary table, the table is emptied and
    // filled again from the copy (under new row ids, with every index made anew, the table's
    // triggers set aside meanwhile). Either all of it happens or the old data stays as it was;
    // no backup is kept. The space of deleted records goes back to the file system: at the
    // commit, or by a vacuum for a file made without automatic vacuum.
    static void optimize(const QString& folder);

    // The start-up maintenance, best effort: the repair's check, rebuilding the indexes only
    // when they disagree with the records, then the optimize, which makes every index anew; when
    // the optimize fails the indexes are rebuilt on their own. Damage that the check finds skips
    // the rest. Any error is logged as a warning in quorvane.maintenance and dropped; returns
    // whether all of it went through (TableSetup::maintain goes on to the check history then).
    // failure, when given, is set to why it did not (empty when it did).
    // A file over 64 MiB has the tables leftOut (and their indexes) checked by the repair
    // only, not at every start.
    static bool maintain(const QString& folder, QString* failure = nullptr,
                         const QStringList& leftOut = {});
    // The warning of a maintenance step that failed, in quorvane.maintenance.
    static void logMaintenanceFailure(const QString& folder, const std::exception& error);

private:
    static void createPrivateFile(const QString& file);
    // A repair of a table in a database: its indexes rebuilt, its space made free.
    static RepairResult repairDatabase(const QString& folder);
    // The repair's check; the indexes are rebuilt when they disagree with the records, and
    // also when they agree if rebuildIndexes is set.
    static void checkAndMend(const QString& folder, bool rebuildIndexes,
                             RepairResult* repair = nullptr, const QStringList& leftOut = {});
    static void remakeIndexes(const QString& folder, RepairResult& repair);
};

} // namespace Quorvane
