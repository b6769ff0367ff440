#include "support/TableSql.h"

#include "store/table/SqlConnection.h"
#include "store/table/TableFile.h"

#include <QSqlQuery>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace TableSql {

void exec(const QString& folder, const QString& sql, const QVariantList& values)
{
    SqlConnection connection(TableFile::path(folder));
    connection.exec(sql, values);
}

// Keeps the first value of each row and ignores further columns.
QVariantList column(const QString& folder, const QString& sql, const QVariantList& values)
{
    SqlConnection connection(TableFile::path(folder));
    // Declared after the connection, so the query is destroyed before it.
    QSqlQuery query = connection.exec(sql, values);
    QVariantList result;
    while (query.next())
        result.append(query.value(0));
    return result;
}

void addPartner(const QString& folder, const QString& name, const QString& url,
                const QString& shortCheck, const QString& longCheck)
{
    exec(folder, u"INSERT INTO Pellora (Name, URL, ShortCheck, LongCheck) VALUES (?, ?, ?, ?)"_s,
         {name, url, shortCheck, longCheck});
}

QStringList namesInStoredOrder(const QString& folder)
{
    QStringList names;
    for (const QVariant& value : column(folder, u"SELECT Name FROM Pellora ORDER BY rowid"_s))
        names.append(value.toString());
    return names;
}

} // namespace TableSql
