/*
 * Writes the partner table as CSV, passing each line from PartnerCsv to an OutputFile as it is
 * produced, and commits once all lines are written.
 */
#include "cli/commands/ExportCommand.h"

#include "cli/OutputFile.h"
#include "cli/ToolStreams.h"
#include "cli/commands/Invocation.h"
#include "store/csv/PartnerCsv.h"
#include "store/table/TableFile.h"

namespace Quorvane {

using namespace Qt::StringLiterals;

ExportCommand::ExportCommand()
    : Command(u"export"_s, u"FILE.csv"_s, u"write every partner to a CSV file"_s,
              u"Write every partner, in name order and with a header row, to FILE.csv (to\n"
              u"standard output for -). A FIFO or a device is written into; a file is replaced\n"
              u"only once the new one is complete. Cells a spreadsheet would compute get an\n"
              u"apostrophe in front, which import drops again."_s,
              {})
{
}

int ExportCommand::execute(const Invocation& call)
{
    // A missing table is said before anything is written.
    TableFile::existingPath(call.folder());
    // The operand and the tool's output stream both go in, as FILE.csv may be "-".
    OutputFile output(call.operands().at(0), call.streams().out());
    PartnerCsv::exportTo(call.folder(), [&output](const QByteArray& line) { output.write(line); });
    // An exception from the export leaves before this call, so an incomplete file does not take
    // the old one's place.
    output.commit();
    return Success;
}

} // namespace Quorvane
