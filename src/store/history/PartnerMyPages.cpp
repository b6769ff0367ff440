/*
 * Stores one page address for each partner key in a side table that is created by the first set
 * with a non-empty page. Reads and removals ask exists first and treat an absent table as holding
 * nothing, so they never create it. After that, triggers on the partner table keep the names in
 * step, without a call to this class.
 */
#include "store/history/PartnerMyPages.h"

#include "store/table/SqlConnection.h"
#include "store/table/SqlTransaction.h"

#include <QSqlQuery>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
// With two partners named A, renaming one to B moves nothing, as A is still in use; renaming the
// second moves the rows of A, whatever their twin. OR REPLACE lets a moved row take the place of
// one B already has for the same twin, where a plain update would fail on the primary key.
const QStringList kSchema = {
        u"CREATE TABLE IF NOT EXISTS PartnerMyPage (Name TEXT NOT NULL, Twin INTEGER NOT NULL, "
        u"Page TEXT NOT NULL, PRIMARY KEY (Name, Twin)) WITHOUT ROWID"_s,
        // The page goes with its partner's name, unless a twin still has the old one.
        u"CREATE TRIGGER IF NOT EXISTS PelloraRenameMyPage AFTER UPDATE OF Name ON Pellora "
        u"WHEN OLD.Name IS NOT NEW.Name AND NOT EXISTS "
        u"(SELECT 1 FROM Pellora WHERE Name = OLD.Name) "
        u"BEGIN UPDATE OR REPLACE PartnerMyPage SET Name = NEW.Name WHERE Name = OLD.Name; END"_s,
        u"CREATE TRIGGER IF NOT EXISTS PelloraDeleteMyPage AFTER DELETE ON Pellora "
        u"WHEN NOT EXISTS (SELECT 1 FROM Pellora WHERE Name = OLD.Name) "
        u"BEGIN DELETE FROM PartnerMyPage WHERE Name = OLD.Name; END"_s,
};
} // namespace

PartnerMyPages::PartnerMyPages(SqlConnection& connection)
    : connection_(connection)
{
}

// Once there, the table stays: an import asks for every row it reads.
bool PartnerMyPages::exists()
{
    // Only a yes is remembered; after a no the table is looked for again, since another connection
    // may have made it.
    exists_ = exists_ || connection_.hasTable(u"PartnerMyPage"_s);
    return exists_;
}

void PartnerMyPages::make()
{
    // Table and triggers are committed together, and exists_ is set only afterwards, so a
    // statement that throws leaves the flag false.
    SqlTransaction transaction(connection_);
    for (const QString& statement : kSchema)
        connection_.exec(statement);
    transaction.commit();
    exists_ = true;
}

QHash<PartnerKey, QString> PartnerMyPages::all()
{
    QHash<PartnerKey, QString> pages;
    if (!exists())
        return pages;
    QSqlQuery rows = connection_.exec(u"SELECT Name, Twin, Page FROM PartnerMyPage"_s);
    while (rows.next())
        pages.insert({rows.value(0).toString(), rows.value(1).toInt()}, rows.value(2).toString());
    // next() returns false at the end and on an error alike; this check keeps a broken read from
    // passing as a short list.
    SqlConnection::requireNoError(rows);
    return pages;
}

QString PartnerMyPages::of(const PartnerKey& partner)
{
    if (!exists())
        return {};
    const QVariantList page
            = connection_.column(u"SELECT Page FROM PartnerMyPage WHERE Name = ? AND Twin = ?"_s,
                                 {partner.name, partner.twin});
    return page.isEmpty() ? QString() : page.first().toString();
}

void PartnerMyPages::set(const PartnerKey& partner, const QString& page)
{
    if (page.isEmpty()) {
        if (exists())
            connection_.exec(u"DELETE FROM PartnerMyPage WHERE Name = ? AND Twin = ?"_s,
                             {partner.name, partner.twin});
        return;
    }
    if (!exists())
        make();
    // Name and twin are the primary key, so a second page for the same partner replaces the first.
    connection_.exec(u"INSERT OR REPLACE INTO PartnerMyPage (Name, Twin, Page) VALUES (?, ?, ?)"_s,
                     {partner.name, partner.twin, page});
}

} // namespace Quorvane
