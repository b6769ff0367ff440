#pragma once

#include "cli/commands/Command.h"

namespace Quorvane {

// quorvane-cli repair: checks the whole table file and rebuilds every index from the records, as
// the window does at every start. Damage in the records themselves is said, and nothing changed.
class RepairCommand : public Command
{
public:
    RepairCommand();
    int execute(const Invocation& call) override;
};

} // namespace Quorvane
