#pragma once

#include "cli/commands/Command.h"

namespace Quorvane {

// quorvane-cli copy --to ADDRESS | --from ADDRESS: the partner table and everything kept with
// it copied whole, in one transaction, into an empty table in a PostgreSQL database (--to), or
// from one into the folder's Pellora.db (--from), saying what was copied (see TableCopy).
class CopyCommand : public Command
{
public:
    CopyCommand();
    int execute(const Invocation& call) override;
};

} // namespace Quorvane
