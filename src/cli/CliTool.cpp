#include "cli/CliTool.h"

#include "checker/page/PageLinks.h"
#include "checker/run/CheckRun.h"
#include "checker/run/TableRun.h"
#include "cli/CliRunDisplay.h"
#include "cli/DamageAdvice.h"
#include "cli/DesktopNotifier.h"
#include "cli/HistoryListing.h"
#include "cli/OutputFile.h"
#include "cli/ReportSource.h"
#include "cli/StreamWrite.h"
#include "cli/commands/FindCommand.h"
#include "cli/commands/RemindCommand.h"
#include "store/csv/PartnerCsv.h"
#include "store/csv/PartnerImport.h"
#include "store/history/TableSetup.h"
#include "store/settings/Settings.h"
#include "store/table/FieldNames.h"
#include "store/table/PartnerTable.h"
#include "store/table/TableFile.h"
#include "text/StatusCode.h"
#include "text/Version.h"
#include "text/VisibleText.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>

namespace Quorvane {

using namespace Qt::StringLiterals;

// One command of the tool: its operands, the options it takes besides --dir and --help, and
// the texts of its help.
struct CliTool::Command {
    QString name;
    QString operand;     // the operand's name in the usage line, or empty when it takes none
    QStringList options; // the command's own options, by long name
    QString summary;     // one line in the tool's help
    QString description; // the paragraph of the command's help
    bool checks = false; // its exit status tells whether links were found
};

namespace {
const QString kProgram = u"quorvane-cli"_s;

// How the help shows an option: its spelling with its value, and what it does.
struct OptionHelp {
    QString name;
    QString spelling;
    QString text;
};

const QList<OptionHelp> kOptionHelp = {
        {u"no-crunch"_s, u"--no-crunch"_s, u"compare blanks and HTML tags too (Crunch off)"_s},
        {u"name"_s, u"--name NAME"_s, u"check only the partner named NAME"_s},
        {u"format"_s, u"--format FORMAT"_s, u"output format (see above; default text)"_s},
        {u"jobs"_s, u"--jobs N"_s,
         u"download up to N pages at once, 1 to 64 (default %1)"_s.arg(CheckRun::kDefaultJobs)},
        {u"site"_s, u"--site HOST"_s,
         u"look for links to HOST too in the link report (repeatable)"_s},
        {u"my-page"_s, u"--my-page URL"_s,
         u"your own links page, for the balance of each trade (repeatable)"_s},
        {u"require-followed"_s, u"--require-followed"_s,
         u"count unfollowed or hidden links and noindex pages as not found"_s},
        {u"notify"_s, u"--notify"_s,
         u"tell the desktop which partners' links were lost in this run"_s},
        {u"no-history"_s, u"--no-history"_s, u"do not keep this run in the check history"_s},
        {u"read-only"_s, u"--read-only"_s,
         u"write nothing: no LastFound stamps, no history (for a table that cannot be written)"_s},
        {u"update"_s, u"--update"_s,
         u"change the partners of the same names instead of adding them again"_s},
        {u"prune"_s, u"--prune"_s, u"with --update: remove the partners the file does not name"_s},
        {u"dry-run"_s, u"--dry-run"_s, u"say what would change, and change nothing"_s},
        {u"strict"_s, u"--strict"_s, u"refuse columns the table does not have"_s},
        {u"cut-long"_s, u"--cut-long"_s,
         u"cut values longer than their field, and list each cut"_s},
        {u"user-agent"_s, u"--user-agent UA"_s,
         u"send UA as the user agent; classic, browser and own name the offered ones"_s},
        {u"proxy"_s, u"--proxy PROXY"_s,
         u"none, environment, or an address (http, https, socks5) with any credentials"_s},
        {u"header"_s, u"--header LINE"_s,
         u"send the request header 'Name: value' too (repeatable)"_s},
        {u"per-host"_s, u"--per-host N"_s, u"at most N connections to one host, 1 to 16"_s},
        {u"host-pause"_s, u"--host-pause SECONDS"_s,
         u"pause between two requests to one host, 0 to 60"_s},
        {u"all"_s, u"--all"_s, u"list every page that carries the link, not only the first"_s},
        {u"pages"_s, u"--pages N"_s,
         u"make at most N requests to the site, 1 to 10000 (default: the settings')"_s},
        {u"since"_s, u"--since DATE"_s,
         u"only checks from DATE on (YYYY-MM-DD, or YYYY-MM-DDTHH:MM)"_s},
        {u"dir"_s, u"--dir DIR"_s,
         u"use the partner table Pellora.db in DIR, not the current one"_s},
        {u"help"_s, u"-h, --help"_s, u"show this help and exit"_s},
};

const QList<CliTool::Command> kCommands = {
        {u"init"_s,
         {},
         {},
         u"create the empty partner table"_s,
         u"Create the empty partner table Pellora.db. An existing table is left alone and is\n"
         u"an error."_s},
        {u"list"_s,
         {},
         {u"format"_s},
         u"list the partners in name order"_s,
         u"List the partners in name order. FORMAT text gives name, address and LastFound\n"
         u"separated by tabs; csv gives every field as the export writes it; json gives an\n"
         u"array of objects with every field."_s},
        {u"import"_s,
         u"FILE.csv"_s,
         {u"update"_s, u"prune"_s, u"dry-run"_s, u"strict"_s, u"cut-long"_s},
         u"add the partners of a CSV file (all or nothing)"_s,
         u"Add every partner of FILE.csv to the table, or none of them. The file is UTF-8\n"
         u"CSV (RFC 4180) with a header row of field names, in any case; its columns are\n"
         u"separated by commas, semicolons or tabs, as the header row shows. Name, URL and\n"
         u"ShortCheck must be filled in on every row; dates are written YYYY-MM-DD,\n"
         u"YYYY/MM/DD or DD.MM.YYYY. Columns the table does not have are ignored with a\n"
         u"warning, empty rows are skipped, and a value longer than its field refuses the\n"
         u"file. An error names the line of the file it was found on.\n"
         u"With --update a row changes the partner of its Name (twins in their order)\n"
         u"where the two differ, and adds one where the table has none; partners the file\n"
         u"does not name stay, unless --prune is given. Their history stays with them."_s},
        {u"export"_s,
         u"FILE.csv"_s,
         {},
         u"write every partner to a CSV file"_s,
         u"Write every partner, in name order and with a header row, to FILE.csv (to\n"
         u"standard output for -). A FIFO or a device is written into; a file is replaced\n"
         u"only once the new one is complete. Cells a spreadsheet would compute get an\n"
         u"apostrophe in front, which import drops again."_s},
        {u"check"_s,
         {},
         {u"no-crunch"_s, u"name"_s, u"format"_s, u"jobs"_s, u"site"_s, u"my-page"_s,
          u"require-followed"_s, u"notify"_s, u"no-history"_s, u"read-only"_s, u"user-agent"_s,
          u"proxy"_s, u"header"_s, u"per-host"_s, u"host-pause"_s},
         u"check the partners' pages for your link"_s,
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
         true},
        {u"find"_s,
         u"NAME"_s,
         {u"all"_s, u"update"_s, u"pages"_s, u"user-agent"_s, u"proxy"_s, u"header"_s,
          u"host-pause"_s},
         u"look for the partner's page with your link on its site"_s,
         u"Look for the page of the partner NAME that carries your link when it is no\n"
         u"longer where it was: read the site's robots.txt and sitemaps (sitemap indexes\n"
         u"and gzip'd ones too), then walk the site breadth-first from its home page,\n"
         u"addresses with link, partner, resource, friend or exchange in them first. A\n"
         u"page counts when it carries the partner's minimum required text or a link to a\n"
         u"site the preferred HTML code links to. The search stays on the partner's host,\n"
         u"makes one request at a time with a pause between two (the settings' [find]\n"
         u"pause, default 1 s, or --host-pause), reads nothing robots.txt forbids the user\n"
         u"agent, and makes at most the settings' [find] pages requests (default 300).\n"
         u"Each page found is printed with what it carries, separated by a tab; standard\n"
         u"error says why the search ended (found, limit reached, robots.txt, nothing\n"
         u"found) and shows a progress bar when it is a terminal. With --update the first\n"
         u"page found becomes the partner's URL, and the move is kept in its history."_s},
        {u"remind"_s,
         u"NAME"_s,
         {},
         u"open a mail that asks the partner for the link back"_s,
         u"Open the user's mail program (through xdg-email, else xdg-open with a mailto:\n"
         u"address) with a mail to the partner NAME's e-mail address that asks for the\n"
         u"link back. Subject and body come from the [reminder] templates of quorvane.ini,\n"
         u"whose placeholders {contact}, {site}, {page}, {missing_since}, {my_page} and\n"
         u"{link_html} stand for the contact's name, the partner's site and page, since when\n"
         u"the link is missing, the page of yours it links to, and its HTML as the last\n"
         u"check that found it saw it (else the preferred HTML code). Nothing is sent by\n"
         u"itself. The date of the request is kept; history shows it."_s},
        {u"history"_s,
         {},
         {u"name"_s, u"since"_s, u"format"_s},
         u"show the kept verdicts of earlier checks"_s,
         u"Show the verdicts of earlier checks, the window's and the tool's, oldest first:\n"
         u"every partner's (or, with --name, one name's, also of a partner that was deleted)\n"
         u"since DATE. FORMAT text gives local time, name, status, its meaning and the link\n"
         u"report's word separated by tabs; csv the same with the time in UTC; json one\n"
         u"object per line with name, checked, status, found, error and link."_s},
        {u"repair"_s,
         {},
         {},
         u"rebuild the indexes of a damaged partner table"_s,
         u"Check the whole table file and rebuild every index from the records, as the window\n"
         u"does at every start. Damage in the records themselves cannot be rebuilt: the\n"
         u"command then says so and changes nothing."_s},
        {u"report"_s,
         u"FILE.html"_s,
         {},
         u"write a picture of the partners' links over time"_s,
         u"Write FILE.html, one page that any browser shows without a network: how many\n"
         u"partners' links were found, missing or could not be checked at their last check,\n"
         u"those newly lost first, and per partner its lights, reason, link report and a\n"
         u"strip of its last 30 checks. - writes the page to standard output."_s},
};

const QString kExitCodes = u"Exit status:\n"
                           u"  0  success\n"
                           u"  2  usage or table error\n"_s;
const QString kCheckExitCodes
        = u"Exit status:\n"
          u"  0  every checked partner's minimum text or preferred code was found\n"
          u"  1  some partner's link was not found\n"
          u"     (with --require-followed also: no followed link, a noindex page or a hidden "
          u"link)\n"
          u"  2  usage or table error\n"_s;

const QString kFindExitCodes = u"Exit status:\n"
                               u"  0  a page with the link was found\n"
                               u"  1  no page with the link was found\n"
                               u"  2  usage or table error\n"_s;

const CliTool::Command* commandNamed(const QString& name)
{
    for (const CliTool::Command& command : kCommands) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

QString formats(const CliTool::Command& command)
{
    return command.checks ? u"text|json"_s : u"text|csv|json"_s;
}

// The command's usage line, options spelled as they are given.
QString synopsis(const CliTool::Command& command)
{
    QString line = kProgram + u" [--dir DIR] "_s + command.name;
    for (const QString& option : command.options) {
        if (option == u"format"_s)
            line += u" [--format "_s + formats(command) + u']';
        else if (option == u"name"_s)
            line += u" [--name NAME]"_s;
        else if (option == u"jobs"_s)
            line += u" [--jobs N]"_s;
        else if (option == u"site"_s)
            line += u" [--site HOST]..."_s;
        else if (option == u"my-page"_s)
            line += u" [--my-page URL]..."_s;
        else if (option == u"since"_s)
            line += u" [--since DATE]"_s;
        else if (option == u"user-agent"_s)
            line += u" [--user-agent UA]"_s;
        else if (option == u"proxy"_s)
            line += u" [--proxy PROXY]"_s;
        else if (option == u"header"_s)
            line += u" [--header LINE]..."_s;
        else if (option == u"per-host"_s)
            line += u" [--per-host N]"_s;
        else if (option == u"host-pause"_s)
            line += u" [--host-pause SECONDS]"_s;
        else if (option == u"pages"_s)
            line += u" [--pages N]"_s;
        else
            line += u" [--"_s + option + u']';
    }
    if (!command.operand.isEmpty())
        line += u' ' + command.operand;
    return line;
}

// "Usage:" with the command's line, or every command's line when command is null.
QString usageLines(const CliTool::Command* command)
{
    if (command)
        return u"Usage: "_s + synopsis(*command) + u'\n';
    QString text;
    for (const CliTool::Command& each : kCommands)
        text += (text.isEmpty() ? u"Usage: "_s : u"       "_s) + synopsis(each) + u'\n';
    return text + u"       "_s + kProgram + u" --help | --version\n"_s;
}

QString optionLines(const QStringList& names)
{
    QString text;
    for (const OptionHelp& option : kOptionHelp) {
        if (names.contains(option.name))
            text += u"  "_s + option.spelling.leftJustified(20) + u' ' + option.text + u'\n';
    }
    return text;
}

// What each status a verdict carries means, from the one table the checker, the window and the
// history use.
QString statusLines()
{
    QString text = u"Status (check and history; \"status_text\" in JSON):\n"_s;
    for (const StatusInfo& status : Status::kTable)
        text += u"  %1  %2\n"_s.arg(Status::toInt(status.code)).arg(status.meaning);
    return text;
}

QString toolHelp()
{
    QString text = usageLines(nullptr);
    text += u"Keep Quorvane's table of link partners and check the partners' pages without a\n"
            u"display. The table is Pellora.db in the current folder, or in DIR with --dir.\n\n"
            u"Commands:\n"_s;
    for (const CliTool::Command& command : kCommands)
        text += u"  "_s + command.name.leftJustified(8) + u' ' + command.summary + u'\n';
    text += u"\nOptions:\n"_s + optionLines({u"dir"_s, u"help"_s}) + u"  "_s
            + u"--version"_s.leftJustified(20) + u" show the version and exit\n"_s;
    text += u"\nExit status:\n"
            u"  0  success; for check: every checked partner's link was found\n"
            u"  1  check: some partner's link was not found\n"
            u"  2  usage or table error\n\n"_s
            + statusLines() + u"\n'quorvane-cli COMMAND --help' shows a command's options.\n"_s;
    return text;
}

QString commandHelp(const CliTool::Command& command)
{
    QString text = usageLines(&command) + command.description + u"\n\nOptions:\n"_s
            + optionLines(command.options + QStringList{u"dir"_s, u"help"_s});
    text.replace(u"output format (see above; default text)"_s,
                 u"output format: "_s + formats(command).replace(u'|', u", "_s)
                         + u" (default text)"_s);
    text += u'\n' + (command.checks ? kCheckExitCodes : kExitCodes);
    if (command.name == u"find"_s) {
        text.replace(u"change the partners of the same names instead of adding them again"_s,
                     u"make the first page found the partner's URL"_s);
        return text.replace(kCheckExitCodes, kFindExitCodes);
    }
    if (command.checks || command.name == u"history"_s)
        text += u'\n' + statusLines();
    return text;
}

// How an option was written on the command line, from the name the parser reports.
QString spelled(const QString& name)
{
    return (name.size() == 1 ? u"-"_s : u"--"_s) + name;
}

QString lowerFirst(QString text)
{
    if (!text.isEmpty())
        text[0] = text.at(0).toLower();
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}
} // namespace

CliTool::CliTool(FILE* out, FILE* err)
    : out_(out)
    , err_(err)
{
}

int CliTool::run(const QStringList& arguments)
{
    // Whatever fails, a write to standard output included, ends the command with its reason.
    try {
        return runArguments(arguments);
    } catch (const std::exception& error) {
        return fail(withDamageAdvice(folder_, QString::fromUtf8(error.what())));
    }
}

int CliTool::closeStreams(int code)
{
    // As GNU tools do at exit: what is still buffered goes out now, and a failure only the close
    // reports is a failed write too. A stream that failed before was said when it failed.
    const bool outFailedBefore = std::ferror(out_) != 0;
    errno = 0;
    const bool outClosed = std::fclose(out_) == 0;
    const int outError = errno;
    if (!outFailedBefore && !outClosed)
        code = fail(StreamWrite::errorText(outError != 0 ? outError : EIO));
    const bool errFailed = errFailed_ || std::ferror(err_) != 0;
    if (std::fclose(err_) != 0 || errFailed || outFailedBefore)
        code = UsageOrTableError;
    return code;
}

int CliTool::runArguments(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption dir(u"dir"_s, u"Folder of the partner table."_s, u"DIR"_s);
    const QCommandLineOption format(u"format"_s, u"Output format."_s, u"FORMAT"_s, u"text"_s);
    const QCommandLineOption help({u"h"_s, u"help"_s}, u"Show the help."_s);
    const QCommandLineOption versionOption(u"version"_s, u"Show the version."_s);
    const QCommandLineOption noCrunch(u"no-crunch"_s, u"Compare blanks and tags too."_s);
    const QCommandLineOption name(u"name"_s, u"Check only this partner."_s, u"NAME"_s);
    const QCommandLineOption jobs(u"jobs"_s, u"Fetches in flight at once."_s, u"N"_s,
                                  QString::number(CheckRun::kDefaultJobs));
    const QCommandLineOption site(u"site"_s, u"Counterpart host to look for."_s, u"HOST"_s);
    const QCommandLineOption myPage(u"my-page"_s, u"Your own links page."_s, u"URL"_s);
    const QCommandLineOption requireFollowed(u"require-followed"_s,
                                             u"Count an unfollowed link as not found."_s);
    const QCommandLineOption notify(u"notify"_s, u"Notify the desktop of lost links."_s);
    const QCommandLineOption noHistory(u"no-history"_s, u"Keep no history of the run."_s);
    const QCommandLineOption readOnly(u"read-only"_s, u"Write nothing to the table."_s);
    const QCommandLineOption since(u"since"_s, u"Checks from this moment on."_s, u"DATE"_s);
    const QCommandLineOption update(u"update"_s, u"Change partners of the same name."_s);
    const QCommandLineOption prune(u"prune"_s, u"Remove partners the file leaves out."_s);
    const QCommandLineOption dryRun(u"dry-run"_s, u"Change nothing."_s);
    const QCommandLineOption strict(u"strict"_s, u"Refuse unknown columns."_s);
    const QCommandLineOption cutLong(u"cut-long"_s, u"Cut long values."_s);
    const QCommandLineOption userAgent(u"user-agent"_s, u"User agent."_s, u"UA"_s);
    const QCommandLineOption proxy(u"proxy"_s, u"Proxy."_s, u"PROXY"_s);
    const QCommandLineOption header(u"header"_s, u"Extra request header."_s, u"LINE"_s);
    const QCommandLineOption perHost(u"per-host"_s, u"Connections to one host."_s, u"N"_s);
    const QCommandLineOption hostPause(u"host-pause"_s, u"Pause per host."_s, u"SECONDS"_s);
    const QCommandLineOption all(u"all"_s, u"Every page found."_s);
    const QCommandLineOption pages(u"pages"_s, u"Requests at most."_s, u"N"_s);
    parser.addOptions({dir,     format,          help,   versionOption, noCrunch,  name,  jobs,
                       site,    requireFollowed, notify, noHistory,     readOnly,  since, update,
                       prune,   dryRun,          strict, cutLong,       userAgent, proxy, header,
                       perHost, hostPause,       all,    pages,         myPage});
    const bool parsed = parser.parse(arguments);
    const QStringList args = parser.positionalArguments();
    const Command* command = args.isEmpty() ? nullptr : commandNamed(args.first());
    if (!parsed) {
        const QStringList unknown = parser.unknownOptionNames();
        return usageError(command,
                          unknown.isEmpty()
                                  ? lowerFirst(parser.errorText())
                                  : u"unknown option '%1'"_s.arg(spelled(unknown.first())));
    }
    if (parser.isSet(versionOption)) {
        print(out_, (kProgram + u" (Quorvane) "_s + version() + u'\n').toUtf8());
        return Success;
    }
    if (args.isEmpty()) {
        if (parser.isSet(help)) {
            print(out_, toolHelp().toUtf8());
            return Success;
        }
        return usageError(nullptr, u"no command given"_s);
    }
    if (!command)
        return usageError(nullptr, u"unknown command '%1'"_s.arg(args.first()));
    // Each command takes only its own options besides the tool's.
    for (const QString& option : parser.optionNames()) {
        if (option != u"dir"_s && option != u"help"_s && option != u"h"_s
            && !command->options.contains(option))
            return usageError(command, u"unknown option '%1'"_s.arg(spelled(option)));
    }
    if (parser.isSet(help)) {
        print(out_, commandHelp(*command).toUtf8());
        return Success;
    }
    QStringList operands = args.mid(1);
    // history writes to standard output anyway; "-", which names it for export and report,
    // is taken there too.
    if (command->name == u"history"_s && operands == QStringList{u"-"_s})
        operands.clear();
    const qsizetype wanted = command->operand.isEmpty() ? 0 : 1;
    if (operands.size() < wanted)
        return usageError(command, u"missing %1"_s.arg(command->operand));
    if (operands.size() > wanted)
        return usageError(command, u"unexpected argument '%1'"_s.arg(operands.at(wanted)));
    if (parser.isSet(dir))
        folder_ = parser.value(dir);
    requireFollowed_ = parser.isSet(requireFollowed);
    notify_ = parser.isSet(notify);
    readOnly_ = parser.isSet(readOnly);
    keepHistory_ = !parser.isSet(noHistory) && !readOnly_;
    if (notify_ && !keepHistory_)
        return usageError(command,
                          u"--notify needs the check history: leave out --no-history "
                          u"and --read-only"_s);
    importOptions_ = {parser.isSet(update), parser.isSet(prune), parser.isSet(dryRun),
                      parser.isSet(strict), parser.isSet(cutLong)};
    if (importOptions_.prune && !importOptions_.update)
        return usageError(command, u"--prune removes partners only with --update"_s);
    if (parser.isSet(since)) {
        since_ = HistoryListing::since(parser.value(since));
        if (!since_.isValid())
            return usageError(command,
                              u"--since takes a date (YYYY-MM-DD) or a date and time "
                              u"(YYYY-MM-DDTHH:MM), not '%1'"_s.arg(parser.value(since)));
    }
    const auto given = [&](const QCommandLineOption& option) {
        return parser.isSet(option) ? std::optional(parser.value(option)) : std::nullopt;
    };
    client_ = {given(userAgent), given(proxy), parser.values(header), given(perHost),
               given(hostPause)};
    if (command->name == u"remind"_s)
        return RemindCommand(out_, err_).run(folder_, operands.at(0));
    if (command->name == u"find"_s)
        return find({folder_, operands.at(0), parser.isSet(all), parser.isSet(update), client_,
                     given(pages), given(hostPause)});
    for (const QString& host : parser.values(site)) {
        const QString counterpart = PageLinks::site(host);
        if (counterpart.isEmpty())
            return usageError(command, u"--site takes a host name, not '%1'"_s.arg(host));
        sites_.append(counterpart);
    }
    for (const QString& page : parser.values(myPage)) {
        if (const QString fault = Settings::myPageFault(page); !fault.isEmpty())
            return usageError(command, u"--my-page: "_s + fault);
        if (!myPages_.contains(page))
            myPages_.append(page);
    }
    return runCommand(*command, operands, parser.value(format),
                      parser.isSet(name) ? std::optional(parser.value(name)) : std::nullopt,
                      !parser.isSet(noCrunch), parser.value(jobs));
}

int CliTool::repair()
{
    try {
        TableFile::repair(folder_);
    } catch (const std::exception& error) {
        const QString message = QString::fromUtf8(error.what()).trimmed();
        if (!TableFile::isDamage(message))
            throw;
        return fail(u"%1 is damaged beyond its indexes (%2); nothing was changed: restore it "
                    u"from a backup"_s.arg(TableFile::path(folder_), message));
    }
    print(out_, (u"Repaired %1: every index rebuilt\n"_s.arg(TableFile::path(folder_))).toUtf8());
    return Success;
}

int CliTool::runCommand(const Command& command, const QStringList& operands, const QString& format,
                        const std::optional<QString>& name, bool crunch, const QString& jobs)
{
    if (command.name == u"init"_s)
        return init();
    if (command.name == u"list"_s)
        return list(format);
    if (command.name == u"import"_s)
        return importCsv(operands.at(0));
    if (command.name == u"export"_s)
        return exportCsv(operands.at(0));
    if (command.name == u"history"_s)
        return history(format, name.value_or(QString()));
    if (command.name == u"report"_s)
        return report(operands.at(0));
    if (command.name == u"repair"_s)
        return repair();
    bool numeric = false;
    const int jobCount = jobs.toInt(&numeric);
    if (!numeric || jobCount < 1 || jobCount > 64)
        return usageError(&command, u"--jobs takes a number from 1 to 64"_s);
    return check(crunch, name, format, jobCount);
}

int CliTool::usageError(const Command* command, const QString& message)
{
    const QString prefix = command ? command->name + u": "_s : QString();
    const QString helpCall = kProgram + u' ' + prefix.chopped(prefix.isEmpty() ? 0 : 2)
            + (command ? u" "_s : QString()) + u"--help"_s;
    print(err_,
          (kProgram + u": "_s + prefix + visibleText(message) + u'\n' + usageLines(command)
           + u"Try '"_s + helpCall + u"' for more information.\n"_s)
                  .toUtf8());
    return UsageOrTableError;
}

int CliTool::init()
{
    TableSetup::create(folder_);
    print(out_, (u"Created %1\n"_s.arg(visibleText(TableFile::path(folder_)))).toUtf8());
    return Success;
}

int CliTool::list(const QString& format)
{
    if (format == u"csv"_s) {
        PartnerCsv::exportTo(folder_,
                             [this](const QByteArray& line) { StreamWrite::write(out_, line); });
        StreamWrite::flush(out_);
        return Success;
    }
    if (format != u"text"_s && format != u"json"_s)
        return usageError(commandNamed(u"list"_s),
                          u"unknown format '%1': use text, csv or json"_s.arg(format));
    PartnerTable table(folder_);
    table.open();
    QJsonArray partners;
    QByteArray text;
    for (table.first(); !table.eof(); table.next()) {
        QJsonObject partner;
        QStringList columns;
        for (const FieldSchema& field : table.fields()) {
            const QString value = table.fieldByName(field.name).text();
            partner.insert(field.name, value);
            if (field.name == FieldName::Name || field.name == FieldName::URL
                || field.name == FieldName::LastFound)
                columns.append(visibleText(value));
        }
        partners.append(partner);
        text += columns.join(u'\t').toUtf8() + '\n';
    }
    print(out_,
          format == u"json"_s ? QJsonDocument(partners).toJson(QJsonDocument::Indented) : text);
    return Success;
}

int CliTool::importCsv(const QString& file)
{
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        return fail(u"Cannot open file %1: %2"_s.arg(file, input.errorString()));
    // What a dry run would do goes to standard output, warnings to standard error as they come.
    const auto sayStep = [this](const QString& step) {
        if (importOptions_.dryRun)
            print(out_, (visibleText(step) + u'\n').toUtf8());
    };
    const auto warn = [this](const QString& warning) { fail(u"warning: "_s + warning); };
    const PartnerImport::Result result
            = PartnerImport(folder_, importOptions_, sayStep, warn).read(input);
    if (result.moreGarbled > 0)
        fail(u"warning: %1 more cells look garbled like these"_s.arg(result.moreGarbled));
    print(out_, (importSummary(result) + u'\n').toUtf8());
    return Success;
}

QString CliTool::importSummary(const PartnerImport::Result& result) const
{
    const auto partners
            = [](int count) { return count == 1 ? u"1 partner"_s : u"%1 partners"_s.arg(count); };
    const bool dryRun = importOptions_.dryRun;
    QString summary;
    if (!importOptions_.update) {
        summary = (dryRun ? u"Would import "_s : u"Imported "_s) + partners(result.added);
    } else if (dryRun) {
        summary = u"Would add %1, change %2, leave %3 unchanged"_s.arg(partners(result.added))
                          .arg(result.changed)
                          .arg(result.unchanged);
        if (importOptions_.prune)
            summary += u" and remove %1"_s.arg(result.removed);
    } else {
        summary = u"Added %1, changed %2, left %3 unchanged"_s.arg(partners(result.added))
                          .arg(result.changed)
                          .arg(result.unchanged);
        if (importOptions_.prune)
            summary += u", removed %1"_s.arg(result.removed);
    }
    if (result.separator == ';')
        summary += u" (columns separated by semicolons)"_s;
    else if (result.separator == '\t')
        summary += u" (columns separated by tabs)"_s;
    return dryRun ? summary + u"; nothing was changed (dry run)"_s : summary;
}

int CliTool::exportCsv(const QString& file)
{
    // A missing table is said before anything is written.
    TableFile::existingPath(folder_);
    OutputFile output(file, out_);
    PartnerCsv::exportTo(folder_, [&output](const QByteArray& line) { output.write(line); });
    output.commit();
    return Success;
}

int CliTool::history(const QString& format, const QString& name)
{
    using HistoryListing::Format;
    static const QHash<QString, Format> formatNamed
            = {{u"text"_s, Format::Text}, {u"csv"_s, Format::Csv}, {u"json"_s, Format::Json}};
    if (!formatNamed.contains(format))
        return usageError(commandNamed(u"history"_s),
                          u"unknown format '%1': use text, csv or json"_s.arg(format));
    HistoryListing::write(folder_, name, since_, formatNamed.value(format), out_);
    return Success;
}

int CliTool::report(const QString& file)
{
    const QByteArray page
            = HtmlReport::page(ReportSource::partners(folder_), QDateTime::currentDateTimeUtc());
    OutputFile output(file, out_);
    output.write(page);
    output.commit();
    return Success;
}

void CliTool::tellDesktop(const TableRun& run)
{
    const QString why = DesktopNotifier::notify(
            RunNews{run.newlyLost(), run.failedCount(), run.linkChanges(), run.tradeChanges()});
    if (!why.isEmpty())
        fail(u"no desktop notification: "_s + why);
}

int CliTool::check(bool crunch, const std::optional<QString>& name, const QString& format, int jobs)
{
    if (format != u"text"_s && format != u"json"_s)
        return usageError(commandNamed(u"check"_s),
                          u"unknown format '%1': use text or json"_s.arg(format));
    FetchLimits limits;
    limits.client = Settings::load(folder_);
    // Pages given on the command line stand for the settings' list.
    limits.myPages = myPages_.isEmpty() ? Settings::loadMyPages(folder_) : myPages_;
    if (const QString fault = client_.applyTo(limits.client); !fault.isEmpty())
        return usageError(commandNamed(u"check"_s), fault);
    PartnerTable table(folder_);
    table.setReadOnly(readOnly_);
    table.open();
    if (name && !table.findKey(*name))
        return fail(u"No partner is named '%1'"_s.arg(*name));
    CliRunDisplay display(
            crunch, format == u"json"_s ? CliRunDisplay::Format::Json : CliRunDisplay::Format::Text,
            out_, err_);
    display.setRequireFollowed(requireFollowed_);
    display.setTableFolder(folder_);
    TableRun run(table, display, {sites_, keepHistory_, !readOnly_});
    CheckRun(run, name.has_value(), jobs, limits).execute();
    // Neither the history nor the desktop decides the check's result: what fails there is only
    // said.
    if (keepHistory_ && notify_)
        tellDesktop(run);
    if (display.failed())
        return UsageOrTableError;
    return display.anyNotFound() ? NotFound : Success;
}

int CliTool::find(const FindCommand::Request& request)
{
    try {
        return FindCommand(out_, err_).run(request);
    } catch (const FindCommand::UsageError& error) {
        return usageError(commandNamed(u"find"_s), error.message);
    }
}

int CliTool::fail(const QString& message, int code)
{
    // Messages quote names, cells, folders and arguments, which may hold anything.
    print(err_, (u"quorvane-cli: "_s + visibleText(message.trimmed()) + u'\n').toUtf8());
    return code;
}

void CliTool::print(FILE* stream, const QByteArray& bytes)
{
    if (stream != err_) {
        StreamWrite::write(stream, bytes);
        StreamWrite::flush(stream);
        return;
    }
    // Standard error has nowhere to say that it failed; the exit status says it.
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) != size_t(bytes.size())
        || std::fflush(stream) != 0)
        errFailed_ = true;
}

} // namespace Quorvane
