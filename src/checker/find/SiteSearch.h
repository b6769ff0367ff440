#pragma once

#include "checker/fetch/FetchResult.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>

namespace Quorvane {

class PartnerTable;

// Looks for a partner's page that carries my link when it is no longer where it was: reads
// the host's robots.txt and its sitemaps, then walks the host breadth-first from the home page,
// addresses whose words suggest a links page first. Polite by construction: one request at a
// time, a pause between two requests, only the partner's host, only what robots.txt allows
// the program's user agent, at most a set number of requests. Runs on the calling thread.
class SiteSearch
{
public:
    // Words of an address that suggest a page of links.
    static const QStringList& linkWords();

    struct Target {
        QByteArray address;  // where the partner's page was (its URL field as fetched)
        QString agreedText;  // ShortCheck: the text the partner agreed to show
        QStringList mySites; // hosts of my site, as PageLinks::site() gives them
    };
    struct Options {
        int maxRequests = 300; // every request counts: robots.txt, sitemaps and pages
        std::chrono::milliseconds pause{1000};
        bool all = false;   // go on after the first page found, to list every one
        FetchLimits limits; // its client settings are used; the rest is set by the search
    };
    struct Found {
        QByteArray address;
        bool agreedText = false; // the page carries the agreed text
        bool myLink = false;     // ... or a link to my site
    };
    enum class Stop {
        Found,        // a page was found (without Options::all)
        NothingFound, // every page that could be reached was read (with Options::all, found
                      // may still hold pages)
        LimitReached, // the number of requests ran out
        Robots,       // robots.txt forbids the walk, or could not be read
        Aborted       // stopped from outside
    };
    struct Outcome {
        QList<Found> found;
        Stop stop = Stop::NothingFound;
        QString reason;   // one sentence saying why the walk ended
        int requests = 0; // made, all told
        int refused = 0;  // addresses left alone for robots.txt
    };
    // Called before each request: requests made so far, the most there may be, the address.
    using Progress = std::function<void(int done, int most, const QByteArray& address)>;
    // Asked about ten times a second; true stops the search.
    using StopAsked = std::function<bool()>;

    // Puts the address found into the URL field of the partner at the table's current record
    // (twin: its place among partners of its name), written as the old field was, and keeps the
    // move in the table's file. Returns the new field (the old one when they are the same).
    // Throws QvError when the field changed since it was oldField or cannot hold the address.
    static QString moveUrl(PartnerTable& table, int twin, const QString& oldField,
                           const QByteArray& address);

    SiteSearch(Target target, Options options);
    Outcome run(const Progress& progress = {}, const StopAsked& stopAsked = {});

private:
    class Walk;

    Target target_;
    Options options_;
};

} // namespace Quorvane
