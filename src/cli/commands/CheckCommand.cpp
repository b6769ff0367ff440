/*
 * Turns the options of one call into a check run over the partner table and the run's outcome into
 * an exit status. The options are read into members first, and a value that cannot be used ends
 * the command with a usage error before settings or table are touched. Then the stored settings
 * are loaded, overridden by the options, and handed with the table and a display to the run. Once
 * the run is over, the display decides the exit status and the run supplies the news for the
 * desktop.
 */
#include "cli/commands/CheckCommand.h"

#include "cli/DamageAdvice.h"

#include "checker/page/PageLinks.h"
#include "checker/run/CheckRun.h"
#include "checker/run/TableRun.h"
#include "cli/CliRunDisplay.h"
#include "cli/DesktopNotifier.h"
#include "cli/ToolStreams.h"
#include "cli/commands/Invocation.h"
#include "store/settings/Settings.h"
#include "store/table/PartnerTable.h"

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
const CommandOption kNoCrunch{.name = u"no-crunch"_s,
                              .text = u"compare blanks and HTML tags too (Crunch off)"_s};
const CommandOption kFormat = CommandOption::format({u"text"_s, u"json"_s});
// The default in the help text and the one the parser gets come from the same constant. The bounds
// 1 and 64 are written out here and again in readOptions, so a change of range touches both
// places.
const CommandOption kJobs{.name = u"jobs"_s,
                          .valueName = u"N"_s,
                          .text = u"download up to N pages at once, 1 to 64 (default %1)"_s.arg(
                                  CheckRun::kDefaultJobs),
                          .defaultValue = QString::number(CheckRun::kDefaultJobs)};
const CommandOption kSite{.name = u"site"_s,
                          .valueName = u"HOST"_s,
                          .text = u"look for links to HOST too in the link report (repeatable)"_s,
                          .repeatable = true};
const CommandOption kMyPage{.name = u"my-page"_s,
                            .valueName = u"URL"_s,
                            .text
                            = u"your own links page, for the balance of each trade (repeatable)"_s,
                            .repeatable = true};
const CommandOption kRequireFollowed{
        .name = u"require-followed"_s,
        .text = u"count unfollowed or hidden links and noindex pages as not found"_s};
const CommandOption kNotify{.name = u"notify"_s,
                            .text
                            = u"tell the desktop which partners' links were lost in this run"_s};
const CommandOption kNoHistory{.name = u"no-history"_s,
                               .text = u"do not keep this run in the check history"_s};
const CommandOption kReadOnly{
        .name = u"read-only"_s,
        .text = u"write nothing: no LastFound stamps, no history (for a table that cannot be "
                u"written)"_s};
} // namespace

// The option list at the end feeds the parser, the help and the usage line. Its order is the order
// shown in both, because this command leaves usageOrder empty.
CheckCommand::CheckCommand()
    : Command(u"check"_s, {}, u"check the partners' pages for your link"_s,
              u"Download every partner's page (or, with --name, one partner's) and look for the\n"
              u"minimum required text and the preferred HTML code, as the window's \"Check All\"\n"
              u"and \"Chk Selected\" do; LastFound is stamped where either is found. FORMAT text\n"
              u"prints a line per partner, json one object per line. A progress bar goes to\n"
              u"standard error when it is a terminal.\n"
              u"The link report looks for links to the hosts the partner's preferred code links\n"
              u"to (else those of long.txt, and any --site HOST): their number, the first one's\n"
              u"anchor text and rel, whether the page is noindex or names another canonical\n"
              u"address. Text output adds it as a last column, json as the object \"link\".\n"
              u"Every verdict is kept in the check history (not with --no-history); json adds\n"
              u"the partner's previous status and since when its link is missing. With --notify\n"
              u"a desktop notification names the partners whose link was found at their\n"
              u"previous check and is missing now, and those whose link changed (anchor, rel,\n"
              u"target, robots.txt, hidden); nothing is sent when there are none.\n"
              u"A reset or silent connection, a 5xx or 429 answer is tried up to three times.\n"
              u"An answer that turns robots away (401, 403, 429, 503, a challenge page) is\n"
              u"\"blocked\"; json says \"blocked\": true. The client settings of quorvane.ini\n"
              u"beside the table (user agent, proxy, headers, connections and pause per host,\n"
              u"HTTP version) hold unless an option overrides them for this run."_s,
              {kNoCrunch, nameOption(), kFormat, kJobs, kSite, kMyPage, kRequireFollowed, kNotify,
               kNoHistory, kReadOnly, ClientOptions::kUserAgent, ClientOptions::kProxy,
               ClientOptions::kHeader, ClientOptions::kPerHost, ClientOptions::kHostPause,
               ClientOptions::kRender})
{
}

// Built on first use inside the function, so another source file can use it even while its own
// static objects are being set up, when the constants above might not exist yet.
const CommandOption& CheckCommand::nameOption()
{
    static const CommandOption name{.name = u"name"_s,
                                    .valueName = u"NAME"_s,
                                    .text = u"check only the partner named NAME"_s};
    return name;
}

int CheckCommand::execute(const Invocation& call)
{
    if (const QString fault = readOptions(call); !fault.isEmpty())
        return usageError(call, fault);
    return check(call);
}

