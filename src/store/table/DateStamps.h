#pragma once

#include "store/table/RecordIdentity.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

class QSqlQuery;

namespace Quorvane {

class PartnerTable;

// Writes one date into one field of many records of an open partner table, in one transaction
// on the table's own connection, guarded only by each record's identity: another program's
// change to the record's other fields, or the same stamp written by it, never makes it fail. A
// record renumbered by another program meanwhile is found again by its name. A stamp never moves
// a date back: a record whose field holds a later date keeps it (the clock was set back). The table's state
// and current record do not change; the current record shows its new date at once.
class DateStamps
{
public:
    DateStamps(PartnerTable& table, const QString& fieldName);

    // Stamps the date on each record; found says, per record, whether it was found. When a
    // write fails, the ones before it are stored (found then holds just those) and the error is
    // raised. alongside, when given, runs once every record is stamped, inside the same
    // transaction, so that what it stores commits with the stamps.
    void stamp(const QDate& date, const QList<RecordIdentity>& records, QList<bool>& found,
               const std::function<void()>& alongside = {});

private:
    bool stampOne(QSqlQuery& update, const QVariant& value, RecordIdentity identity);

    PartnerTable& table_;
    QString fieldName_;
    QString update_; // the statement that writes the field of one record
};

} // namespace Quorvane
