#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace Quorvane {

// A site's robots.txt as RFC 9309 reads it: the groups of rules, the group that applies to a
// crawler, and whether a path may be fetched. A file that could not be had is told apart by
// how it failed: a 4xx answer means every path may be fetched, a 5xx answer or no answer means
// nothing is known, and a careful crawler then fetches nothing.
class RobotsTxt
{
public:
    // Parsing stops here; the RFC asks crawlers to read at least this much.
    static constexpr qsizetype kMaxBytes = 500 * 1024;

    enum class Availability {
        Read,       // the file was read; its rules hold
        AllAllowed, // there is no file (a 4xx answer): every path may be fetched
        Unknown     // a 5xx answer or none: nothing may be fetched
    };

    RobotsTxt() = default; // no file: every path allowed
    // The rules of a file's text, as sent.
    static RobotsTxt parse(const QByteArray& text);
    // What a failed fetch of the file means: status 0 when no answer came.
    static RobotsTxt unavailable(long httpStatus);

    Availability availability() const { return availability_; }
    // The name a crawler is matched by: the product token of its user agent (the letters,
    // digits, '-' and '_' it begins with, "Quorvane" of "Quorvane/1.0").
    static QByteArray productToken(const QString& userAgent);
    // Whether the crawler of that product token may fetch the path (with its query), which is
    // given as it appears in the address. /robots.txt itself is always allowed.
    bool allows(const QByteArray& productToken, const QByteArray& pathAndQuery) const;
    // The rule that keeps that crawler from the path, as "Disallow: /links/" (its pattern as
    // compared); empty when the path is allowed or the file could not be had.
    QByteArray blockingRule(const QByteArray& productToken, const QByteArray& pathAndQuery) const;
    // The Sitemap lines, in order: they belong to no group.
    QList<QByteArray> sitemaps() const { return sitemaps_; }

private:
    struct Rule {
        bool allow = false;
        QByteArray pattern; // normalised as a pattern (see normalised())
    };
    struct Group {
        QList<QByteArray> agents; // lower case
        QList<Rule> rules;
    };

    QList<Rule> rulesFor(const QByteArray& productToken) const;
    // The rule that decides for the path, or none when no rule matches it.
    std::optional<Rule> decidingRule(const QByteArray& productToken,
                                     const QByteArray& pathAndQuery) const;
    static QByteArray normalised(QByteArrayView text, bool pattern);
    static bool matches(QByteArrayView pattern, QByteArrayView path);

    Availability availability_ = Availability::AllAllowed;
    QList<Group> groups_;
    QList<QByteArray> sitemaps_;
};

} // namespace Quorvane
