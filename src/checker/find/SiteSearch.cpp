/*
 * Searches a partner's site for the page that carries an agreed text or a link to the user's own
 * sites, then can move the partner's URL field to it. Each run builds a Walk, which reads
 * robots.txt first, queues the home page, adds what the sitemaps list, and then visits queued
 * pages, judging each one and queueing its links. Requests go through fetch(), which counts them
 * and follows redirects itself. finish() records why the walk ended, and run() checks for that
 * between steps. moveUrl() stands apart: it writes a chosen address into the table and keeps the
 * move as an event.
 */
#include "checker/find/SiteSearch.h"

#include "checker/fetch/ConcurrentFetcher.h"
#include "checker/fetch/PartnerAddress.h"
#include "checker/page/MatchEvaluation.h"
#include "checker/page/PageCharset.h"
#include "checker/page/PageLinks.h"
#include "checker/page/RobotsTxt.h"
#include "checker/page/Sitemap.h"
#include "store/history/PartnerEvents.h"
#include "store/table/FieldNames.h"
#include "store/table/PartnerTable.h"
#include "text/QvError.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <deque>
#include <optional>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {

// Thrown from the fetcher's wait when the search is asked to stop.
struct StopRequested { };

// Redirects followed for one address, as RFC 9309 asks at least for robots.txt.
constexpr int kMaxRedirects = 5;
// Sitemap files read at most (an index may name thousands).
constexpr int kMaxSitemaps = 20;

// Addresses whose ending says they are no page: fetching them would only spend requests.
bool looksLikeFile(const QString& path)
{
    // Compared with the end of the path alone, so a query after it does not matter. The sitemaps
    // themselves are fetched without this test, so a ".gz" one is still asked for.
    static const QStringList kEndings
            = {u".jpg"_s,  u".jpeg"_s,  u".png"_s, u".gif"_s, u".webp"_s, u".svg"_s, u".ico"_s,
               u".css"_s,  u".js"_s,    u".pdf"_s, u".zip"_s, u".gz"_s,   u".tgz"_s, u".rar"_s,
               u".7z"_s,   u".exe"_s,   u".dmg"_s, u".mp3"_s, u".mp4"_s,  u".avi"_s, u".mov"_s,
               u".woff"_s, u".woff2"_s, u".ttf"_s, u".doc"_s, u".docx"_s, u".xls"_s, u".xlsx"_s};
    const QString lower = path.toLower();
    return std::ranges::any_of(kEndings,
                               [&](const QString& ending) { return lower.endsWith(ending); });
}

// A missing type counts as HTML, so a server that sends none still has its pages read. Prefixes
// are compared because parameters may follow, as in "text/html; charset=utf-8".
bool isHtml(const QByteArray& contentType)
{
    const QByteArray type = contentType.toLower();
    return type.isEmpty() || type.startsWith("text/html") || type.startsWith("application/xhtml");
}

int portOf(const QUrl& url)
{
    return url.port(url.scheme() == u"https"_s ? 443 : 80);
}

bool isDefaultPort(int port)
{
    return port == 80 || port == 443;
}

// The address as the walk keeps it: without fragment, with "/" for an empty path.
QUrl cleaned(QUrl url)
{
    url.setFragment(QString());
    if (url.path().isEmpty())
        url.setPath(u"/"_s);
    return url;
}

// The page an address stands for, as the walk tells pages apart: a folder's index page
// ("/index.html", "/index.php", "/default.htm", ...) is the folder's own address, which servers
// answer with it.
QString pageKey(const QUrl& url)
{
    static const QRegularExpression index(u"/(index|default)\\.(html?|shtml|php|aspx?|jsp)$"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    // The match begins at the slash before the file name, and the + 1 keeps that slash:
    // "/links/index.html" becomes "/links/". With a query the path stays as it is, since
    // "/index.php?page=2" is usually a different page from the folder's own.
    QUrl page = url;
    if (!page.hasQuery()) {
        QString path = page.path();
        const QRegularExpressionMatch match = index.match(path);
        if (match.hasMatch())
            page.setPath(path.left(match.capturedStart() + 1));
    }
    return page.toString(QUrl::FullyEncoded);
}

QByteArray pathAndQuery(const QUrl& url)
{
    return url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
}

} // namespace

