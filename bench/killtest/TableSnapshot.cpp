/*
 * Loads a table file's integrity lines, schema and partner rows into one in-memory value through a
 * single SqliteFile.
 */
#include "TableSnapshot.h"

TableSnapshot TableSnapshot::read(const QString& tableFile)
{
    SqliteFile file(tableFile);
    TableSnapshot snapshot;
    for (const StoredRow& row : file.query("PRAGMA integrity_check"))
        snapshot.integrity.append(QString::fromUtf8(row.value(0).bytes));
    // Indexes SQLite creates itself have NULL sql; without IFNULL their whole concatenated line
    // would be NULL.
    for (const StoredRow& row : file.query("SELECT type || ' ' || name || ': ' || IFNULL(sql, '') "
                                           "FROM sqlite_master ORDER BY type, name"))
        snapshot.schema.append(QString::fromUtf8(row.value(0).bytes));
    const QList<StoredRow> rows = file.query("SELECT * FROM Pellora", {}, &snapshot.columns);
    const int name = snapshot.column(QStringLiteral("Name"));
    // A missing column gives -1, no valid index for row.at below.
    if (name < 0)
        throw std::runtime_error("table Pellora has no column Name");
    snapshot.rowCount = int(rows.size());
    // emplace keeps the first row of a repeated Name: A, A, B give rowCount 3 but two partners.
    for (const StoredRow& row : rows)
        snapshot.partners.emplace(row.at(name).bytes, row);
    return snapshot;
}

QList<QByteArray> TableSnapshot::names() const
{
    QList<QByteArray> names;
    for (const auto& [name, row] : partners)
        names.append(name);
    return names;
}
