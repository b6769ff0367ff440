#pragma once

#include "fixtures/LoopbackHttpServer.h"

#include <QByteArray>
#include <QList>

// The partner sites the search is tried on, served by loopback servers.
namespace FindSites {

// "http://www.localhost:PORT": the address the partner's URL field leads to.
QByteArray base(const LoopbackHttpServer& server);
// The targets (path and query) of the requests the server read, in order.
QList<QByteArray> paths(const LoopbackHttpServer& server);

// A site whose links page moved from /links.html (now a 301 to the home page) to
// /partners/2.html, which only a gzip'd sitemap behind a sitemap index lists. robots.txt forbids
// /private/, which the home page links to. /about.html carries the agreed text "Acme Widgets"
// too, but nothing links to it except the sitemap.
void serveMovedLinkSite(LoopbackHttpServer& server);

// A site without robots.txt or sitemap whose page with my link (to my.localhost) is found only by
// walking: home -> /resources.html -> /resources/web-friends.html. The home page links to
// /news.html and /about.html too, to a page that redirects to elsewhere, and to the other
// server's pages.
void serveWalkOnlySite(LoopbackHttpServer& server, const LoopbackHttpServer& elsewhere);

} // namespace FindSites
