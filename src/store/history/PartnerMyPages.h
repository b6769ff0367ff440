#pragma once

#include "store/history/HistoryEntry.h"

#include <QHash>
#include <QString>

namespace Quorvane {

class SqlConnection;

// The page of the user's own site that links to one partner, when the user names one for that
// partner beside the links pages of the settings: kept in a table of its own in the table's file
// (PartnerMyPage, made when the first page is kept; a file without it has none), keyed by name
// and twin like the history, so that a program that reads or writes the partner table's ten
// fields never meets it. A partner renamed takes its page along and a partner deleted takes it
// away, unless a twin keeps the old name; the start-up maintenance leaves it alone. Errors raise
// QvError.
class PartnerMyPages
{
public:
    explicit PartnerMyPages(SqlConnection& connection);

    // Every partner's page.
    QHash<PartnerKey, QString> all();
    QString of(const PartnerKey& partner);
    // Keeps the page of the partner, or forgets it for an empty page. The address is the
    // caller's to check (Settings::myPageFault).
    void set(const PartnerKey& partner, const QString& page);

private:
    bool exists();
    void make();

    SqlConnection& connection_;
    bool exists_ = false; // the table was seen, or made
};

} // namespace Quorvane
