/*
 * Searches a partner's site for the page that carries the agreed link, and can store the address
 * found. execute() turns the command line into a Request and run() does the work: it lays the
 * given options over the settings, reads what to look for from the table, closes the table, lets
 * SiteSearch run, and prints the result. moveUrl() opens the table afresh for --update. The output
 * streams and whether a bar is shown are set in execute() and used by the other methods, so it
 * must come first.
 */
#include "cli/commands/FindCommand.h"

#include "checker/fetch/PartnerAddress.h"
#include "checker/find/SiteSearch.h"
#include "checker/page/PageLinks.h"
#include "cli/StreamWrite.h"
#include "cli/ToolStreams.h"
#include "cli/commands/Invocation.h"
#include "store/settings/Settings.h"
#include "store/table/FieldNames.h"
#include "store/table/PartnerTable.h"
#include "store/table/SqlConnection.h"
#include "text/QvError.h"
#include "text/VisibleText.h"

#include <QDateTime>
#include <cmath>
#include <unistd.h>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {

const CommandOption kAll{.name = u"all"_s,
                         .text = u"list every page that carries the link, not only the first"_s};
const CommandOption kUpdate{.name = u"update"_s,
                            .text = u"make the first page found the partner's URL"_s};
const CommandOption kPages{
        .name = u"pages"_s,
        .valueName = u"N"_s,
        .text = u"make at most N requests to the site, 1 to 10000 (default: the settings')"_s};

// A value the search cannot use, said as the command's usage error.
struct UsageError {
    // Raised below execute(), which adds the call and turns it into the exit status of a usage
    // error.
    QString message;
};

// Names one or both reasons a page counts; a page with both gives "agreed text, link to my site".
QString carries(const SiteSearch::Found& found)
{
    QStringList what;
    if (found.agreedText)
        what.append(u"agreed text"_s);
    if (found.myLink)
        what.append(u"link to my site"_s);
    return what.join(u", "_s);
}

// Blanks around the number are allowed: " 50 " gives 50, while "0", "12.5" and an empty value are
// refused. The fallback from the settings is returned as it is, without the range check.
int pagesFrom(const std::optional<QString>& given, int fallback)
{
    if (!given)
        return fallback;
    bool numeric = false;
    const int pages = given->trimmed().toInt(&numeric);
    if (!numeric || pages < 1 || pages > FindSettings::kMaxPages)
        throw UsageError{u"--pages takes a number from 1 to %1"_s.arg(FindSettings::kMaxPages)};
    return pages;
}

// Takes seconds and gives milliseconds: "0.25" becomes 250.
std::chrono::milliseconds pauseFrom(const std::optional<QString>& given,
                                    std::chrono::milliseconds fallback)
{
    if (!given)
        return fallback;
    bool numeric = false;
    const double seconds = given->trimmed().toDouble(&numeric);
    // Divided as a double, so that a limit that is not a whole number of seconds keeps its
    // fraction in the test and in the message.
    const double most = double(FindSettings::kMaxPause.count()) / 1000;
    if (!numeric || !std::isfinite(seconds) || seconds < 0 || seconds > most)
        throw UsageError{u"--host-pause takes a number of seconds from 0 to %1"_s.arg(most)};
    return std::chrono::milliseconds(std::llround(seconds * 1000));
}

} // namespace

FindCommand::FindCommand()
    : Command(u"find"_s, u"NAME"_s, u"look for the partner's page with your link on its site"_s,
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
              u"page found becomes the partner's URL, and the move is kept in its history."_s,
              {kUpdate, ClientOptions::kUserAgent, ClientOptions::kProxy, ClientOptions::kHeader,
               ClientOptions::kHostPause, kAll, kPages})
{
}

int FindCommand::execute(const Invocation& call)
{
    out_ = call.streams().out();
    err_ = call.streams().err();
    // Asks about the stream the bar is written to. With standard error sent to a file there is no
    // bar, and no escape sequence gets into the file.
    progress_ = isatty(fileno(err_)) == 1;
    // Only UsageError is caught here, as its message needs the call; a QvError goes on to the
    // caller.
    try {
        // The values stand in the order of Request's fields. all and update are both bool, so
        // swapping them would still compile.
        return run({call.folder(), call.operands().at(0), call.isSet(kAll), call.isSet(kUpdate),
                    ClientOptions::given(call), call.given(kPages),
                    call.given(ClientOptions::kHostPause)});
    } catch (const UsageError& error) {
        return usageError(call, error.message);
    }
}

// The same seven options as in the constructor, in another order: the constructor begins with
// --update, this list with --all.
QStringList FindCommand::usageOrder() const
{
    return {u"all"_s,   u"update"_s, u"pages"_s,     u"user-agent"_s,
            u"proxy"_s, u"header"_s, u"host-pause"_s};
}

