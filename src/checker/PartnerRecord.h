#pragma once

#include "checker/RunSteps.h"

#include <functional>

namespace Quorvane {

class PartnerTable;
class RunHistory;

// The table work of a check run, shared by the window and the command-line tool.
namespace PartnerRecord {

// The current record's name, its row (as rowOf gives it for the name), identity, address and
// check texts, from one read of the record. A failure after the name was read keeps the name and
// row and says why in readError. Crunch is the caller's.
PartnerToCheck read(PartnerTable& table, const std::function<int(const QString&)>& rowOf);

// Stamps today's date as LastFound on every verdict that asks for it, in one transaction; a
// partner no longer in the table (removed or renamed by another program during the check)
// gets a failed check with the reason instead. The verdicts are then kept in the run's history,
// when there is one, in the same transaction (one commit per batch). When the table refuses a
// stamp, the verdicts from that partner on are dropped (the ones before it are stamped and may
// be shown) and the table's message is returned; otherwise an empty text.
QString stampFound(PartnerTable& table, QList<PartnerVerdict>& verdicts,
                   RunHistory* history = nullptr);

// The default preferred code of a run, from the named file (long.txt); empty when the file is
// missing or unreadable, since the link report is the only one to use it.
QString defaultLongCheck(const QString& fileName);

} // namespace PartnerRecord

} // namespace Quorvane
