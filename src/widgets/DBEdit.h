#pragma once

#include <QLineEdit>

namespace Quorvane {

class TextLimit;
class PartnerTable;

// A one-line edit bound to a string field of the table's current record. It shows the field
// when the record changes; typing starts an edit (an insert on an empty table) and writes the
// field. Its own writes do not show the record back to it, so the cursor and the undo history
// stay as the typing left them. While the table is closed or cannot be written it refuses
// typing. Another record's value shows with the cursor at its start, so a long value shows its beginning. A window's form
// description makes the box; the window binds it to its field once it has the table.
class DBEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit DBEdit(QWidget* parent = nullptr);
    // Binds the box to the field, once.
    void bind(PartnerTable* table, const QString& fieldName);

    QString fieldName() const { return fieldName_; }
    // The most characters the box takes; a surrogate pair counts as one.
    int characterLimit() const;

private:
    void showRecord();
    bool isWritable() const;
    QString fieldText();
    void writeField(const QString& text);

    PartnerTable* table_ = nullptr;
    QString fieldName_;
    TextLimit* limit_;
    bool writing_ = false;
};

} // namespace Quorvane
