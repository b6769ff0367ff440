#pragma once

#include <QPlainTextEdit>

namespace Quorvane {

class PartnerTable;

// A multi-line box bound to the memo field of the table's current record, line by line. It
// compares itself with the field by lines, so a line break typed at the end does not count as
// a change, and its own writes do not show the record back to it: the cursor and the undo
// history stay as the typing left them. While the table is closed or cannot be written it refuses
// typing. A window's
// form description makes the box; the window binds it to its field once it has the table.
class DBMemo : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit DBMemo(QWidget* parent = nullptr);
    // Binds the box to the field, once.
    void bind(PartnerTable* table, const QString& fieldName);

    QStringList lines() const;

private:
    void showRecord();
    QStringList fieldLines();
    void writeField();

    PartnerTable* table_ = nullptr;
    QString fieldName_;
    bool showing_ = false;
    bool writing_ = false;
};

} // namespace Quorvane
