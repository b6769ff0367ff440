#pragma once

#include "cli/commands/Command.h"

namespace Quorvane {

// quorvane-cli export FILE.csv: every partner, in name order and with a header row, to a CSV
// file or (for -) to standard output; a file is replaced only once the new one is complete (see
// OutputFile).
class ExportCommand : public Command
{
public:
    ExportCommand();
    int execute(const Invocation& call) override;
};

} // namespace Quorvane
