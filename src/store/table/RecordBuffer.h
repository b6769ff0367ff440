#pragma once

#include "store/table/FieldSchema.h"

#include <QVariant>

namespace Quorvane {

// The current record of a table as its field handles (PartnerField) reach it: the fields'
// definitions and the values in the record's buffer, by field index. PartnerTable is the one
// there is; a handle knows only this, so that the table can hand handles out by value without
// the two depending on each other.
class RecordBuffer
{
public:
    virtual const FieldSchema& field(int index) const = 0;
    // The value of the field, the record read first when a move left it unread.
    virtual QVariant value(int index) = 0;
    // Writes the value into the buffer of a record under edit or insert.
    virtual void setValue(int index, const QVariant& value) = 0;

protected:
    RecordBuffer() = default;
    ~RecordBuffer() = default;
    RecordBuffer(const RecordBuffer&) = default;
    RecordBuffer& operator=(const RecordBuffer&) = default;
};

} // namespace Quorvane
