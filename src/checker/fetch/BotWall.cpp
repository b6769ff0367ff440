#include "checker/fetch/BotWall.h"

#include <QByteArray>
#include <algorithm>

namespace Quorvane {

namespace {

// Script paths, form names and texts that only a wall's challenge or block page carries.
constexpr QByteArrayView kWallMarks[] = {
        // Cloudflare's challenge (its script on ordinary pages is /cdn-cgi/.../scripts/jsd/).
        "_cf_chl_opt", "/orchestrate/chl_page/", "/orchestrate/managed/", "/orchestrate/jsch/",
        "cf-browser-verification", "cf_captcha_kind", "jschl-answer", "jschl_vc",
        // Imperva (Incapsula): the block page and its challenge frame.
        "incapsula incident id", "_incapsula_resource?cwudnsai",
        // Akamai Bot Manager's interstitial and its challenge.
        "/_sec/cp_challenge/", "sec-if-cpt", "bm-verify",
        // DataDome's captcha and interstitial.
        "captcha-delivery.com",
        // PerimeterX (HUMAN): "press and hold".
        "px-captcha", "captcha.px-cdn.net",
        // AWS WAF's challenge and captcha.
        "gokuprops", "awswafcaptcha", "captcha.awswaf.com",
        // DDoS-Guard's browser check.
        "/.well-known/ddos-guard/"};

// Marks that ordinary pages carry too: a captcha widget, or the script a wall adds to every page
// it passes. They tell a wall only on a page without fields to type into that says what a wall
// says, or says almost nothing and links nowhere.
constexpr QByteArrayView kCaptchaMarks[] = {"g-recaptcha",
                                            "google.com/recaptcha/",
                                            "recaptcha/api.js",
                                            "h-captcha",
                                            "hcaptcha.com/1/api",
                                            "cf-turnstile",
                                            "challenges.cloudflare.com/turnstile",
                                            "_incapsula_resource?swjiylwa",
                                            "token.awswaf.com",
                                            "challenge.js"};

// What the walls' pages say to the visitor.
constexpr QByteArrayView kWallPhrases[] = {"just a moment",
                                           "checking your browser",
                                           "checking if the site connection is secure",
                                           "verify you are human",
                                           "verifying you are human",
                                           "verify that you are human",
                                           "are you a robot",
                                           "not a robot",
                                           "are you human",
                                           "unusual traffic",
                                           "security check",
                                           "request unsuccessful",
                                           "access denied",
                                           "enable javascript and cookies",
                                           "press & hold",
                                           "press and hold",
                                           "human verification",
                                           "one more step",
                                           "attention required",
                                           "bot protection",
                                           "please complete the captcha"};

// DataDome's challenge page hands its script this object; with the x-datadome header it is
// the wall's own.
constexpr QByteArrayView kDataDomeObject = "var dd={";

// A wall's page says a few sentences and links to its maker at most.
constexpr qsizetype kFewCharacters = 1000;
constexpr qsizetype kAlmostNothing = 200;
constexpr int kFewLinks = 3;

bool containsAny(const QByteArray& text, const auto& marks)
{
    return std::ranges::any_of(marks, [&](QByteArrayView mark) { return text.contains(mark); });
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool startsWithNoCase(QByteArrayView text, QByteArrayView start)
{
    return text.size() >= start.size()
            && qstrnicmp(text.data(), start.data(), size_t(start.size())) == 0;
}

// Where the end tag of the element begins at or after from ("</script", any case), or -1.
qsizetype endTagAt(QByteArrayView page, QByteArrayView element, qsizetype from)
{
    for (qsizetype at = page.indexOf("</", from); at >= 0; at = page.indexOf("</", at + 2)) {
        if (startsWithNoCase(page.sliced(at + 2), element))
            return at;
    }
    return -1;
}

// What a page holds besides its markup: the characters a reader sees (outside tags, comments,
// scripts and styles, blanks not counted), its links and its fields to type into. The scan
// stops once the page holds more than a wall's page does, which an ordinary page shows within
// its first lines, so that it costs little on the pages that are what they seem.
struct Contents {
    qsizetype characters = 0;
    int links = 0;
    int typingFields = 0;

    explicit Contents(QByteArrayView page) { scan(page); }

    bool isThin() const { return characters <= kFewCharacters && links <= kFewLinks; }

private:
    void scan(QByteArrayView page)
    {
        qsizetype at = 0;
        while (at < page.size() && isThin()) {
            if (page.at(at) != '<') {
                if (!isBlank(page.at(at)))
                    ++characters;
                ++at;
                continue;
            }
            at = afterMarkup(page, at);
        }
    }

    // Where the text goes on after the markup at `at`: a comment, a tag, or a script, style or
    // template element with all it holds.
    qsizetype afterMarkup(QByteArrayView page, qsizetype at)
    {
        if (page.sliced(at).startsWith("<!--"))
            return endOf(page, page.indexOf("-->", at + 4), 3);
        const qsizetype close = page.indexOf('>', at);
        const QByteArrayView tag = page.sliced(at, (close < 0 ? page.size() : close + 1) - at);
        for (const QByteArrayView element :
             {QByteArrayView("script"), QByteArrayView("style"), QByteArrayView("template")}) {
            if (startsElement(tag, element))
                return endOf(page, endTagAt(page, element, at + 1), element.size() + 2);
        }
        noteTag(tag.toByteArray().toLower());
        return close < 0 ? page.size() : close + 1;
    }

    static qsizetype endOf(QByteArrayView page, qsizetype found, qsizetype length)
    {
        return found < 0 ? page.size() : found + length;
    }

    static bool startsElement(QByteArrayView tag, QByteArrayView name)
    {
        if (tag.size() <= name.size() + 1 || !startsWithNoCase(tag.sliced(1), name))
            return false;
        const char after = tag.at(name.size() + 1);
        return isBlank(after) || after == '>' || after == '/';
    }

    // A tag, lower-cased.
    void noteTag(const QByteArray& tag)
    {
        if (startsElement(tag, "a") && tag.contains("href"))
            ++links;
        else if (startsElement(tag, "textarea"))
            ++typingFields;
        else if (startsElement(tag, "input") && isTypingField(tag))
            ++typingFields;
    }

    // An input without a type, or of a type one types into.
    static bool isTypingField(QByteArrayView tag)
    {
        const qsizetype type = tag.indexOf("type=");
        if (type < 0)
            return true;
        QByteArrayView value = tag.sliced(type + 5);
        if (value.startsWith('"') || value.startsWith('\''))
            value = value.sliced(1);
        for (const QByteArrayView other :
             {QByteArrayView("hidden"), QByteArrayView("submit"), QByteArrayView("button"),
              QByteArrayView("checkbox"), QByteArrayView("radio"), QByteArrayView("image"),
              QByteArrayView("reset")}) {
            if (value.startsWith(other))
                return false;
        }
        return true;
    }
};

QByteArrayView headerValue(QByteArrayView line, QByteArrayView name)
{
    if (line.size() <= name.size() || line.at(name.size()) != ':'
        || qstrnicmp(line.data(), name.data(), size_t(name.size())) != 0)
        return {};
    return line.sliced(name.size() + 1).trimmed();
}

} // namespace

void BotWall::Headers::note(QByteArrayView line)
{
    if (const QByteArrayView mitigated = headerValue(line, "cf-mitigated");
        !mitigated.isNull() && mitigated.compare("challenge", Qt::CaseInsensitive) == 0)
        challenge = true;
    if (const QByteArrayView action = headerValue(line, "x-amzn-waf-action"); !action.isNull()
        && (action.compare("challenge", Qt::CaseInsensitive) == 0
            || action.compare("captcha", Qt::CaseInsensitive) == 0))
        challenge = true;
    if (!headerValue(line, "x-datadome").isNull())
        dataDome = true;
}

bool BotWall::isChallengePage(QByteArrayView body, const Headers& headers)
{
    if (body.size() > kLookedAt)
        return false; // far more than any wall's page; what matters is read, not guessed at
    // The walls' pages hold little, which is quickly seen to be untrue of most pages.
    const Contents contents(body);
    if (!contents.isThin())
        return false;
    const QByteArray page = body.toByteArray().toLower();
    if (containsAny(page, kWallMarks) || (headers.dataDome && page.contains(kDataDomeObject)))
        return true;
    if (!containsAny(page, kCaptchaMarks))
        return false;
    return contents.typingFields == 0
            && (containsAny(page, kWallPhrases)
                || (contents.characters <= kAlmostNothing && contents.links == 0));
}

bool BotWall::isChallengePage(QByteArrayView body)
{
    return isChallengePage(body, Headers());
}

} // namespace Quorvane
