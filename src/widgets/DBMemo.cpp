#include "widgets/DBMemo.h"

#include "store/LineList.h"
#include "store/PartnerTable.h"
#include "widgets/Dialogs.h"

using namespace Qt::StringLiterals;

DBMemo::DBMemo(PartnerTable* table, const QString& fieldName, QWidget* parent)
    : QPlainTextEdit(parent)
    , table_(table)
    , fieldName_(fieldName)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(table_, &PartnerTable::recordChanged, this, &DBMemo::showRecord);
    connect(this, &QPlainTextEdit::textChanged, this, &DBMemo::writeField);
}

QStringList DBMemo::lines() const
{
    return LineList::split(toPlainText());
}

void DBMemo::showRecord()
{
    const QString value =
        table_->isActive() ? table_->fieldByName(fieldName_).lines().join(u'\n') : QString();
    if (toPlainText() == value)
        return;
    showing_ = true;
    setPlainText(value);
    showing_ = false;
}

void DBMemo::writeField()
{
    if (showing_)
        return;
    runGuarded(
        [&] {
            const QStringList lines = this->lines();
            if (table_->fieldByName(fieldName_).lines() == lines)
                return;
            table_->edit();
            table_->fieldByName(fieldName_).setLines(lines);
        },
        this);
}
