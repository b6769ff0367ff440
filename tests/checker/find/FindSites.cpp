/*
 * Fills loopback servers with small partner sites and reads back which addresses a search asked
 * them for. Each site is a set of fixed answers by path, and its pages differ in how they can be
 * reached: through a sitemap, through links, or not at all under robots.txt. The server needs its
 * port before a site is set up, because some of the answers contain absolute addresses built from
 * it.
 */
#include "FindSites.h"

#include "fixtures/GzipData.h"

namespace FindSites {

// There is no slash at the end, so callers append a path that begins with one.
QByteArray base(const LoopbackHttpServer& server)
{
    return "http://www." + server.partnerField("");
}

QList<QByteArray> paths(const LoopbackHttpServer& server)
{
    QList<QByteArray> targets;
    for (const QByteArray& request : server.requests()) {
        // The first line of a request, such as "GET /about.html HTTP/1.1", splits into three
        // words, and the second is the target.
        const QList<QByteArray> words = request.left(request.indexOf('\r')).split(' ');
        // A request line without a second word adds an empty entry, so the list keeps one entry
        // for each request and can be counted against them.
        targets.append(words.size() > 1 ? words.at(1) : QByteArray());
    }
    return targets;
}

void serveMovedLinkSite(LoopbackHttpServer& server)
{
    const QByteArray site = base(server);
    server.serve("/robots.txt",
                 LoopbackHttpServer::page("User-agent: *\n"
                                          "Disallow: /private/\n"
                                          "Sitemap: "
                                          + site + "/sitemap_index.xml\n"));
    server.serve("/sitemap_index.xml",
                 LoopbackHttpServer::page("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                          "<sitemapindex "
                                          "xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">"
                                          "<sitemap><loc>"
                                          + site
                                          + "/sitemaps/pages.xml.gz</loc></sitemap>"
                                            "</sitemapindex>\n"));
    // The sitemap puts /about.html before /partners/2.html, so a search that merely follows its
    // order meets the page with the text alone first.
    LoopbackHttpServer::Reply packed = LoopbackHttpServer::page(
            gzipped("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">"
                    "<url><loc>"
                    + site + "/</loc></url><url><loc>" + site + "/about.html</loc></url><url><loc>"
                    + site + "/partners/2.html</loc></url></urlset>\n"));
    // The body is declared as a gzip file, not as a page with a content encoding, so the reader of
    // the sitemap has to unpack it itself.
    packed.headers = {"Content-Type: application/gzip"};
    server.serve("/sitemaps/pages.xml.gz", packed);
    // Only the status line of the ready-made redirect is replaced; its target stays the home page.
    LoopbackHttpServer::Reply moved = LoopbackHttpServer::redirect("/");
    moved.status = "301 Moved Permanently";
    server.serve("/links.html", moved);
    // The heading "Acme" is not the agreed text "Acme Widgets", so this page does not count as a
    // find.
    server.serve("/",
                 LoopbackHttpServer::page("<html><body><h1>Acme</h1>"
                                          "<a href=\"/contact.html\">Contact</a>"
                                          "<a href=\"/private/links.html\">Links</a>"
                                          "</body></html>"));
    server.serve("/contact.html",
                 LoopbackHttpServer::page("<html><body>Write to us</body></html>"));
    server.serve("/about.html",
                 LoopbackHttpServer::page("<html><body>We are Acme Widgets.</body></html>"));
    // The one page with both the link and the agreed text; the text stands inside the link.
    server.serve("/partners/2.html",
                 LoopbackHttpServer::page("<html><body><p>Our friends</p>"
                                          "<a href=\"http://www.my.localhost/\">Acme Widgets "
                                          "recommends My Example</a></body></html>"));
}

void serveWalkOnlySite(LoopbackHttpServer& server, const LoopbackHttpServer& elsewhere)
{
    // The links come in several forms: from the root, relative, to another server, with a fragment
    // and to an image. Without its fragment, /resources.html#top is the page served below as
    // /resources.html.
    server.serve("/",
                 LoopbackHttpServer::page("<html><body><a href=\"/news.html\">News</a>"
                                          "<a href=\"about.html\">About</a>"
                                          "<a href=\"/partner-program.html\">Partner program</a>"
                                          "<a href=\""
                                          + elsewhere.url("/links.html")
                                          + "\">Links</a>"
                                            "<a href=\"/resources.html#top\">Resources</a>"
                                            "<a href=\"/logo-links.png\">Logo</a>"
                                            "</body></html>"));
    server.serve("/partner-program.html",
                 LoopbackHttpServer::redirect(elsewhere.url("/partners.html")));
    // /about.html is linked from the home page too, so a walk meets it twice. The relative link
    // resolves against the root to /resources/web-friends.html.
    server.serve("/resources.html",
                 LoopbackHttpServer::page("<html><body><a href=\"/about.html\">About</a>"
                                          "<a href=\"resources/web-friends.html\">Web friends</a>"
                                          "</body></html>"));
    // This link differs from a plain one to my.localhost in having https and a path, /tools.
    server.serve("/resources/web-friends.html",
                 LoopbackHttpServer::page("<html><body><ul><li><a href=\"https://my.localhost/"
                                          "tools\">Tools</a></li></ul></body></html>"));
    server.serve("/news.html", LoopbackHttpServer::page("<html><body>News</body></html>"));
    server.serve("/about.html", LoopbackHttpServer::page("<html><body>About</body></html>"));
}

} // namespace FindSites
