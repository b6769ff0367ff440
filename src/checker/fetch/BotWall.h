#pragma once

#include <QByteArrayView>

namespace Quorvane {

// Tells the challenge pages of the common walls against robots (Cloudflare, Imperva/Incapsula,
// Akamai, DataDome, PerimeterX, AWS WAF, DDoS-Guard, and a captcha of hCaptcha, reCAPTCHA or
// Turnstile standing in for a page) from the pages they guard, whatever status they come with.
// A wall's page holds its script, form or captcha and little else: a few words, a link or two,
// no field to type into. A page that holds more (a site's navigation, a contact form that
// merely embeds a captcha, the scripts some walls add to every page they pass) is a page, so
// that a wall never hides a link that is there. Only the first kLookedAt bytes are read.
class BotWall
{
public:
    static constexpr qsizetype kLookedAt = 512 * 1024;

    // Headers that mark an answer, seen one line at a time.
    struct Headers {
        bool challenge = false; // cf-mitigated: challenge, x-amzn-waf-action: challenge|captcha
        bool dataDome = false;  // x-datadome: the answer came through DataDome
        // Takes in one header line ("Name: value", with or without its line end).
        void note(QByteArrayView line);
    };

    // Whether the body is a wall's challenge or block page rather than the page asked for.
    static bool isChallengePage(QByteArrayView body, const Headers& headers);
    static bool isChallengePage(QByteArrayView body);
};

} // namespace Quorvane
