/*
 * Reads a whole table file into memory over one connection of its own: integrity check, schema,
 * partners, then the history if there is one. Rows are kept as stored, and their columns are found
 * by name through the lists that the same queries fill.
 */
#include "TableSnapshot.h"

namespace {
bool hasTable(SqliteFile& file, const QByteArray& name)
{
    return !file.query("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", {name})
                    .isEmpty();
}

void readHistory(SqliteFile& file, TableSnapshot& snapshot)
{
    if (hasTable(file, "PartnerHistory")) {
        for (const StoredRow& row :
             file.query("SELECT rowid, * FROM PartnerHistory", {}, &snapshot.checkColumns))
            snapshot.checks.emplace(row.at(0).bytes.toLongLong(), row);
    }
    if (hasTable(file, "PartnerStanding")) {
        for (const StoredRow& row :
             file.query("SELECT * FROM PartnerStanding", {}, &snapshot.standingColumns))
            snapshot.standings.emplace(row.value(0).bytes, row);
    }
}
} // namespace

TableSnapshot TableSnapshot::read(const QString& tableFile)
{
    SqliteFile file(tableFile);
    TableSnapshot snapshot;
    for (const StoredRow& row : file.query("PRAGMA integrity_check"))
        snapshot.integrity.append(QString::fromUtf8(row.value(0).bytes));
    // Indexes that SQLite makes by itself have a NULL sql, which without IFNULL would turn the
    // whole joined line into NULL.
    for (const StoredRow& row : file.query("SELECT type || ' ' || name || ': ' || IFNULL(sql, '') "
                                           "FROM sqlite_master ORDER BY type, name"))
        snapshot.schema.append(QString::fromUtf8(row.value(0).bytes));
    const QList<StoredRow> rows = file.query("SELECT * FROM Pellora", {}, &snapshot.columns);
    const int name = snapshot.column(QStringLiteral("Name"));
    if (name < 0)
        throw std::runtime_error("table Pellora has no column Name");
    snapshot.rowCount = int(rows.size());
    // emplace() keeps the first row of a repeated Name and drops later ones; rowCount, taken from
    // the query, still tells of them.
    for (const StoredRow& row : rows)
        snapshot.partners.emplace(row.at(name).bytes, row);
    readHistory(file, snapshot);
    return snapshot;
}

StoredValue TableSnapshot::checkValue(const StoredRow& check, const QString& column) const
{
    // An unknown column gives index -1, for which value() returns a default StoredValue, that is
    // NULL.
    return check.value(checkColumns.indexOf(column));
}

StoredValue TableSnapshot::standingValue(const StoredRow& standing, const QString& column) const
{
    return standing.value(standingColumns.indexOf(column));
}

QList<QByteArray> TableSnapshot::names() const
{
    QList<QByteArray> names;
    for (const auto& [name, row] : partners)
        names.append(name);
    return names;
}
