/*
 * Reads a CSV file into the partner table and says in one line what came of it. execute() gathers
 * the switches into PartnerImport's options, opens the file, and gives the import two callbacks,
 * one for the steps of a dry run and one for warnings. The counts it gets back go to summaryOf(),
 * which words them by mode. The summary is printed only after the import has returned, so an
 * exception from it leaves without one.
 */
#include "cli/commands/ImportCommand.h"

#include "cli/ToolStreams.h"
#include "cli/commands/Invocation.h"
#include "text/VisibleText.h"

#include <QFile>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
const CommandOption kUpdate{
        .name = u"update"_s,
        .text = u"change the partners of the same names instead of adding them again"_s};
const CommandOption kPrune{.name = u"prune"_s,
                           .text = u"with --update: remove the partners the file does not name"_s};
const CommandOption kDryRun{.name = u"dry-run"_s,
                            .text = u"say what would change, and change nothing"_s};
const CommandOption kStrict{.name = u"strict"_s,
                            .text = u"refuse columns the table does not have"_s};
const CommandOption kCutLong{.name = u"cut-long"_s,
                             .text = u"cut values longer than their field, and list each cut"_s};

// Gives "1 partner", but "0 partners" and "2 partners".
QString partners(int count)
{
    return count == 1 ? u"1 partner"_s : u"%1 partners"_s.arg(count);
}
} // namespace

ImportCommand::ImportCommand()
    : Command(u"import"_s, u"FILE.csv"_s, u"add the partners of a CSV file (all or nothing)"_s,
              u"Add every partner of FILE.csv to the table, or none of them. The file is UTF-8\n"
              u"CSV (RFC 4180) with a header row of field names, in any case; its columns are\n"
              u"separated by commas, semicolons or tabs, as the header row shows. Name, URL and\n"
              u"ShortCheck must be filled in on every row; dates are written YYYY-MM-DD,\n"
              u"YYYY/MM/DD or DD.MM.YYYY. Columns the table does not have are ignored with a\n"
              u"warning, empty rows are skipped, and a value longer than its field refuses the\n"
              u"file. An error names the line of the file it was found on.\n"
              u"With --update a row changes the partner of its Name (twins by their page\n"
              u"address first, then in their order; case and blanks in the name aside)\n"
              u"where the two differ, and adds one where the table has none; partners the file\n"
              u"does not name stay, unless --prune is given. Their history stays with them."_s,
              {kUpdate, kPrune, kDryRun, kStrict, kCutLong})
{
}

int ImportCommand::execute(const Invocation& call)
{
    // Five bools by position: they must stand in the order in which PartnerImport::Options
    // declares them, since a swap would still compile.
    const PartnerImport::Options options{call.isSet(kUpdate), call.isSet(kPrune),
                                         call.isSet(kDryRun), call.isSet(kStrict),
                                         call.isSet(kCutLong)};
    // Refused before the file is opened, so the misuse is reported even if the file cannot be
    // read.
    if (options.prune && !options.update)
        return usageError(call, u"--prune removes partners only with --update"_s);
    const QString file = call.operands().at(0);
    ToolStreams& streams = call.streams();
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        return streams.fail(u"Cannot open file %1: %2"_s.arg(file, input.errorString()));
    // What a dry run would do goes to standard output, warnings to standard error as they come.
    const auto sayStep = [&streams, &options](const QString& step) {
        // A real run drops the steps and prints the summary alone.
        if (options.dryRun)
            streams.print((visibleText(step) + u'\n').toUtf8());
    };
    // fail() is used for its message; its result is ignored, so a warning does not change the exit
    // status.
    const auto warn
            = [&streams](const QString& warning) { streams.fail(u"warning: "_s + warning); };
    // Both callbacks hold references to locals of this method, which is enough because the import
    // object is gone at the end of this statement.
    const PartnerImport::Result result
            = PartnerImport(call.folder(), options, sayStep, warn).read(input);
    // "like these" points to warnings already printed during the import, so this has to follow it.
    if (result.moreGarbled > 0)
        streams.fail(u"warning: %1 more cells look garbled like these"_s.arg(result.moreGarbled));
    streams.print((summaryOf(result, options) + u'\n').toUtf8());
    return Success;
}

// Words the counts in one of three ways. With --update and --prune, 1 added, 2 changed, 5
// unchanged and 3 removed give "Added 1 partner, changed 2, left 5 unchanged, removed 3". A dry
// run makes of it "Would add 1 partner, change 2, leave 5 unchanged and remove 3; nothing was
// changed (dry run)".
QString ImportCommand::summaryOf(const PartnerImport::Result& result,
                                 const PartnerImport::Options& options)
{
    const bool dryRun = options.dryRun;
    QString summary;
    // Without --update rows are only added, so the other counts are left out.
    if (!options.update) {
        summary = (dryRun ? u"Would import "_s : u"Imported "_s) + partners(result.added);
    } else if (dryRun) {
        summary = u"Would add %1, change %2, leave %3 unchanged"_s.arg(partners(result.added))
                          .arg(result.changed)
                          .arg(result.unchanged);
        // Removals are mentioned only when asked for; with --prune a count of 0 is said too.
        if (options.prune)
            summary += u" and remove %1"_s.arg(result.removed);
    } else {
        summary = u"Added %1, changed %2, left %3 unchanged"_s.arg(partners(result.added))
                          .arg(result.changed)
                          .arg(result.unchanged);
        if (options.prune)
            summary += u", removed %1"_s.arg(result.removed);
    }
    // A comma gets no remark; the other two separators are named, as they were read from the
    // header row.
    if (result.separator == ';')
        summary += u" (columns separated by semicolons)"_s;
    else if (result.separator == '\t')
        summary += u" (columns separated by tabs)"_s;
    // Added last, so that it also follows the remark on separators.
    return dryRun ? summary + u"; nothing was changed (dry run)"_s : summary;
}

} // namespace Quorvane