// Words that move an address to the front of the walk when its path contains them. They are
// compared with a lower-cased path, so an entry with a capital letter would not match. They change
// the order of visits, not which pages may be visited.
const QStringList& SiteSearch::linkWords()
{
    static const QStringList kWords
            = {u"link"_s, u"partner"_s, u"resource"_s, u"friend"_s, u"exchange"_s};
    return kWords;
}

// One run of the search: its queue, what it has seen and what it found.
class SiteSearch::Walk
{
public:
    Walk(const Target& target, const Options& options, const Progress& progress,
         const StopAsked& stopAsked);
    Outcome run();

private:
    struct Answer {
        FetchResult result;
        QUrl address; // the last address asked for, redirects followed
    };

    static FetchLimits searchLimits(const Options& options);
    bool onHost(const QUrl& url) const;
    bool allowed(const QUrl& url) const;
    bool budgetLeft() const { return outcome_.requests < options_.maxRequests; }
    std::optional<Answer> fetch(QUrl url);
    void readRobots();
    void readSitemaps();
    void enqueue(const QUrl& url, bool listed);
    bool queueEmpty() const { return promising_.empty() && plain_.empty() && listed_.empty(); }
    QUrl next();
    void visit(const QUrl& url);
    void judge(const QByteArray& page, const QUrl& address);
    QString hostText() const;
    void finish(Stop stop, const QString& reason);

    // These four are references to the caller's objects, which must outlive the walk.
    const Target& target_;
    const Options& options_;
    const Progress& progress_;
    const StopAsked& stopAsked_;
    ConcurrentFetcher fetcher_;
    QUrl origin_;
    QByteArray agent_;
    RobotsTxt robots_;
    // Holds no address twice, and grows while readSitemaps() goes through it, as indexes name
    // further files.
    QList<QUrl> sitemaps_;
    // Keys made by pageKey(). An address is entered when it is queued, not when it is visited, so
    // a page linked from many others is queued once.
    QSet<QString> seen_;
    std::deque<QUrl> promising_; // addresses with a link word, wherever they were found
    std::deque<QUrl> plain_;     // the others found on pages, breadth-first from the home page
    std::deque<QUrl> listed_;    // the others listed in the sitemaps, after the walk
    // Counts HTML pages that were really read; at zero, run() can tell a site closed by robots.txt
    // from one without a match.
    int pagesRead_ = 0;
    bool stopped_ = false;
    Outcome outcome_;
};

SiteSearch::Walk::Walk(const Target& target, const Options& options, const Progress& progress,
                       const StopAsked& stopAsked)
    : target_(target)
    , options_(options)
    , progress_(progress)
    , stopAsked_(stopAsked)
    , fetcher_(1, searchLimits(options))
    , origin_(cleaned(QUrl::fromEncoded(target.address)))
    , agent_(RobotsTxt::productToken(options.limits.client.userAgent))
{
    origin_.setPath(u"/"_s);
    origin_.setQuery(QString());
    origin_.setUserInfo(QString());
}

// One request at a time to the host, the pause between two of them, and every redirect seen
// by the walk, which keeps to the host.
FetchLimits SiteSearch::Walk::searchLimits(const Options& options)
{
    FetchLimits limits = options.limits;
    limits.client.connectionsPerHost = 1;
    // The longer pause wins, so the search can slow the client settings down but not speed them
    // up.
    limits.client.hostPause = qMax(limits.client.hostPause, options.pause);
    // With redirects left to the fetcher, their targets would escape the host test, robots.txt and
    // the request count.
    limits.followRedirects = false;
    return limits;
}

