#pragma once

#include "store/table/SqlConnection.h"

#include <QString>

namespace Quorvane {

// The claims of one check run on a partner table in a PostgreSQL database, where several
// programs (two desktops, a server's daily check) may check one table at the same time: each
// run checks the partners it claims, and no partner is fetched twice, nor a loss told twice,
// in one round.
//
// A round is the time during which runs overlap: a run that begins while others are under way
// joins their round, and counts as checked what they checked since the earliest of them began.
// A claim is a session advisory lock on the record's row id, held from before its page is
// fetched until its verdict is stored; a record checked in the round is marked in PartnerClaim
// with the server's time. Both live on a connection of the run's own: a run that dies (killed,
// crashed, its connection lost) leaves its claims free at once, as the server ends its session,
// and the next run checks what was left. On SQLite RunLock does the same for one run at a time.
class PartnerClaims
{
public:
    // Joins the round on the database at the address (as TableFile::path shows it).
    explicit PartnerClaims(const QString& address);
    ~PartnerClaims();
    PartnerClaims(const PartnerClaims&) = delete;
    PartnerClaims& operator=(const PartnerClaims&) = delete;

    // Whether this run checks the record: nobody else holds it, and nobody checked it in this
    // round. A record refused is another run's.
    bool claim(qint64 rowid);
    // The record's verdict is stored: it counts as checked in this round, and its claim goes.
    void settled(qint64 rowid);
    // How many records were another run's.
    int refused() const { return refused_; }

private:
    SqlConnection connection_;
    qint64 roundStart_ = 0; // the server's milliseconds since 1970
    int refused_ = 0;
};

} // namespace Quorvane
