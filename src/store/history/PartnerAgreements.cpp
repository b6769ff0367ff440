/*
 * Keeps the start and end dates of each partner's agreement in a table beside the partner table,
 * keyed by name and twin. Reads treat a missing table as no agreements, and the table is made only
 * when the first non-empty dates are set. From then on, triggers on Pellora move or delete the
 * rows as partners are renamed or removed, without a call from this class.
 */
#include "store/history/PartnerAgreements.h"

#include "store/table/SqlConnection.h"
#include "store/table/SqlTransaction.h"

#include <QSqlQuery>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
// Both triggers fire after the change, so their look at Pellora sees only the rows left: with two
// partners of one name, deleting one keeps the dates of both twins, and deleting the second
// removes them.
const QStringList kSchema = {
        u"CREATE TABLE IF NOT EXISTS PartnerAgreement (Name TEXT NOT NULL, Twin INTEGER NOT NULL, "
        u"Starts TEXT, Ends TEXT, PRIMARY KEY (Name, Twin)) WITHOUT ROWID"_s,
        // The dates go with their partner's name, unless a twin still has the old one.
        u"CREATE TRIGGER IF NOT EXISTS PelloraRenameAgreement AFTER UPDATE OF Name ON Pellora "
        u"WHEN OLD.Name IS NOT NEW.Name AND NOT EXISTS "
        u"(SELECT 1 FROM Pellora WHERE Name = OLD.Name) "
        u"BEGIN UPDATE OR REPLACE PartnerAgreement SET Name = NEW.Name WHERE Name = OLD.Name; "
        u"END"_s,
        u"CREATE TRIGGER IF NOT EXISTS PelloraDeleteAgreement AFTER DELETE ON Pellora "
        u"WHEN NOT EXISTS (SELECT 1 FROM Pellora WHERE Name = OLD.Name) "
        u"BEGIN DELETE FROM PartnerAgreement WHERE Name = OLD.Name; END"_s,
};

// An invalid date is stored as NULL, which dateOf reads back as an invalid date.
QVariant dateValue(const QDate& date)
{
    return date.isValid() ? QVariant(date.toString(Qt::ISODate)) : QVariant();
}

// Only the first ten characters count, so 2024-03-05T10:00 reads as 2024-03-05.
QDate dateOf(const QVariant& value)
{
    return QDate::fromString(value.toString().left(10), Qt::ISODate);
}
} // namespace

PartnerAgreements::PartnerAgreements(SqlConnection& connection)
    : connection_(connection)
{
}

// Only a yes is remembered; while the table is missing, each call asks the database again.
bool PartnerAgreements::exists()
{
    exists_ = exists_ || connection_.hasTable(u"PartnerAgreement"_s);
    return exists_;
}

void PartnerAgreements::make()
{
    SqlTransaction transaction(connection_);
    for (const QString& statement : kSchema)
        connection_.exec(statement);
    transaction.commit();
    // Set after the commit, so a failed statement that throws leaves the table to be made on the
    // next try.
    exists_ = true;
}

QHash<PartnerKey, AgreementDates> PartnerAgreements::all()
{
    QHash<PartnerKey, AgreementDates> agreements;
    if (!exists())
        return agreements;
    QSqlQuery rows = connection_.exec(u"SELECT Name, Twin, Starts, Ends FROM PartnerAgreement"_s);
    while (rows.next())
        agreements.insert({rows.value(0).toString(), rows.value(1).toInt()},
                          {dateOf(rows.value(2)), dateOf(rows.value(3))});
    // next() returns false at the end and on an error alike; this check tells them apart.
    SqlConnection::requireNoError(rows);
    return agreements;
}

AgreementDates PartnerAgreements::of(const PartnerKey& partner)
{
    if (!exists())
        return {};
    QSqlQuery row = connection_.exec(
            u"SELECT Starts, Ends FROM PartnerAgreement WHERE Name = ? AND Twin = ?"_s,
            {partner.name, partner.twin});
    AgreementDates dates;
    if (row.next())
        dates = {dateOf(row.value(0)), dateOf(row.value(1))};
    SqlConnection::requireNoError(row);
    return dates;
}

void PartnerAgreements::set(const PartnerKey& partner, const AgreementDates& dates)
{
    if (dates.isEmpty()) {
        if (exists())
            connection_.exec(u"DELETE FROM PartnerAgreement WHERE Name = ? AND Twin = ?"_s,
                             {partner.name, partner.twin});
        return;
    }
    if (!exists())
        make();
    // The whole row is replaced, so a date left invalid here clears the one stored before.
    connection_.exec(u"INSERT OR REPLACE INTO PartnerAgreement (Name, Twin, Starts, Ends) "
                     u"VALUES (?, ?, ?, ?)"_s,
                     {partner.name, partner.twin, dateValue(dates.starts), dateValue(dates.ends)});
}

} // namespace Quorvane
