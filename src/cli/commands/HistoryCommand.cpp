/*
 * Lists the kept verdicts of earlier checks or, with --prune, removes old ones. execute() parts
 * the two ways first; the listing way checks the options, leaves the writing to HistoryListing,
 * and explains an empty result if nothing narrowed it. prune() settles how many days to keep, from
 * the option or the setting, and hands CheckHistory a moment to cut at. Option values are checked
 * before the history is read or changed.
 */
#include "cli/commands/HistoryCommand.h"

#include "cli/DamageAdvice.h"
#include "store/table/PartnerTable.h"

#include "cli/HistoryListing.h"
#include "cli/ToolStreams.h"
#include "cli/commands/Invocation.h"

#include "cli/StreamWrite.h"
#include "store/history/CheckHistory.h"
#include "store/settings/HistorySettings.h"
#include "store/settings/Settings.h"
#include "text/Today.h"

#include <QDir>
#include <QHash>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
// The first format is the default. The list must agree with formatNamed in execute() and with the
// message there.
const CommandOption kFormat = CommandOption::format({u"text"_s, u"csv"_s, u"json"_s});
// The option check takes by the same name, in the words of a listing.
const CommandOption kName{.name = u"name"_s,
                          .valueName = u"NAME"_s,
                          .text = u"show only the checks of the partner named NAME"_s};
const CommandOption kSince{.name = u"since"_s,
                           .valueName = u"DATE"_s,
                           .text = u"only checks from DATE on (YYYY-MM-DD, or YYYY-MM-DDTHH:MM)"_s};
const CommandOption kPrune{.name = u"prune"_s,
                           .text
                           = u"remove the checks older than the days kept (see --keep-days)"_s};
const CommandOption kKeepDays{
        .name = u"keep-days"_s,
        .valueName = u"DAYS"_s,
        .text = u"with --prune, keep DAYS days of checks (the setting [history] keep_days)"_s};
} // namespace

HistoryCommand::HistoryCommand()
    : Command(u"history"_s, {}, u"show the kept verdicts of earlier checks"_s,
              u"Show the verdicts of earlier checks, the window's and the tool's, oldest first:\n"
              u"every partner's (or, with --name, one name's, also of a partner that was "
              u"deleted)\n"
              u"since DATE. FORMAT text gives local time, name, status, its meaning and the link\n"
              u"report's word and how the link differs from the agreed one, separated by tabs,\n"
              u"then a record line per partner; csv the same with the time in UTC, without those;\n"
              u"json one object per line with name, checked, status, found, error, link,\n"
              u"agreement and the partner's record.\n"
              u"--prune removes the checks older than DAYS days instead (--keep-days, else the\n"
              u"setting [history] keep_days); each partner's latest check, the check its link\n"
              u"has been found or missing since and its first check that found the link stay."_s,
              // --name is check's, and described as there.
              {kName, kFormat, kSince, kPrune, kKeepDays})
{
}

// Only a lone "-" is dropped; other arguments, also two of them, are passed on unchanged.
QStringList HistoryCommand::operandsOf(const QStringList& arguments) const
{
    // history writes to standard output anyway; "-", which names it for export and report, is
    // taken here too.
    return arguments == QStringList{u"-"_s} ? QStringList() : arguments;
}

