#include "widgets/DBEdit.h"

#include "store/table/PartnerTable.h"
#include "widgets/Dialogs.h"
#include "widgets/TextLimit.h"

#include <QScopedValueRollback>

namespace Quorvane {

namespace {
constexpr int kUnsizedLimit = 32767;
} // namespace

DBEdit::DBEdit(QWidget* parent)
    : QLineEdit(parent)
    , limit_(new TextLimit(kUnsizedLimit, this))
{
    setValidator(limit_);
}

void DBEdit::bind(PartnerTable* table, const QString& fieldName)
{
    table_ = table;
    fieldName_ = fieldName;
    setReadOnly(!isWritable());
    connect(table_, &PartnerTable::recordChanged, this, &DBEdit::showRecord);
    connect(this, &QLineEdit::textEdited, this, &DBEdit::writeField);
}

int DBEdit::characterLimit() const
{
    return limit_->limit();
}

void DBEdit::showRecord()
{
    if (writing_)
        return; // the table announcing this box's own write: the box already shows it
    setReadOnly(!isWritable());
    // A record that cannot be read shows as empty, never as the record shown before.
    QString value;
    runGuarded([&] { value = fieldText(); }, this);
    // A longer value already in the table is shown whole; typing may only shorten it.
    limit_->setLimit(qMax(limit_->limit(), TextLimit::characterCount(value)));
    if (text() == value)
        return; // a post shown back: the cursor stays where the typing left it
    setText(value);
    // A value longer than the box shows its start (a site's name, an address's host).
    setCursorPosition(0);
}

bool DBEdit::isWritable() const
{
    return table_->isActive() && !table_->isReadOnly();
}

QString DBEdit::fieldText()
{
    limit_->setLimit(kUnsizedLimit);
    if (!table_->isActive())
        return {};
    const PartnerField field = table_->fieldByName(fieldName_);
    if (field.size() > 0)
        limit_->setLimit(field.size());
    return field.text();
}

void DBEdit::writeField(const QString& text)
{
    runGuarded(
            [&] {
                {
                    const QScopedValueRollback writing(writing_, true);
                    table_->edit();
                    table_->fieldByName(fieldName_).setText(text);
                }
                // Only a value that the field had to cut is shown back.
                const QString stored = table_->fieldByName(fieldName_).text();
                if (stored != text)
                    setText(stored);
            },
            this);
}

} // namespace Quorvane
