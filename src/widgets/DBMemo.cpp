#include "widgets/DBMemo.h"

#include "store/table/LineList.h"
#include "store/table/PartnerTable.h"
#include "widgets/Dialogs.h"
#include "widgets/MemoText.h"

#include <QScopedValueRollback>

namespace Quorvane {

DBMemo::DBMemo(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // One of the editor's tab stops: Tab and Shift+Tab move the focus, as in the other boxes.
    setTabChangesFocus(true);
}

void DBMemo::bind(PartnerTable* table, const QString& fieldName)
{
    table_ = table;
    fieldName_ = fieldName;
    setReadOnly(!table_->isActive() || table_->isReadOnly());
    connect(table_, &PartnerTable::recordChanged, this, &DBMemo::showRecord);
    connect(this, &QPlainTextEdit::textChanged, this, &DBMemo::writeField);
}

QStringList DBMemo::lines() const
{
    return LineList::split(toPlainText());
}

void DBMemo::showRecord()
{
    if (writing_)
        return; // the table announcing this box's own write: the box already shows it
    setReadOnly(!table_->isActive() || table_->isReadOnly());
    // A record that cannot be read shows as empty, never as the record shown before.
    QStringList value;
    runGuarded([&] { value = fieldLines(); }, this);
    if (lines() == value)
        return;
    const QScopedValueRollback showing(showing_, true);
    setPlainText(memoTextOf(value));
}

QStringList DBMemo::fieldLines()
{
    return table_->isActive() ? table_->fieldByName(fieldName_).lines() : QStringList();
}

void DBMemo::writeField()
{
    if (showing_ || !table_->isActive())
        return;
    runGuarded(
            [&] {
                const QStringList lines = this->lines();
                if (table_->fieldByName(fieldName_).lines() == lines)
                    return;
                const QScopedValueRollback writing(writing_, true);
                table_->edit();
                table_->fieldByName(fieldName_).setLines(lines);
            },
            this);
}

} // namespace Quorvane