bool SiteSearch::Walk::onHost(const QUrl& url) const
{
    if (!url.isValid() || (url.scheme() != u"http"_s && url.scheme() != u"https"_s)
        || url.host().compare(origin_.host(), Qt::CaseInsensitive) != 0)
        return false;
    // http and https on their standard ports are one site; any other port is another server.
    const int port = portOf(url);
    const int home = portOf(origin_);
    return port == home || (isDefaultPort(port) && isDefaultPort(home));
}

bool SiteSearch::Walk::allowed(const QUrl& url) const
{
    return robots_.allows(agent_, pathAndQuery(url));
}

// The answer for the address, redirects on the host followed one by one; none when no request
// is left.
std::optional<SiteSearch::Walk::Answer> SiteSearch::Walk::fetch(QUrl url)
{
    // Redirects run from 0 to 5, so one address can cost up to six requests, each counted against
    // the limit.
    for (int redirects = 0;; ++redirects) {
        if (!budgetLeft())
            return std::nullopt;
        if (stopAsked_ && stopAsked_())
            throw StopRequested{};
        if (progress_)
            progress_(outcome_.requests, options_.maxRequests, url.toEncoded());
        // Counted before the answer is known, so failed requests use up the limit too.
        ++outcome_.requests;
        const ConcurrentFetcher::Ticket ticket = fetcher_.start(url.toEncoded());
        FetchResult result = fetcher_.wait(ticket, [this] {
            if (stopAsked_ && stopAsked_())
                throw StopRequested{};
        });
        if (result.location.isEmpty() || redirects == kMaxRedirects)
            return Answer{std::move(result), url};
        const QUrl target = cleaned(url.resolved(QUrl::fromEncoded(result.location)));
        const QString key = target.toString(QUrl::FullyEncoded);
        // A target seen before is not asked for again, unless it is the very address just
        // requested: a server may redirect to the same address after setting a cookie. Such a loop
        // still ends at kMaxRedirects.
        if (!onHost(target) || (seen_.contains(pageKey(target)) && target != url)) {
            result.error = u"redirects to %1"_s.arg(key);
            return Answer{std::move(result), url};
        }
        if (!allowed(target)) {
            ++outcome_.refused;
            result.error = u"redirects to %1, which robots.txt forbids"_s.arg(key);
            return Answer{std::move(result), url};
        }
        seen_.insert(pageKey(target));
        url = target;
    }
}

void SiteSearch::Walk::readRobots()
{
    QUrl address = origin_;
    address.setPath(u"/robots.txt"_s);
    const std::optional<Answer> answer = fetch(address);
    if (!answer)
        return;
    const FetchResult& result = answer->result;
    // An answer that still carries a Location is a redirect that was not followed to its end. Its
    // status says nothing about the file itself, so 0 is passed instead.
    robots_ = result.ok ? RobotsTxt::parse(result.body)
                        : RobotsTxt::unavailable(result.location.isEmpty() ? result.httpStatus : 0);
    if (robots_.availability() == RobotsTxt::Availability::Unknown)
        finish(Stop::Robots,
               u"robots.txt of %1 could not be read (%2), so no page was fetched"_s.arg(
                       hostText(), result.error));
    for (const QByteArray& sitemap : robots_.sitemaps()) {
        const QUrl url = cleaned(origin_.resolved(QUrl::fromEncoded(sitemap)));
        if (onHost(url) && !sitemaps_.contains(url))
            sitemaps_.append(url);
    }
}

