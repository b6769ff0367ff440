#include "store/table/DateStamps.h"

#include "store/table/PartnerTable.h"
#include "store/table/SqlConnection.h"
#include "store/table/SqlTransaction.h"
#include "text/QvError.h"

#include <QSqlQuery>

namespace Quorvane {

using namespace Qt::StringLiterals;

DateStamps::DateStamps(PartnerTable& table, const QString& fieldName)
    : table_(table)
    , fieldName_(fieldName)
{
    const QString column = table_.columnName(fieldName);
    if (column.isEmpty())
        throw QvError(u"PelloraTable: Field '%1' not found"_s.arg(fieldName));
    // A date already there that is later than the one stamped stays: with the clock set back a
    // stamp would otherwise move back in time. Only an ISO date counts as one; anything else is
    // overwritten as before. The field's value as stored comes back.
    update_ = u"UPDATE Pellora SET %1 = CASE WHEN %1 > ? AND %1 GLOB "
              u"'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]' THEN %1 ELSE ? END "
              u"WHERE rowid = ? AND Name IS ? RETURNING %1"_s.arg(column);
}

void DateStamps::stamp(const QDate& date, const QList<RecordIdentity>& records, QList<bool>& found,
                       const std::function<void()>& alongside)
{
    found.clear();
    SqlConnection& connection = table_.connection();
    const QVariant value = date.isValid() ? QVariant(date.toString(Qt::ISODate)) : QVariant();
    // Prepared once for the whole batch: the engine then parses the statement once, not once a
    // record.
    QSqlQuery update(connection.database());
    connection.prepare(update, update_);
    SqlTransaction transaction(connection);
    try {
        for (const RecordIdentity& record : records)
            found.append(stampOne(update, value, record));
        if (alongside)
            alongside();
    } catch (...) {
        // A refused write undoes only itself: the stamps before it are kept. When the engine
        // has given up the whole transaction, none are (the commit fails, and the transaction
        // rolls back on its way out).
        try {
            transaction.commit();
        } catch (const std::exception&) {
            found.clear();
        }
        throw;
    }
    try {
        transaction.commit();
    } catch (...) {
        found.clear();
        throw;
    }
}

bool DateStamps::stampOne(QSqlQuery& update, const QVariant& value, RecordIdentity identity)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (identity.isValid()) {
            update.bindValue(0, value);
            update.bindValue(1, value);
            update.bindValue(2, identity.rowid);
            update.bindValue(3, identity.name);
            if (!update.exec())
                throw QvError(SqlConnection::errorText(update));
            const bool written = update.next();
            const QVariant stored = written ? update.value(0) : QVariant();
            SqlConnection::requireNoError(update);
            update.finish();
            if (written) {
                table_.followWrite(fieldName_, stored, identity.rowid);
                return true;
            }
        }
        if (attempt > 0)
            break;
        // Renumbered or renamed by another program: find the record again by its name.
        identity = table_.findAgain(identity);
    }
    return false;
}

} // namespace Quorvane
