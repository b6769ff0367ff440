#pragma once

#include "cli/commands/Command.h"

namespace Quorvane {

// quorvane-cli init: creates the empty partner table Pellora.db; an existing table is left
// alone and is an error.
class InitCommand : public Command
{
public:
    InitCommand();
    int execute(const Invocation& call) override;
};

} // namespace Quorvane
