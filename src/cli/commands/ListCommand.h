#pragma once

#include "cli/commands/Command.h"
#include "store/history/PartnerRecord.h"

#include <QHash>

namespace Quorvane {

class PartnerRows;

// quorvane-cli list: the partners in name order, as text (name, address and LastFound separated
// by tabs), as CSV (every field, as export writes them) or as a JSON array of objects.
class ListCommand : public Command
{
public:
    ListCommand();
    int execute(const Invocation& call) override;

private:
    static void listCsv(const Invocation& call);
    static void listTable(const Invocation& call, bool json);
    // Every partner's record from the check history (see PartnerRecord).
    static QHash<PartnerKey, PartnerRecord> recordsOf(const QString& folder);
    // The current record as an element of the JSON listing's indented array, with the
    // partner's record from the history.
    static QByteArray jsonObject(const PartnerRows& rows, const PartnerRecord& record);
};

} // namespace Quorvane
