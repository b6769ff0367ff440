#include "cli/commands/HistoryCommand.h"

#include "cli/DamageAdvice.h"
#include "store/table/PartnerTable.h"

#include "cli/HistoryListing.h"
#include "cli/ToolStreams.h"
#include "cli/commands/Invocation.h"

#include <QHash>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
const CommandOption kFormat = CommandOption::format({u"text"_s, u"csv"_s, u"json"_s});
// The option check takes by the same name, in the words of a listing.
const CommandOption kName{.name = u"name"_s,
                          .valueName = u"NAME"_s,
                          .text = u"show only the checks of the partner named NAME"_s};
const CommandOption kSince{.name = u"since"_s,
                           .valueName = u"DATE"_s,
                           .text = u"only checks from DATE on (YYYY-MM-DD, or YYYY-MM-DDTHH:MM)"_s};
} // namespace

HistoryCommand::HistoryCommand()
    : Command(u"history"_s, {}, u"show the kept verdicts of earlier checks"_s,
              u"Show the verdicts of earlier checks, the window's and the tool's, oldest first:\n"
              u"every partner's (or, with --name, one name's, also of a partner that was "
              u"deleted)\n"
              u"since DATE. FORMAT text gives local time, name, status, its meaning and the link\n"
              u"report's word separated by tabs; csv the same with the time in UTC; json one\n"
              u"object per line with name, checked, status, found, error and link."_s,
              // --name is check's, and described as there.
              {kName, kFormat, kSince})
{
}

QStringList HistoryCommand::operandsOf(const QStringList& arguments) const
{
    // history writes to standard output anyway; "-", which names it for export and report, is
    // taken here too.
    return arguments == QStringList{u"-"_s} ? QStringList() : arguments;
}

int HistoryCommand::execute(const Invocation& call)
{
    QDateTime since;
    if (const std::optional<QString> given = call.given(kSince)) {
        since = HistoryListing::since(*given);
        if (!since.isValid())
            return usageError(call,
                              u"--since takes a date (YYYY-MM-DD) or a date and time "
                              u"(YYYY-MM-DDTHH:MM), not '%1'"_s.arg(*given));
    }
    using HistoryListing::Format;
    static const QHash<QString, Format> formatNamed
            = {{u"text"_s, Format::Text}, {u"csv"_s, Format::Csv}, {u"json"_s, Format::Json}};
    const QString format = call.value(kFormat);
    if (!formatNamed.contains(format))
        return usageError(call, u"unknown format '%1': use text, csv or json"_s.arg(format));
    const int listed = HistoryListing::write(call.folder(), call.value(kName), since,
                                             formatNamed.value(format), call.streams().out());
    if (listed == 0 && !call.given(kName) && !since.isValid())
        sayWhyNothingIsListed(call);
    return Success;
}

void HistoryCommand::sayWhyNothingIsListed(const Invocation& call)
{
    PartnerTable table(call.folder());
    table.setReadOnly(true);
    table.open();
    if (table.isEmpty())
        call.streams().fail(noPartnersYet(call.folder()));
    else
        call.streams().fail(u"no checks are kept yet: 'quorvane-cli check' checks the partners "
                            u"and keeps what it finds"_s);
}

QString HistoryCommand::exitStatusHelp() const
{
    return Command::exitStatusHelp() + u'\n' + statusLines();
}

QStringList HistoryCommand::usageOrder() const
{
    return {u"name"_s, u"since"_s, u"format"_s};
}

} // namespace Quorvane
