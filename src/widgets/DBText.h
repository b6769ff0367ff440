#pragma once

#include <QLabel>

namespace Quorvane {

class PartnerTable;

// A read-only label showing a field of the table's current record.
class DBText : public QLabel
{
    Q_OBJECT

public:
    DBText(PartnerTable* table, const QString& fieldName, QWidget* parent = nullptr);

private:
    void showRecord();
    QString fieldText();

    PartnerTable* table_;
    QString fieldName_;
};

} // namespace Quorvane