// Reads the sitemaps robots.txt names, else /sitemap.xml, and the sitemaps their indexes name;
// the pages they list join the queue.
void SiteSearch::Walk::readSitemaps()
{
    if (sitemaps_.isEmpty()) {
        QUrl standard = origin_;
        standard.setPath(u"/sitemap.xml"_s);
        sitemaps_.append(standard);
    }
    // Goes by index because the body appends to the list, which would invalidate iterators; the
    // entry is copied for the same reason. Files that robots.txt forbids count towards the twenty
    // as well.
    for (qsizetype i = 0; i < sitemaps_.size() && i < kMaxSitemaps; ++i) {
        const QUrl url = sitemaps_.at(i);
        // Keeps a page's link to the sitemap from queueing it for a second request.
        seen_.insert(pageKey(url));
        if (!allowed(url)) {
            ++outcome_.refused;
            continue;
        }
        const std::optional<Answer> answer = fetch(url);
        if (!answer)
            return;
        // A sitemap that cannot be read is passed over, since links on the pages may still lead
        // everywhere.
        if (!answer->result.ok)
            continue;
        const Sitemap sitemap = Sitemap::read(answer->result.body);
        for (const QByteArray& address : sitemap.addresses()) {
            const QUrl listed = cleaned(answer->address.resolved(QUrl::fromEncoded(address)));
            if (!onHost(listed))
                continue;
            if (sitemap.kind() == Sitemap::Kind::Index) {
                if (!sitemaps_.contains(listed))
                    sitemaps_.append(listed);
            } else {
                enqueue(listed, true);
            }
        }
    }
}

void SiteSearch::Walk::enqueue(const QUrl& url, bool listed)
{
    if (!onHost(url) || looksLikeFile(url.path()))
        return;
    const QString key = pageKey(url);
    if (seen_.contains(key))
        return;
    // Entered before robots.txt is asked, so a forbidden address linked from ten pages is counted
    // as refused here once, not ten times.
    seen_.insert(key);
    if (!allowed(url)) {
        ++outcome_.refused;
        return;
    }
    const QString path = url.path().toLower();
    if (std::ranges::any_of(linkWords(), [&](const QString& word) { return path.contains(word); }))
        promising_.push_back(url);
    else if (listed)
        listed_.push_back(url);
    else
        plain_.push_back(url);
}

// Takes from the first queue that has an address: link words, then links found on pages, then
// sitemap entries. The caller must check queueEmpty() first, because front() on an empty deque is
// undefined.
QUrl SiteSearch::Walk::next()
{
    std::deque<QUrl>& queue
            = !promising_.empty() ? promising_ : (!plain_.empty() ? plain_ : listed_);
    const QUrl url = queue.front();
    queue.pop_front();
    return url;
}

void SiteSearch::Walk::visit(const QUrl& url)
{
    const std::optional<Answer> answer = fetch(url);
    if (!answer)
        return;
    const FetchResult& result = answer->result;
    if (!result.ok || !isHtml(result.contentType))
        return;
    ++pagesRead_;
    const QByteArray page = PageCharset::toUtf8(result.body, result.contentType);
    // The address after redirects is used here and below, because relative links on the page
    // resolve against it.
    judge(page, answer->address);
    for (const QUrl& link : PageLinks::webLinks(page, answer->address))
        enqueue(cleaned(link), false);
}

// Whether the page carries the agreed text or a link to my site.
void SiteSearch::Walk::judge(const QByteArray& page, const QUrl& address)
{
    Found found{address.toEncoded()};
    // Blank agreed text is ruled out before the evaluation, and an empty site list before the link
    // report, so a criterion that was not given cannot count as a match.
    found.agreedText = !target_.agreedText.trimmed().isEmpty()
            && MatchEvaluation::evaluate(page, target_.agreedText, QString(), true).shortFound;
    found.myLink = !target_.mySites.isEmpty()
            && PageLinks::report(page, address, target_.mySites, {}).count > 0;
    if (!found.agreedText && !found.myLink)
        return;
    // When all matches are wanted the walk goes on, so a run can end with Stop::NothingFound or
    // Stop::LimitReached and still hold pages in found. Callers must look at the list, not just at
    // the stop.
    outcome_.found.append(found);
    if (!options_.all)
        finish(Stop::Found,
               u"found on %1 after %2 request(s)"_s.arg(QString::fromUtf8(found.address))
                       .arg(outcome_.requests));
}

