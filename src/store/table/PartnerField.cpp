#include "store/table/PartnerField.h"

#include "store/table/LineList.h"
#include "store/table/PartnerTable.h"
#include "text/QvError.h"

namespace Quorvane {

using namespace Qt::StringLiterals;

PartnerField::PartnerField(PartnerTable* table, int index)
    : table_(table)
    , index_(index)
{
}

QString PartnerField::name() const
{
    return table_->fields_.at(index_).name;
}

PartnerField::Kind PartnerField::kind() const
{
    return table_->fields_.at(index_).kind;
}

int PartnerField::size() const
{
    return table_->fields_.at(index_).size;
}

QString PartnerField::text() const
{
    const QVariant value = table_->value(index_);
    if (value.isNull())
        return {};
    if (kind() == Kind::Date) {
        const QDate date = asDate();
        return date.isValid() ? date.toString(Qt::ISODate) : value.toString();
    }
    return value.toString();
}

void PartnerField::setText(const QString& text)
{
    if (kind() == Kind::Date) {
        const QDate date = QDate::fromString(text.trimmed(), Qt::ISODate);
        if (!text.trimmed().isEmpty() && !date.isValid())
            throw QvError(u"'%1' is not a valid date"_s.arg(text));
        setAsDate(date);
        return;
    }
    table_->setValue(index_, table_->fields_.at(index_).fit(text));
}

QDate PartnerField::asDate() const
{
    const QVariant value = table_->value(index_);
    if (value.isNull())
        return {};
    return QDate::fromString(value.toString().left(10), Qt::ISODate);
}

void PartnerField::setAsDate(const QDate& date)
{
    table_->setValue(index_, date.isValid() ? QVariant(date.toString(Qt::ISODate)) : QVariant());
}

QStringList PartnerField::lines() const
{
    return LineList::split(text());
}

void PartnerField::setLines(const QStringList& lines)
{
    setText(LineList::join(lines));
}

bool PartnerField::isNull() const
{
    return table_->value(index_).isNull();
}

} // namespace Quorvane
