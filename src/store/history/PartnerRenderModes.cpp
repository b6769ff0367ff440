/*
 * Stores a render mode for single partners in a side table, which the first non-empty set creates.
 * all and the removal of a mode check exists beforehand, so a table file without modes stays
 * unchanged by them. The triggers made with the table carry a mode along when its partner is
 * renamed or deleted.
 */
#include "store/history/PartnerRenderModes.h"

#include "store/table/SqlConnection.h"
#include "store/table/SqlTransaction.h"

#include <QSqlQuery>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
// The triggers fire after the change, so their search for the old name sees the partner table
// without the row just renamed or deleted; a hit there means a twin remains, and the modes stay.
// IS NOT also compares a NULL name correctly, where <> would give NULL.
const QStringList kSchema = {
        u"CREATE TABLE IF NOT EXISTS PartnerRender (Name TEXT NOT NULL, Twin INTEGER NOT NULL, "
        u"Mode TEXT NOT NULL, PRIMARY KEY (Name, Twin)) WITHOUT ROWID"_s,
        // The mode goes with its partner's name, unless a twin still has the old one.
        u"CREATE TRIGGER IF NOT EXISTS PelloraRenameRender AFTER UPDATE OF Name ON Pellora "
        u"WHEN OLD.Name IS NOT NEW.Name AND NOT EXISTS "
        u"(SELECT 1 FROM Pellora WHERE Name = OLD.Name) "
        u"BEGIN UPDATE OR REPLACE PartnerRender SET Name = NEW.Name WHERE Name = OLD.Name; END"_s,
        u"CREATE TRIGGER IF NOT EXISTS PelloraDeleteRender AFTER DELETE ON Pellora "
        u"WHEN NOT EXISTS (SELECT 1 FROM Pellora WHERE Name = OLD.Name) "
        u"BEGIN DELETE FROM PartnerRender WHERE Name = OLD.Name; END"_s,
};
} // namespace

PartnerRenderModes::PartnerRenderModes(SqlConnection& connection)
    : connection_(connection)
{
}

bool PartnerRenderModes::exists()
{
    // Once true, the answer comes from the flag without a query.
    exists_ = exists_ || connection_.hasTable(u"PartnerRender"_s);
    return exists_;
}

void PartnerRenderModes::make()
{
    // One transaction keeps the table from being there without its triggers, which would leave
    // modes behind under old names.
    SqlTransaction transaction(connection_);
    for (const QString& statement : kSchema)
        connection_.exec(statement);
    transaction.commit();
    exists_ = true;
}

QHash<PartnerKey, QString> PartnerRenderModes::all()
{
    QHash<PartnerKey, QString> modes;
    if (!exists())
        return modes;
    QSqlQuery rows = connection_.exec(u"SELECT Name, Twin, Mode FROM PartnerRender"_s);
    while (rows.next())
        modes.insert({rows.value(0).toString(), rows.value(1).toInt()}, rows.value(2).toString());
    // Without this check a read that fails halfway would return the modes read so far as if
    // complete.
    SqlConnection::requireNoError(rows);
    return modes;
}

void PartnerRenderModes::set(const PartnerKey& partner, const QString& mode)
{
    if (mode.isEmpty()) {
        // Forgetting a mode where no table exists has nothing to do, and must not create one.
        if (exists())
            connection_.exec(u"DELETE FROM PartnerRender WHERE Name = ? AND Twin = ?"_s,
                             {partner.name, partner.twin});
        return;
    }
    if (!exists())
        make();
    connection_.exec(u"INSERT OR REPLACE INTO PartnerRender (Name, Twin, Mode) VALUES (?, ?, ?)"_s,
                     {partner.name, partner.twin, mode});
}

} // namespace Quorvane
