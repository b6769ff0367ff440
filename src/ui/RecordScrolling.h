#pragma once

#include <QObject>

class QScrollBar;

namespace Quorvane {

class PartnerTable;

// The record editor's scroll bar, which shows one record at a time: a step of the bar is one
// record (the bar's page step is one), its thumb stands at the current record's place among the table's records, arrows and
// clicks beside the thumb move the table one record on or back, and the thumb takes the table
// to the record where it is put. An error of the table is shown over the bar's window.
class RecordScrolling : public QObject
{
    Q_OBJECT

public:
    RecordScrolling(QScrollBar* bar, PartnerTable* table);

    // The thumb follows the table from now on. Separate from the constructor, so that the bar
    // hears of a record change after the controls that show the record.
    void followTable();

private:
    void act(int action);
    void showPosition();

    QScrollBar* bar_;
    PartnerTable* table_;
};

} // namespace Quorvane
