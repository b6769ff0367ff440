/*
 * Resolves the header row of an import against the table's schema once, in the constructor, and
 * answers later questions from the result. Each column adds one entry to names_ and one to
 * fieldOf_, which leads into fields_, the copied schemas of the recognised columns. The const
 * lookups rely on those lists staying in step.
 */
#include "store/csv/CsvColumns.h"

#include "text/QvError.h"

#include <algorithm>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
// The field a header name stands for, or -1.
int fieldNamed(const QString& name, const QVector<FieldSchema>& schema)
{
    const QString wanted = name.trimmed();
    for (int f = 0; f < schema.size(); ++f) {
        if (schema.at(f).name.compare(wanted, Qt::CaseInsensitive) == 0)
            return f;
    }
    return -1;
}
} // namespace

CsvColumns::CsvColumns(const QStringList& names, const QVector<FieldSchema>& schema,
                       const QStringList& required, int line)
{
    for (const QString& written : names) {
        const QString name = written.trimmed();
        names_.append(name);
        const int f = name.isEmpty() ? -1 : fieldNamed(name, schema);
        if (f < 0) {
            fieldOf_.append(-1);
            continue;
        }
        const FieldSchema& field = schema.at(f);
        // Compares the schema's spelling, so "url" and " URL " collide; unknown names may repeat.
        const auto same = [&](const FieldSchema& earlier) { return earlier.name == field.name; };
        if (std::any_of(fields_.begin(), fields_.end(), same))
            throw QvError(
                    u"line %1: two columns stand for the field %2; the columns are %3"_s.arg(line)
                            .arg(field.name, listOf(schema)));
        // Taken before the append, so it is the new field's index: Name,Foo,URL gives 0, -1, 1 if
        // the table lacks Foo.
        fieldOf_.append(int(fields_.size()));
        fields_.append(field);
    }
    for (const QString& field : required) {
        // The parameter names hides the method, hence this->. The match is exact, so required must
        // use the schema's spelling.
        if (!this->names(field))
            throw QvError(u"line %1: the column %2 is missing; the columns are %3"_s.arg(line).arg(
                    field, listOf(schema)));
    }
}

int CsvColumns::knownCount(const QStringList& names, const QVector<FieldSchema>& schema)
{
    // Repeated names count each time, without an error.
    return int(std::count_if(names.begin(), names.end(),
                             [&](const QString& name) { return fieldNamed(name, schema) >= 0; }));
}

QString CsvColumns::listOf(const QVector<FieldSchema>& schema)
{
    QStringList names;
    for (const FieldSchema& field : schema)
        names.append(field.name);
    return names.join(u", "_s);
}

const FieldSchema* CsvColumns::field(qsizetype c) const
{
    // A column past the header's end counts as ignored; the pointer returned below points into
    // fields_.
    const int f = c < fieldOf_.size() ? fieldOf_.at(c) : -1;
    return f < 0 ? nullptr : &fields_.at(f);
}

bool CsvColumns::names(const QString& field) const
{
    return std::any_of(fields_.begin(), fields_.end(),
                       [&](const FieldSchema& named) { return named.name == field; });
}

QStringList CsvColumns::unknown() const
{
    QStringList list;
    for (qsizetype c = 0; c < count(); ++c) {
        if (hasName(c) && !field(c))
            list.append(names_.at(c));
    }
    return list;
}

qsizetype CsvColumns::fewestFields() const
{
    // Only trailing nameless columns are dropped: Name,,URL,, has 5 columns and gives 3.
    qsizetype fewest = count();
    while (fewest > 0 && !hasName(fewest - 1))
        --fewest;
    return fewest;
}

} // namespace Quorvane
