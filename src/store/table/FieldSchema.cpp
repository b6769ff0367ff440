/*
 * Turns the columns the database reports for the partner table into field descriptions, and cuts
 * texts to the sizes found there. Each declared type is reduced to a kind and a size, and fit
 * later applies that size.
 */
#include "store/table/FieldSchema.h"

#include "store/table/FieldNames.h"
#include "store/table/SqlConnection.h"
#include "store/table/TableFile.h"
#include "text/QvError.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
// PostgreSQL keeps unquoted names in lower case: the described fields keep their spelling.
QString describedSpelling(const QString& name)
{
    for (const QString& field :
         {FieldName::Name, FieldName::URL, FieldName::ShortCheck, FieldName::LongCheck,
          FieldName::ContactName, FieldName::ContactCompany, FieldName::Contactemail,
          FieldName::ContactPhone, FieldName::Added, FieldName::LastFound}) {
        if (field.compare(name, Qt::CaseInsensitive) == 0)
            return field;
    }
    return name;
}
} // namespace

QVector<FieldSchema> FieldSchema::read(SqlConnection& connection)
{
    QVector<FieldSchema> fields;
    QSqlQuery query
            = connection.exec(SqlDialect::columnsQuery(connection.engine()), {u"Pellora"_s});
    while (query.next())
        fields.append(fromDeclaration(describedSpelling(query.value(0).toString()),
                                      query.value(1).toString()));
    // The loop ends on a failed read as well as after the last row, so errors are ruled out before
    // an empty list is taken for a missing table.
    SqlConnection::requireNoError(query);
    if (fields.isEmpty())
        throw TableFile::missingTable(connection.filePath());
    return fields;
}

FieldSchema FieldSchema::fromDeclaration(const QString& name, const QString& declaredType)
{
    const QString type = declaredType.toUpper();
    // The first match decides, by substring.
    if (type.contains(u"DATE"_s))
        return {name, Kind::Date, 0};
    if (type.contains(u"TEXT"_s) || type.contains(u"MEMO"_s) || type.contains(u"CLOB"_s))
        return {name, Kind::Memo, 0};
    // Only a lone number in parentheses counts as a size: VARCHAR(40) gives 40, while VARCHAR or
    // NUMERIC(10,2) gives 0, no limit.
    static const QRegularExpression sized(u"\\(\\s*(\\d+)\\s*\\)"_s);
    const QRegularExpressionMatch match = sized.match(type);
    return {name, Kind::String, match.hasMatch() ? match.captured(1).toInt() : 0};
}

QString FieldSchema::fit(const QString& text) const
{
    // A text never has more characters than UTF-16 units, so one that fits by units needs no
    // counting.
    if (kind != Kind::String || size <= 0 || text.size() <= size)
        return text;
    // Size counts characters, but left() counts units. With size 3, a letter, a surrogate pair and
    // a letter come to 1 + 2 + 1 = 4 units.
    qsizetype units = 0;
    for (int chars = 0; chars < size && units < text.size(); ++chars)
        units += (text.at(units).isHighSurrogate() && units + 1 < text.size()) ? 2 : 1;
    return text.left(units);
}

} // namespace Quorvane
