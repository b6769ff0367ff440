#pragma once

#include "store/table/FieldSchema.h"

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

namespace Quorvane {

class SqlConnection;

// The partners' records in name order (Name, then row id), read by one query on a connection of
// their own, one record at a time: what a listing streams out without holding the table. The
// one query reads one snapshot of the table, whatever another program commits meanwhile. Field
// texts are what PartnerField::text gives.
class PartnerRows
{
public:
    // Every field, or only those named in only (those the table has, in the table's order).
    // Raises QvError when the folder has no table (TableFile::missingTable) or it cannot be read.
    explicit PartnerRows(const QString& folder, const QStringList& only = {});
    ~PartnerRows();

    const QVector<FieldSchema>& fields() const { return fields_; }
    // Moves to the next record; false past the last one. Raises QvError when a read fails.
    bool next();
    // The text of field index (as fields() lists them) of the current record.
    QString text(int index) const;

private:
    std::unique_ptr<SqlConnection> connection_;
    QVector<FieldSchema> fields_;
    std::unique_ptr<QSqlQuery> query_;
};

} // namespace Quorvane
