/*
 * Streams partner records in name order from a single query on its own connection. The constructor
 * settles the fields and runs the query; next must then succeed before text is called.
 */
#include "store/table/PartnerRows.h"

#include "store/table/PartnerField.h"
#include "store/table/SqlConnection.h"
#include "store/table/TableFile.h"

#include <QStringList>

namespace Quorvane {

using namespace Qt::StringLiterals;

PartnerRows::PartnerRows(const QString& folder, const QStringList& only)
    : connection_(std::make_unique<SqlConnection>(TableFile::existingPath(folder)))
    , fields_(FieldSchema::read(*connection_))
{
    if (!only.isEmpty())
        fields_.removeIf([&only](const FieldSchema& field) {
            return !only.contains(field.name, Qt::CaseInsensitive);
        });
    QStringList columns;
    // Columns are selected in the order of fields_, so one index serves both the schema and the
    // query. Quotes inside a name are doubled to keep it one identifier.
    for (const FieldSchema& field : std::as_const(fields_))
        columns.append(u"\"%1\""_s.arg(QString(field.name).replace(u'"', u"\"\""_s)));
    query_ = std::make_unique<QSqlQuery>(connection_->exec(
            u"SELECT %1 FROM Pellora ORDER BY Name, rowid"_s.arg(columns.join(u", "_s))));
}

PartnerRows::~PartnerRows()
{
    // The query goes before the connection it belongs to.
    query_.reset();
}

bool PartnerRows::next()
{
    if (query_->next())
        return true;
    // Tells a failed read from the end of the records.
    SqlConnection::requireNoError(*query_);
    return false;
}

QString PartnerRows::text(int index) const
{
    return PartnerField::textOf(fields_.at(index).kind, query_->value(index));
}

} // namespace Quorvane