int HistoryCommand::execute(const Invocation& call)
{
    if (call.isSet(kPrune))
        return prune(call);
    // Reached only without --prune, where the number of days would have no effect.
    if (call.given(kKeepDays))
        return usageError(call, u"--keep-days goes with --prune"_s);
    // Stays invalid when --since is not given, which stands for a listing without a lower limit;
    // the test after the listing relies on it too.
    QDateTime since;
    if (const std::optional<QString> given = call.given(kSince)) {
        since = HistoryListing::since(*given);
        if (!since.isValid())
            return usageError(call,
                              u"--since takes a date (YYYY-MM-DD) or a date and time "
                              u"(YYYY-MM-DDTHH:MM), not '%1'"_s.arg(*given));
    }
    using HistoryListing::Format;
    // Built once, at the first listing. The lookup is exact, so "JSON" is refused.
    static const QHash<QString, Format> formatNamed
            = {{u"text"_s, Format::Text}, {u"csv"_s, Format::Csv}, {u"json"_s, Format::Json}};
    const QString format = call.value(kFormat);
    if (!formatNamed.contains(format))
        return usageError(call, u"unknown format '%1': use text, csv or json"_s.arg(format));
    const int listed = HistoryListing::write(call.folder(), call.value(kName), since,
                                             formatNamed.value(format), call.streams().out());
    // Only a listing of everything is explained. With --name or --since, no lines is an ordinary
    // answer, and the exit status is Success either way.
    if (listed == 0 && !call.given(kName) && !since.isValid())
        sayWhyNothingIsListed(call);
    return Success;
}

// The setting is read first and --keep-days overwrites it, so the number in the final message is
// the one that was used.
int HistoryCommand::prune(const Invocation& call)
{
    int days = HistorySettings::keepDays(call.folder());
    if (const std::optional<QString> given = call.given(kKeepDays)) {
        // isKeepDays() has to stand first, as it writes the number that days == 0 then tests. The
        // setting may be 0, but 0 given with --prune would ask for a removal that keeps
        // everything, so it is refused.
        if (!HistorySettings::isKeepDays(*given, &days) || days == 0)
            return usageError(call,
                              u"--keep-days takes a number of days from 1 to %1, not '%2'"_s
                                      .arg(HistorySettings::kMostKeepDays)
                                      .arg(*given));
    }
    // Must come before the moment is worked out: with 0 days it would be now, and all earlier
    // checks would count as too old.
    if (days == HistorySettings::kKeepEverything)
        return call.streams().fail(
                u"nothing was pruned: %1 keeps every check ([history] keep_days is 0 or not set); "
                u"give --keep-days DAYS or set keep_days"_s.arg(
                        QDir::toNativeSeparators(Settings::path(call.folder()))));
    // A moment, not the start of a day: with 30 days kept, at 14:00 on 31 March it is 14:00 on 1
    // March, so checks of that morning are older and those of the evening are not.
    const QDateTime before = Today::now().addDays(-days);
    // The history is opened for writing only here, once the number of days is settled.
    const CheckHistory::Pruned pruned
            = CheckHistory(call.folder(), CheckHistory::Mode::Write).prune(before);
    // The moment is shown as a local date, without its time.
    call.streams().print(
            u"%1 check(s) from before %2 removed (%3 row(s)); %4 day(s) kept\n"_s.arg(pruned.checks)
                    .arg(before.toLocalTime().date().toString(Qt::ISODate))
                    .arg(pruned.rows)
                    .arg(days)
                    .toUtf8());
    StreamWrite::flush(call.streams().out());
    return Success;
}

// Called for its messages alone: what fail() returns is not used, so execute() still ends with
// Success.
void HistoryCommand::sayWhyNothingIsListed(const Invocation& call)
{
    PartnerTable table(call.folder());
    // Set before open(), since a listing has no reason to change the table.
    table.setReadOnly(true);
    table.open();
    if (table.isEmpty())
        call.streams().fail(noPartnersYet(call.folder()));
    else
        call.streams().fail(u"no checks are kept yet: 'quorvane-cli check' checks the partners "
                            u"and keeps what it finds"_s);
}

// The status lines are added because the listing shows the status of each check.
QString HistoryCommand::exitStatusHelp() const
{
    return Command::exitStatusHelp() + u'\n' + statusLines();
}

// The constructor's order, but with --since ahead of --format.
QStringList HistoryCommand::usageOrder() const
{
    return {u"name"_s, u"since"_s, u"format"_s, u"prune"_s, u"keep-days"_s};
}

} // namespace Quorvane
