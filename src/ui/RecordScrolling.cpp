/*
 * Couples a scroll bar and a table both ways: the user's actions on the bar move the table, and
 * after followTable each record change sets the bar anew, which raises no action and so no loop.
 */
#include "ui/RecordScrolling.h"

#include "store/table/PartnerTable.h"
#include "widgets/Dialogs.h"

#include <QScrollBar>

namespace Quorvane {

RecordScrolling::RecordScrolling(QScrollBar* bar, PartnerTable* table)
    : QObject(bar)
    , bar_(bar)
    , table_(table)
{
    connect(bar_, &QScrollBar::actionTriggered, this,
            [this](int action) { runGuarded([&] { act(action); }, bar_->window()); });
}

void RecordScrolling::followTable()
{
    connect(table_, &PartnerTable::recordChanged, this, &RecordScrolling::showPosition);
}

void RecordScrolling::act(int action)
{
    // Arrows and clicks beside the thumb move one record at a time; the thumb goes where it is put.
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
    case QAbstractSlider::SliderPageStepAdd:
        table_->next();
        break;
    case QAbstractSlider::SliderSingleStepSub:
    case QAbstractSlider::SliderPageStepSub:
        table_->prior();
        break;
    case QAbstractSlider::SliderMove:
    case QAbstractSlider::SliderToMinimum:
    case QAbstractSlider::SliderToMaximum:
        // The action is signalled before the bar's value changes, so value() would still name the
        // old record.
        table_->moveToRecord(bar_->sliderPosition());
        break;
    default:
        break;
    }
}

void RecordScrolling::showPosition()
{
    // Five records give 0 to 4, an empty table 0 to 0.
    bar_->setRange(0, qMax(0, table_->recordCount() - 1));
    bar_->setValue(qMax(0, table_->recordNumber()));
}

} // namespace Quorvane
