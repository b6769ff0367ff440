/*
 * Builds the whole page in memory from the folder's partners, then writes it out. The OutputFile
 * is made only once the page is complete, so an error while reading the partners or building the
 * page comes before any output is begun.
 */
#include "cli/commands/ReportCommand.h"

#include "cli/HtmlReport.h"
#include "cli/OutputFile.h"
#include "cli/ReportSource.h"
#include "cli/ToolStreams.h"
#include "cli/commands/Invocation.h"

#include <QDateTime>

namespace Quorvane {

using namespace Qt::StringLiterals;

ReportCommand::ReportCommand()
    : Command(u"report"_s, u"FILE.html"_s,
              u"write an HTML report of the partners' links over time"_s,
              u"Write FILE.html, one page that any browser shows without a network: how many\n"
              u"partners' links were found, missing or could not be checked at their last check,\n"
              u"those newly lost first, and per partner its lights, reason, link report and a\n"
              u"strip of its last 30 checks. - writes the page to standard output."_s,
              {})
{
}

int ReportCommand::execute(const Invocation& call)
{
    const QByteArray page = HtmlReport::page(ReportSource::partners(call.folder()),
                                             QDateTime::currentDateTimeUtc());
    OutputFile output(call.operands().at(0), call.streams().out());
    output.write(page);
    // Kept as a separate last step: if write throws, commit is not reached.
    output.commit();
    return Success;
}

} // namespace Quorvane
