#pragma once

#include <QLabel>

namespace Quorvane {

class PartnerTable;

// A read-only label showing a field of the table's current record. A window's form description
// makes the label; the window binds it to its field once it has the table.
class DBText : public QLabel
{
    Q_OBJECT

public:
    explicit DBText(QWidget* parent = nullptr);
    // Binds the label to the field, once.
    void bind(PartnerTable* table, const QString& fieldName);

private:
    void showRecord();
    QString fieldText();

    PartnerTable* table_ = nullptr;
    QString fieldName_;
};

} // namespace Quorvane
