#pragma once

#include "cli/commands/Command.h"
#include "store/csv/PartnerImport.h"

namespace Quorvane {

// quorvane-cli import FILE.csv: adds every partner of a CSV file to the table or none of them;
// with --update it changes the partners of the same names instead (see PartnerImport). A dry
// run says on standard output what would change; warnings go to standard error as they come.
class ImportCommand : public Command
{
public:
    ImportCommand();
    int execute(const Invocation& call) override;

private:
    static QString summaryOf(const PartnerImport::Result& result,
                             const PartnerImport::Options& options);
};

} // namespace Quorvane
