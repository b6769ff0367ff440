#pragma once

#include "SqliteFile.h"

#include <QStringList>
#include <map>

// Everything a fresh connection sees of a partner table file: the integrity check, the schema,
// every partner, keyed by Name (the prepared tables and imports give each a name of its own),
// and the check history: every kept check by its row id and every name's standing.
class TableSnapshot
{
public:
    static TableSnapshot read(const QString& tableFile);

    bool integrityOk() const { return integrity == QStringList{QStringLiteral("ok")}; }
    int column(const QString& name) const { return int(columns.indexOf(name)); }
    QList<QByteArray> names() const;
    // A column of a kept check or of a standing, by name; NULL when the file has no such column.
    StoredValue checkValue(const StoredRow& check, const QString& column) const;
    StoredValue standingValue(const StoredRow& standing, const QString& column) const;

    QStringList integrity;                    // the lines of PRAGMA integrity_check
    QStringList schema;                       // "type name: sql" of every schema object, sorted
    QStringList columns;                      // the table's columns in order
    std::map<QByteArray, StoredRow> partners; // by Name, in byte order (the table's name order)
    int rowCount = 0; // rows read; more than partners.size() when a Name repeats

    // PartnerHistory and PartnerStanding; empty when the file has no history yet.
    QStringList checkColumns;                  // "rowid" first, then the table's columns
    std::map<qint64, StoredRow> checks;        // by row id, so in the order they were kept
    QStringList standingColumns;               // the table's columns, Name first
    std::map<QByteArray, StoredRow> standings; // by Name
};
