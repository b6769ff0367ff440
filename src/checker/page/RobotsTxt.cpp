#include "checker/page/RobotsTxt.h"

#include <algorithm>

namespace Quorvane {

namespace {

bool isTokenCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
            || c == '_';
}

// A line's key and value: "Disallow: /x # note" gives "disallow" and "/x". A line without a
// colon has no key.
struct Line {
    QByteArray key;
    QByteArray value;
};

Line lineOf(QByteArrayView line)
{
    if (const qsizetype hash = line.indexOf('#'); hash >= 0)
        line = line.first(hash);
    const qsizetype colon = line.indexOf(':');
    if (colon < 0)
        return {};
    return {line.first(colon).trimmed().toByteArray().toLower(),
            line.sliced(colon + 1).trimmed().toByteArray()};
}

char hexDigit(int value)
{
    return "0123456789ABCDEF"[value & 0xF];
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// RFC 3986's unreserved characters, which mean the same escaped or not.
bool isUnreserved(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
            || c == '.' || c == '_' || c == '~';
}

} // namespace

RobotsTxt RobotsTxt::parse(const QByteArray& text)
{
    RobotsTxt robots;
    robots.availability_ = Availability::Read;
    QByteArrayView body = QByteArrayView(text).first(qMin(text.size(), kMaxBytes));
    // A UTF-8 byte-order mark, as editors on Windows save it, would hide the first line's key.
    if (body.startsWith("\xEF\xBB\xBF"))
        body = body.sliced(3);
    bool agentsOpen = false; // the last line with a key was a user-agent line
    qsizetype start = 0;
    while (start < body.size()) {
        qsizetype end = start;
        while (end < body.size() && body.at(end) != '\n' && body.at(end) != '\r')
            ++end;
        const Line line = lineOf(body.sliced(start, end - start));
        start = end + 1;
        if (line.key == "user-agent") {
            if (!agentsOpen)
                robots.groups_.append(Group{});
            agentsOpen = true;
            robots.groups_.last().agents.append(
                    productToken(QString::fromUtf8(line.value)).toLower());
            if (line.value.trimmed() == "*")
                robots.groups_.last().agents.last() = "*";
        } else if (line.key == "allow" || line.key == "disallow") {
            agentsOpen = false;
            // Rules before the first user-agent line belong to no group; an empty pattern
            // matches nothing.
            if (!robots.groups_.isEmpty() && !line.value.isEmpty())
                robots.groups_.last().rules.append(
                        {line.key == "allow", normalised(line.value, true)});
        } else if (line.key == "sitemap") {
            if (!line.value.isEmpty())
                robots.sitemaps_.append(line.value);
        } else if (!line.key.isEmpty()) {
            agentsOpen = false; // another record (crawl-delay, say) ends the user-agent lines
        }
    }
    return robots;
}

RobotsTxt RobotsTxt::unavailable(long httpStatus)
{
    RobotsTxt robots;
    robots.availability_ = httpStatus >= 400 && httpStatus <= 499 ? Availability::AllAllowed
                                                                  : Availability::Unknown;
    return robots;
}

QByteArray RobotsTxt::productToken(const QString& userAgent)
{
    const QByteArray bytes = userAgent.trimmed().toUtf8();
    qsizetype end = 0;
    while (end < bytes.size() && isTokenCharacter(bytes.at(end)))
        ++end;
    return bytes.first(end);
}

// The rules of every group that names the product token (case-insensitively), else those of
// every "*" group: groups of one crawler are read as one.
QList<RobotsTxt::Rule> RobotsTxt::rulesFor(const QByteArray& productToken) const
{
    const QByteArray agent = productToken.toLower();
    QList<Rule> named;
    QList<Rule> anyone;
    bool hasNamed = false;
    for (const Group& group : groups_) {
        if (!agent.isEmpty() && group.agents.contains(agent)) {
            hasNamed = true;
            named += group.rules;
        } else if (group.agents.contains("*")) {
            anyone += group.rules;
        }
    }
    return hasNamed ? named : anyone;
}

bool RobotsTxt::allows(const QByteArray& productToken, const QByteArray& pathAndQuery) const
{
    if (availability_ != Availability::Read)
        return availability_ == Availability::AllAllowed;
    const std::optional<Rule> rule = decidingRule(productToken, pathAndQuery);
    return !rule || rule->allow;
}

QByteArray RobotsTxt::blockingRule(const QByteArray& productToken,
                                   const QByteArray& pathAndQuery) const
{
    if (availability_ != Availability::Read)
        return {};
    const std::optional<Rule> rule = decidingRule(productToken, pathAndQuery);
    return rule && !rule->allow ? "Disallow: " + rule->pattern : QByteArray();
}

std::optional<RobotsTxt::Rule> RobotsTxt::decidingRule(const QByteArray& productToken,
                                                       const QByteArray& pathAndQuery) const
{
    const QByteArray path
            = normalised(pathAndQuery.isEmpty() ? QByteArray("/") : pathAndQuery, false);
    if (path == "/robots.txt")
        return std::nullopt;
    // The longest matching pattern decides; of two as long, allow wins.
    std::optional<Rule> deciding;
    for (const Rule& rule : rulesFor(productToken)) {
        if (!matches(rule.pattern, path))
            continue;
        if (!deciding || rule.pattern.size() > deciding->pattern.size()
            || (rule.pattern.size() == deciding->pattern.size() && rule.allow))
            deciding = rule;
    }
    return deciding;
}

// Patterns and paths are compared in one percent-encoded form: octets outside US-ASCII (and
// blanks and controls) are encoded, an escape of an unreserved character is decoded
// ("%62" is "b"), any other escape gets upper-case digits ("%2f" is "%2F"). In a path, '*'
// and '$' are encoded too, so that a pattern's "%2A" and "%24" match them while its own '*'
// and final '$' keep their meaning.
QByteArray RobotsTxt::normalised(QByteArrayView text, bool pattern)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text.at(i));
        if (c == '%' && i + 2 < text.size() && isHex(text.at(i + 1)) && isHex(text.at(i + 2))) {
            const int value = hexValue(text.at(i + 1)) * 16 + hexValue(text.at(i + 2));
            if (isUnreserved(char(value))) {
                out += char(value);
            } else {
                out += '%';
                out += hexDigit(value >> 4);
                out += hexDigit(value);
            }
            i += 2;
        } else if (c <= 0x20 || c >= 0x7F || (!pattern && (c == '*' || c == '$'))
                   || (pattern && c == '$' && i + 1 < text.size())) {
            out += '%';
            out += hexDigit(c >> 4);
            out += hexDigit(c);
        } else {
            out += char(c);
        }
    }
    return out;
}

// Whether the pattern matches the path from its start: '*' stands for any run of octets and a
// final '$' for the path's end; without '$' the pattern need only match a prefix.
bool RobotsTxt::matches(QByteArrayView pattern, QByteArrayView path)
{
    const bool anchored = pattern.endsWith('$');
    if (anchored)
        pattern.chop(1);
    // Greedy matching with one backtrack point, the last '*' seen: linear in practice and never
    // worse than pattern times path.
    qsizetype p = 0;
    qsizetype s = 0;
    qsizetype star = -1;
    qsizetype starText = 0;
    while (true) {
        if (p == pattern.size()) {
            if (!anchored || s == path.size())
                return true;
        } else if (pattern.at(p) == '*') {
            star = p++;
            starText = s;
            continue;
        } else if (s < path.size() && pattern.at(p) == path.at(s)) {
            ++p;
            ++s;
            continue;
        }
        if (star < 0 || starText >= path.size())
            return false;
        p = star + 1;
        s = ++starText;
    }
}

} // namespace Quorvane
