#pragma once

#include <QPlainTextEdit>

class PartnerTable;

// A multi-line box bound to the memo field of the table's current record, line by line.
class DBMemo : public QPlainTextEdit
{
    Q_OBJECT

public:
    DBMemo(PartnerTable* table, const QString& fieldName, QWidget* parent = nullptr);

    QStringList lines() const;

private:
    void showRecord();
    void writeField();

    PartnerTable* table_;
    QString fieldName_;
    bool showing_ = false;
};