// Works in a fixed order: values that cannot be used are refused before the table is opened, and a
// missing partner or a useless address before the first request is made.
int FindCommand::run(const Request& request)
{
    const FindSettings settings = Settings::loadFind(request.folder);
    SiteSearch::Options options;
    options.maxRequests = pagesFrom(request.pages, settings.pages);
    options.pause = pauseFrom(request.hostPause, settings.pause);
    options.all = request.all;
    // The settings come first and the given client options are laid over them by applyTo() below.
    options.limits.client = Settings::load(request.folder);
    // A copy, because the request is const and its pause has to be cleared.
    ClientOptions client = request.client;
    client.hostPause.reset(); // the search's own pause, above
    if (const QString fault = client.applyTo(options.limits.client); !fault.isEmpty())
        throw UsageError{fault};

    PartnerTable table(request.folder);
    table.open();
    // Must come before the fieldByName() calls, which read the record found here.
    if (!table.findKey(request.name))
        throw QvError(u"No partner is named '%1'"_s.arg(request.name));
    // The field as it is written, not the address taken from it: moveUrl() needs it to tell
    // whether the field was changed in the meantime.
    const QString oldField = table.fieldByName(FieldName::URL).text();
    SiteSearch::Target target{partnerAddress(oldField),
                              table.fieldByName(FieldName::ShortCheck).text(),
                              PageLinks::sitesIn(table.fieldByName(FieldName::LongCheck).text())};
    // Closed before the search, which can take long: 300 requests with a pause of 1 s between two
    // spend 299 s on pauses alone.
    table.close();
    // The partner's own site is where the search looks, never what it looks for.
    target.mySites.removeAll(PageLinks::site(QString::fromUtf8(target.address)));
    // Tested after the partner's own site was taken out. A partner with a blank ShortCheck whose
    // LongCheck links only to its own site ends here, as no page could match.
    if (target.agreedText.trimmed().isEmpty() && target.mySites.isEmpty())
        throw QvError(u"'%1' has neither agreed text nor a link to another site to look for"_s.arg(
                request.name));
    if (const QString fault = addressFault(target.address); !fault.isEmpty())
        throw QvError(u"'%1' has no address to search: %2"_s.arg(request.name, fault));

    // The search calls back with the requests made and the most allowed; the address it also
    // passes is not shown.
    const SiteSearch::Outcome outcome
            = SiteSearch(target, options).run([this](int done, int most, const QByteArray&) {
                  showProgress(done, most);
              });
    // The bar is erased, so that the pages found and the reason stand on lines of their own.
    if (progress_)
        std::fputs("\r\033[K", err_);
    for (const SiteSearch::Found& found : outcome.found)
        StreamWrite::write(out_,
                           shownAddress(found.address) + '\t' + carries(found).toUtf8() + '\n');
    // Flushed before the reason goes to standard error, so that on a terminal showing both streams
    // the pages come first.
    StreamWrite::flush(out_);
    std::fprintf(err_, "quorvane-cli: %s: %s\n", visibleText(request.name).toUtf8().constData(),
                 visibleText(outcome.reason).toUtf8().constData());
    // Returns before the move below, so first() has an element there.
    if (outcome.found.isEmpty())
        return 1;
    // With --all as well, it is still the first page found that becomes the URL.
    if (request.update)
        moveUrl(request, oldField, outcome.found.first().address);
    return 0;
}

QString FindCommand::exitStatusHelp() const
{
    return u"Exit status:\n"
           u"  0  a page with the link was found\n"
           u"  1  no page of the site that was looked at carries the link\n"
           u"  2  usage or table error\n"_s;
}

// Draws a bar of 30 characters over the previous one. After 75 of 300 requests, 30 * 75 / 300
// gives 7 in whole numbers: seven "#", 23 dots and "75/300".
void FindCommand::showProgress(int done, int most)
{
    // A most of 0 would divide by zero below.
    if (!progress_ || most <= 0)
        return;
    constexpr int width = 30;
    // Multiplied first: done / most in whole numbers would stay 0 until the last request.
    const int filled = width * done / most;
    std::fprintf(err_, "\r[%s%s] %d/%d", QByteArray(filled, '#').constData(),
                 QByteArray(width - filled, '.').constData(), done, most);
    // The bar ends without a newline, so a buffered stream would hold it back.
    std::fflush(err_);
}

// Puts the address into the partner's URL field, written as the old one was, and keeps the
// move in the partner's history. A field changed while the search ran is left alone.
void FindCommand::moveUrl(const Request& request, const QString& oldField,
                          const QByteArray& address)
{
    // A fresh table and a new lookup, because run() closed its own before the search and the
    // partner may have been removed since.
    PartnerTable table(request.folder);
    table.open();
    if (!table.findKey(request.name))
        throw QvError(u"'%1' was removed while its site was searched"_s.arg(request.name));
    const QString newField = SiteSearch::moveUrl(table, 0, oldField, address);
    // An unchanged field means there was no move, so none is announced; the command still ends
    // with 0, as a page was found.
    if (newField == oldField)
        return;
    StreamWrite::write(
            out_, (u"Moved '%1' from %2 to %3\n"_s.arg(request.name, oldField, newField)).toUtf8());
    StreamWrite::flush(out_);
}

} // namespace Quorvane
