#pragma once

#include "cli/commands/Command.h"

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
    // The current record as an element of the JSON listing's indented array.
    static QByteArray jsonObject(const PartnerRows& rows);
};

} // namespace Quorvane
