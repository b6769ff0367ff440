#pragma once

#include <QLineEdit>

class PartnerTable;

// A one-line edit bound to a string field of the table's current record. It shows the field
// when the record changes; typing starts an edit (an insert on an empty table) and writes the
// field.
class DBEdit : public QLineEdit
{
    Q_OBJECT

public:
    DBEdit(PartnerTable* table, const QString& fieldName, QWidget* parent = nullptr);

    QString fieldName() const { return fieldName_; }

private:
    void showRecord();
    void writeField(const QString& text);

    PartnerTable* table_;
    QString fieldName_;
};
