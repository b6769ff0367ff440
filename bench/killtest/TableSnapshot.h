#pragma once

#include "SqliteFile.h"

#include <QStringList>
#include <map>

// Everything a fresh connection sees of a partner table file: the integrity check, the schema
// and every partner, keyed by Name (the prepared tables and imports give each a name of its own).
class TableSnapshot
{
public:
    static TableSnapshot read(const QString& tableFile);

    bool integrityOk() const { return integrity == QStringList{QStringLiteral("ok")}; }
    int column(const QString& name) const { return int(columns.indexOf(name)); }
    QList<QByteArray> names() const;

    QStringList integrity;                    // the lines of PRAGMA integrity_check
    QStringList schema;                       // "type name: sql" of every schema object, sorted
    QStringList columns;                      // the table's columns in order
    std::map<QByteArray, StoredRow> partners; // by Name, in byte order (the table's name order)
    int rowCount = 0; // rows read; more than partners.size() when a Name repeats
};
