#include "widgets/DBEdit.h"

#include "store/PartnerTable.h"
#include "widgets/Dialogs.h"

DBEdit::DBEdit(PartnerTable* table, const QString& fieldName, QWidget* parent)
    : QLineEdit(parent)
    , table_(table)
    , fieldName_(fieldName)
{
    connect(table_, &PartnerTable::recordChanged, this, &DBEdit::showRecord);
    connect(this, &QLineEdit::textEdited, this, &DBEdit::writeField);
}

void DBEdit::showRecord()
{
    QString value;
    if (table_->isActive()) {
        PartnerField field = table_->fieldByName(fieldName_);
        setMaxLength(field.size() > 0 ? field.size() : 32767);
        value = field.text();
    }
    if (text() != value)
        setText(value);
}

void DBEdit::writeField(const QString& text)
{
    runGuarded(
        [&] {
            table_->edit();
            table_->fieldByName(fieldName_).setText(text);
        },
        this);
}
