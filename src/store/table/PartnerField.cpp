/*
 * Reads and writes one field of a record buffer, converting between stored values and texts, dates
 * or lines. The handle holds only a pointer and an index, so it sees the buffer's current contents
 * and must not outlive it. Text and line writes go through setText, which applies the field's kind
 * and size.
 */
#include "store/table/PartnerField.h"

#include "store/table/LineList.h"
#include "text/QvError.h"

namespace Quorvane {

using namespace Qt::StringLiterals;

PartnerField::PartnerField(RecordBuffer* record, int index)
    : record_(record)
    , index_(index)
{
}

QString PartnerField::name() const
{
    return record_->field(index_).name;
}

PartnerField::Kind PartnerField::kind() const
{
    return record_->field(index_).kind;
}

int PartnerField::size() const
{
    return record_->field(index_).size;
}

QString PartnerField::text() const
{
    return textOf(kind(), record_->value(index_));
}

QString PartnerField::textOf(Kind kind, const QVariant& value)
{
    if (value.isNull())
        return {};
    if (kind == Kind::Date) {
        // Only the first ten characters are parsed, so a stored 2024-05-01 13:00:00 reads as
        // 2024-05-01.
        const QDate date = QDate::fromString(value.toString().left(10), Qt::ISODate);
        return date.isValid() ? date.toString(Qt::ISODate) : value.toString();
    }
    return value.toString();
}

void PartnerField::setText(const QString& text)
{
    if (kind() == Kind::Date) {
        const QDate date = QDate::fromString(text.trimmed(), Qt::ISODate);
        // Blank text is allowed and clears the date: it parses to an invalid date, which setAsDate
        // stores as NULL.
        if (!text.trimmed().isEmpty() && !date.isValid())
            throw QvError(u"'%1' is not a valid date"_s.arg(text));
        setAsDate(date);
        return;
    }
    record_->setValue(index_, record_->field(index_).fit(text));
}

QDate PartnerField::asDate() const
{
    const QVariant value = record_->value(index_);
    if (value.isNull())
        return {};
    return QDate::fromString(value.toString().left(10), Qt::ISODate);
}

void PartnerField::setAsDate(const QDate& date)
{
    record_->setValue(index_, date.isValid() ? QVariant(date.toString(Qt::ISODate)) : QVariant());
}

QStringList PartnerField::lines() const
{
    return LineList::split(text());
}

void PartnerField::setLines(const QStringList& lines)
{
    // The joined text includes a CR LF after each line, and these count towards a string field's
    // size.
    setText(LineList::join(lines));
}

bool PartnerField::isNull() const
{
    return record_->value(index_).isNull();
}

} // namespace Quorvane
