#pragma once

#include <QString>

namespace Quorvane {

// A partner table copied whole to another place: from a folder's Pellora.db into a PostgreSQL
// database, or back, or between any two tables the folders name (TableLocation). Everything the
// store keeps goes along: the partners with their row ids (so twins keep their order), every
// check of the history with its links to the check before, the standings, and each partner's
// page of mine, render mode, agreement dates and events. The source is read as one state of it
// and never written; the destination is written in one transaction, so it holds all of the
// copy or, after a failure, none of it. Only an empty destination is written to: a table made
// for it here (as 'init' makes one), or one with no partners and no history.
class TableCopy
{
public:
    struct Counts {
        int partners = 0;
        int checks = 0;
        int standings = 0;
        int extras = 0; // pages of mine, render modes, agreements and events

        // "12 partners, 40 checks of their history, 12 standings and 3 more records".
        QString words() const;
    };

    static Counts copy(const QString& fromFolder, const QString& toFolder);
};

} // namespace Quorvane
