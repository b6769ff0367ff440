#pragma once

#include "store/table/FieldSchema.h"
#include "store/table/RecordBuffer.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace Quorvane {

// One field of the current record, reached by name (PartnerTable::fieldByName). A handle: it
// reads and writes the table's record buffer and is valid while the table is open.
class PartnerField
{
public:
    using Kind = FieldSchema::Kind;

    PartnerField(RecordBuffer* record, int index);

    QString name() const;
    Kind kind() const;
    int size() const; // characters; 0 for memo and date fields

    QString text() const;
    // The text of a stored value of a field of that kind: a date as YYYY-MM-DD (or as stored,
    // when it is no date), anything else as it is, NULL as empty.
    static QString textOf(Kind kind, const QVariant& value);
    void setText(const QString& text);
    QDate asDate() const;
    void setAsDate(const QDate& date);
    QStringList lines() const;
    void setLines(const QStringList& lines);
    bool isNull() const;

private:
    RecordBuffer* record_;
    int index_;
};

} // namespace Quorvane
