#pragma once

#include "checker/RunSteps.h"

class PartnerTable;

// The table work of a check run, shared by the window and the command-line tool.
namespace PartnerRecord {

// The current record's name, address and check texts. The row and crunch are the caller's.
PartnerToCheck read(PartnerTable& table);

// Stamps today's date as LastFound on the current record and posts it. The table then stands on
// the stamped record again: found by its saved name only when the post left it elsewhere, so a
// partner that shares its name with an earlier one is not checked over and over.
void stampLastFound(PartnerTable& table, const QString& savedName);

} // namespace PartnerRecord
