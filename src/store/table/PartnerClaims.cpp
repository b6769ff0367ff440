#include "store/table/PartnerClaims.h"

#include "text/QvError.h"

#include <QSqlQuery>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
// The claims' keys among the database's advisory locks: the row id above a prefix of their own.
constexpr qint64 kClaimKeys = qint64(0x5156) << 40;

const QString kNow = u"CAST(EXTRACT(EPOCH FROM clock_timestamp()) * 1000 AS BIGINT)"_s;
} // namespace

PartnerClaims::PartnerClaims(const QString& address)
    : connection_(address)
{
    if (!connection_.isPostgres())
        throw QvError(u"Claims of partners are kept in a PostgreSQL database only"_s);
    // A mark is seen by other sessions when its statement ends, flushed to disk or not; one lost
    // in a crash of the server only means a partner checked once more. So the claims' many small
    // writes do not each wait for the disk.
    connection_.execNative(u"SET synchronous_commit = off"_s);
    // Runs whose session has ended are gone from the round.
    connection_.execNative(u"DELETE FROM QuorvaneRun WHERE Backend NOT IN "
                           u"(SELECT pid FROM pg_stat_activity)"_s);
    connection_.execNative(u"INSERT INTO QuorvaneRun (Backend, Started) VALUES "
                           u"(pg_backend_pid(), %1) ON CONFLICT (Backend) DO UPDATE "
                           u"SET Started = EXCLUDED.Started"_s.arg(kNow));
    roundStart_
            = connection_.column(u"SELECT MIN(Started) FROM QuorvaneRun"_s).value(0).toLongLong();
}

PartnerClaims::~PartnerClaims()
{
    try {
        connection_.execNative(u"DELETE FROM QuorvaneRun WHERE Backend = pg_backend_pid()"_s);
    } catch (const std::exception&) {
        // The next run drops a row whose session has ended; the claims end with the session.
    }
}

bool PartnerClaims::claim(qint64 rowid)
{
    const QVariant key = kClaimKeys + rowid;
    // One question: -1 for a record held by another run, else when it was last checked (0 for
    // never).
    const qint64 checked
            = connection_
                      .column(u"SELECT CASE WHEN pg_try_advisory_lock(CAST(? AS BIGINT)) THEN "
                              u"(SELECT COALESCE(MAX(Checked), 0) FROM PartnerClaim WHERE "
                              u"PartnerRow = CAST(? AS BIGINT)) ELSE -1 END"_s,
                              {key, rowid})
                      .value(0)
                      .toLongLong();
    if (checked < 0) {
        ++refused_;
        return false;
    }
    if (checked >= roundStart_) {
        connection_.column(u"SELECT pg_advisory_unlock(CAST(? AS BIGINT))"_s, {key});
        ++refused_;
        return false;
    }
    return true;
}

void PartnerClaims::settled(qint64 rowid)
{
    // Marked before the claim goes, so that no other run finds it free and unchecked between.
    connection_.exec(
            u"INSERT INTO PartnerClaim (PartnerRow, Checked) VALUES (CAST(? AS BIGINT), %1) "
            u"ON CONFLICT (PartnerRow) DO UPDATE SET Checked = EXCLUDED.Checked"_s.arg(kNow),
            {rowid});
    connection_.column(u"SELECT pg_advisory_unlock(CAST(? AS BIGINT))"_s, {kClaimKeys + rowid});
}

} // namespace Quorvane
