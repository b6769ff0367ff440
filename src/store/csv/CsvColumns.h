#pragma once

#include "store/table/FieldSchema.h"

#include <QStringList>
#include <QVector>

namespace Quorvane {

// The columns of an import's header row and the table's fields they stand for. A column names
// a field whatever its case and the blanks around it ("name", " URL "). A column whose name the
// table lacks is ignored, and so is one without a name (as spreadsheets leave after a comma at
// the end of every line).
class CsvColumns
{
public:
    // The header's names, read from line. A field named twice, or one of required missing,
    // raises QvError naming the line and listing the table's fields.
    CsvColumns(const QStringList& names, const QVector<FieldSchema>& schema,
               const QStringList& required, int line);

    // How many of names name a field of the table.
    static int knownCount(const QStringList& names, const QVector<FieldSchema>& schema);

    // The table's fields as a list for messages: "Name, URL, ShortCheck, ...".
    static QString listOf(const QVector<FieldSchema>& schema);

    qsizetype count() const { return qsizetype(fieldOf_.size()); }
    // The field column c stands for, or nullptr when the column is ignored.
    const FieldSchema* field(qsizetype c) const;
    bool hasName(qsizetype c) const { return !names_.at(c).isEmpty(); }
    // The header's name for column c, as written.
    QString name(qsizetype c) const { return names_.at(c); }
    // The fields the header names, in its order.
    const QVector<FieldSchema>& fields() const { return fields_; }
    bool names(const QString& field) const;
    // The named columns that the table lacks, as written, in the header's order.
    QStringList unknown() const;
    // How many fields a row may have: at most the header's number, and at least that without
    // the columns without a name at its end.
    qsizetype fewestFields() const;

private:
    QStringList names_;
    QVector<FieldSchema> fields_;
    QVector<int> fieldOf_; // per column: index in fields_, or -1
};

} // namespace Quorvane
