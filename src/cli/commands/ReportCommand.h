#pragma once

#include "cli/commands/Command.h"

namespace Quorvane {

// quorvane-cli report FILE.html: one page, shown by any browser without a network, of how the
// partners' links fared at their last checks and over their last 30 (see HtmlReport); - writes
// it to standard output.
class ReportCommand : public Command
{
public:
    ReportCommand();
    int execute(const Invocation& call) override;
};

} // namespace Quorvane