QString SiteSearch::Walk::hostText() const
{
    return origin_.host() + (origin_.port() >= 0 ? u":%1"_s.arg(origin_.port()) : QString());
}

// Only records the end; it does not leave the calling method. Work already under way, such as
// queueing a page's links after a match, completes before run() notices.
void SiteSearch::Walk::finish(Stop stop, const QString& reason)
{
    stopped_ = true;
    outcome_.stop = stop;
    outcome_.reason = reason;
}

SiteSearch::Outcome SiteSearch::Walk::run()
{
    try {
        // Must come first, since allowed() judges later addresses by the rules read here.
        readRobots();
        // The home page leads the walk, even when a sitemap lists it too.
        if (!stopped_)
            enqueue(origin_, false);
        if (!stopped_)
            readSitemaps();
        while (!stopped_ && !queueEmpty() && budgetLeft())
            visit(next());
    } catch (const StopRequested&) {
        finish(Stop::Aborted, u"stopped on request after %1 request(s)"_s.arg(outcome_.requests));
    }
    // A reason already recorded stands; the summary below would overwrite it.
    if (stopped_)
        return outcome_;
    const QString refused = outcome_.refused > 0
            ? u"; robots.txt kept %1 address(es) from being read"_s.arg(outcome_.refused)
            : QString();
    // The loop ends with addresses left only when the requests ran out.
    if (!queueEmpty())
        finish(Stop::LimitReached,
               u"stopped at the limit of %1 requests before every page of %2 was read%3"_s
                       .arg(options_.maxRequests)
                       .arg(hostText(), refused));
    else if (pagesRead_ == 0 && outcome_.refused > 0)
        finish(Stop::Robots,
               u"robots.txt of %1 forbids %2 every page that was found"_s.arg(
                       hostText(), QString::fromUtf8(agent_)));
    else
        finish(Stop::NothingFound,
               (outcome_.found.isEmpty() ? u"nothing found: "_s : QString())
                       + u"read every page of %1 that could be reached "
                         u"(%2 request(s))%3"_s.arg(hostText())
                                 .arg(outcome_.requests)
                                 .arg(refused));
    return outcome_;
}

// Writes the address into the current record's URL field and returns the field's text. It throws,
// leaving the record untouched, when the field no longer holds oldField or the new text does not
// fit. When the text would stay the same, nothing is written and no event is kept.
QString SiteSearch::moveUrl(PartnerTable& table, int twin, const QString& oldField,
                            const QByteArray& address)
{
    const QString name = table.fieldByName(FieldName::Name).text();
    PartnerField url = table.fieldByName(FieldName::URL);
    if (url.text() != oldField)
        throw QvError(u"the URL of '%1' was changed while its site was searched; it stays %2"_s.arg(
                name, url.text()));
    const QString newField = urlFieldFor(address, oldField);
    if (newField == oldField)
        return oldField;
    // A size of zero or less is taken as no limit.
    if (url.size() > 0 && newField.size() > url.size())
        throw QvError(u"%1 is longer than the URL field's %2 characters; the URL of '%3' stays"_s
                              .arg(newField)
                              .arg(url.size())
                              .arg(name));
    table.edit();
    url.setText(newField);
    table.post();
    // Recorded after post(), so a write that throws leaves no event of a move that did not happen.
    PartnerEvents(table.connection())
            .record({{name, twin},
                     QDateTime::currentDateTimeUtc(),
                     PartnerEvents::Kind::Moved,
                     oldField,
                     newField});
    return newField;
}

SiteSearch::SiteSearch(Target target, Options options)
    : target_(std::move(target))
    , options_(std::move(options))
{
}

// Each call makes a new Walk, so nothing seen, queued or counted carries over from an earlier run.
SiteSearch::Outcome SiteSearch::run(const Progress& progress, const StopAsked& stopAsked)
{
    return Walk(target_, options_, progress, stopAsked).run();
}

} // namespace Quorvane