// Takes the options given, and returns why one cannot be used, or an empty text.
QString CheckCommand::readOptions(const Invocation& call)
{
    crunch_ = !call.isSet(kNoCrunch);
    name_ = call.given(nameOption());
    requireFollowed_ = call.isSet(kRequireFollowed);
    notify_ = call.isSet(kNotify);
    readOnly_ = call.isSet(kReadOnly);
    // Reading nothing but --no-history would not do: --read-only also turns the history off, so
    // readOnly_ has to be set before this line.
    keepHistory_ = !call.isSet(kNoHistory) && !readOnly_;
    client_ = ClientOptions::given(call);
    // News of a lost link rests on the previous verdicts. With --read-only --notify, keepHistory_
    // is already false here, so the call is refused instead of running without a notification.
    if (notify_ && !keepHistory_)
        return u"--notify needs the check history: leave out --no-history and --read-only"_s;
    for (const QString& host : call.values(kSite)) {
        // The host is kept in the form PageLinks compares, not as typed; an empty result means the
        // argument held no usable host.
        const QString counterpart = PageLinks::site(host);
        if (counterpart.isEmpty())
            return u"--site takes a host name, not '%1'"_s.arg(host);
        sites_.append(counterpart);
    }
    for (const QString& page : call.values(kMyPage)) {
        if (const QString fault = Settings::myPageFault(page); !fault.isEmpty())
            return u"--my-page: "_s + fault;
        // A page given twice is kept once, in the place where it first appeared.
        if (!myPages_.contains(page))
            myPages_.append(page);
    }
    bool numeric = false;
    // Text that is no whole number leaves numeric false, and "0" or "65" parses but falls outside
    // the range; all three get the same message. Without the option the value is the default
    // declared in kJobs.
    jobs_ = call.value(kJobs).toInt(&numeric);
    if (!numeric || jobs_ < 1 || jobs_ > 64)
        return u"--jobs takes a number from 1 to 64"_s;
    const QString format = call.value(kFormat);
    if (format != u"text"_s && format != u"json"_s)
        return u"unknown format '%1': use text or json"_s.arg(format);
    json_ = format == u"json"_s;
    return {};
}

// Returns 2 for options or a name that cannot be used, otherwise the status drawn from what the
// display saw.
int CheckCommand::check(const Invocation& call)
{
    const QString& folder = call.folder();
    FetchLimits limits;
    // The settings come first and applyTo then writes the given options over them, so an option
    // holds for this run only and whatever was not given keeps its stored value.
    limits.client = Settings::load(folder);
    // Pages given on the command line stand for the settings' list.
    limits.myPages = myPages_.isEmpty() ? Settings::loadMyPages(folder) : myPages_;
    if (const QString fault = client_.applyTo(limits.client); !fault.isEmpty())
        return usageError(call, fault);
    PartnerTable table(folder);
    // Set before open, so that the table is opened in the mode the run needs.
    table.setReadOnly(readOnly_);
    table.open();
    // An unknown name ends the command here, before any download. The display is not yet made, so
    // standard output stays empty.
    if (name_ && !table.findKey(*name_))
        return call.streams().fail(u"No partner is named '%1'"_s.arg(*name_));
    // Only a warning: the status from fail is dropped and the run goes on over the empty table.
    if (table.isEmpty())
        call.streams().fail(noPartnersYet(folder));
    ToolStreams& streams = call.streams();
    CliRunDisplay display(crunch_,
                          json_ ? CliRunDisplay::Format::Json : CliRunDisplay::Format::Text,
                          streams.out(), streams.err());
    display.setRequireFollowed(requireFollowed_);
    display.setTableFolder(folder);
    // With --read-only both flags are false, so neither history nor table is written; with
    // --no-history alone only the middle one is.
    TableRun run(table, display, {sites_, keepHistory_, !readOnly_});
    // The second argument tells a run of one partner from a run of the whole table. The display
    // and the run are read right after this, so execute must return only when the checks are done.
    CheckRun(run, name_.has_value(), jobs_, limits).execute();
    // Neither the history nor the desktop decides the check's result: what fails there is only
    // said.
    if (keepHistory_ && notify_)
        tellDesktop(call, run, display.nothingRead() ? display.firstUnread() : QString());
    // Tested before the missing links, so a run that both failed and missed links returns 2, not
    // 1.
    if (display.failed())
        return UsageOrTableError;
    return display.anyNotFound() ? NotFound : Success;
}

// Called after the run, when its lists of losses and changes are filled. nothingRead is empty
// unless no page could be read.
void CheckCommand::tellDesktop(const Invocation& call, const TableRun& run,
                               const QString& nothingRead) const
{
    // The answer is the reason no notification went out, or empty when there is nothing to report
    // to the user.
    const QString why
            = DesktopNotifier::notify(RunNews{run.newlyLost(), run.failedCount(), run.linkChanges(),
                                              run.tradeChanges(), nothingRead});
    // The 2 from fail is ignored, so a desktop without notifications leaves the exit status of the
    // check as it was.
    if (!why.isEmpty())
        call.streams().fail(u"no desktop notification: "_s + why);
}

// Replaces the general text, since this command also returns 1. The numbers must agree with
// ExitCode and with the end of check.
QString CheckCommand::exitStatusHelp() const
{
    return u"Exit status:\n"
           u"  0  every checked partner's minimum text or preferred code was found\n"
           u"  1  some partner's link was not found\n"
           u"     (with --require-followed also: no followed link, a noindex page or a hidden "
           u"link)\n"
           u"  2  usage or table error\n"
           u"     (also: a run of two or more partners that could read no page at all)\n\n"_s
            + statusLines();
}

} // namespace Quorvane
