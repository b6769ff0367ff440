#pragma once

#include <QString>

class QvError;

// The partner table's file, Pellora.db, in a folder: creating it from the shipped schema and the
// maintenance run at every start. Each operation uses its own connection and raises QvError on
// failure.
class TableFile
{
public:
    static QString fileName();
    static QString path(const QString& folder);
    // The path of the table's file in folder; raises missingTable when there is no such file.
    static QString existingPath(const QString& folder);
    // "Table Pellora does not exist: <file> is missing", or, for a file that is there but holds
    // no such table, "Table Pellora does not exist in <file>".
    static QvError missingTable(const QString& file);

    // Creates the empty table from the schema; refuses a folder that already has one.
    static void create(const QString& folder);

    // Checks the whole file and rebuilds every index of the table, even when they agree with
    // the data. Damage that the rebuild does not mend raises an error.
    static void repair(const QString& folder);

    // Rewrites the live records in name order into a fresh table, replaces the old one and
    // gives the space of deleted records back to the file system. Either all of it happens or
    // the old data stays as it was; no backup is kept.
    static void optimize(const QString& folder);

    // The start-up maintenance: repair, then optimize, in one guard that drops any error
    // silently (a failed repair skips the optimize).
    static void maintain(const QString& folder);

private:
    // The repair's check; the indexes are rebuilt when they disagree with the records, and
    // also when they agree if rebuildIndexes is set.
    static void checkAndMend(const QString& folder, bool rebuildIndexes);
};
