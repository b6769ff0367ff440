/*
 * Hands page bodies and single header lines straight to BotWall, with no server or fetcher in
 * between, and checks its verdict on each. The page cases pass as PageCase values from the list at
 * the instantiation into one parameterised test, which fills a fresh BotWall::Headers as the case
 * asks and gives it to isChallengePage together with the body. Several ordinary pages carry the
 * same widget, script or phrase as a page that is a wall, so a single marker found in the body is
 * not enough for a verdict. A second test leaves bodies out and looks only at the challenge flag
 * that note() leaves in the headers.
 */
#include "checker/fetch/BotWall.h"

#include <QByteArray>
#include <gtest/gtest.h>

using namespace Quorvane;

namespace {

// Pages as the walls serve them (their challenge and block pages, shortened to what they are
// known by), and ordinary pages that carry the same scripts or widgets among much else.
struct PageCase {
    // Ends up as the last part of the test's name through the generator at the end of the
    // instantiation, so it has to be unique in the list and made of letters and digits only, or
    // GoogleTest rejects the suite. It points to a string literal, which outlives the copies made
    // of the case.
    const char* name;
    // The whole page as bytes. Cases joined with + have to contain a QByteArray among their parts,
    // since two string literals cannot be added to each other.
    QByteArray body;
    // The verdict expected for the body and the headers together, not for the body alone:
    // DataDomeInterstitialByItsHeader is checked only with its header noted.
    bool wall;
    // Last and with a default, so that a case without the header ends at its verdict: {name, body,
    // true} leaves this false, {name, body, true, true} sets it. It is set on two walls and on the
    // ordinary DataDomeSitePage, so the header must not make a wall of a page by itself.
    bool dataDomeHeader = false;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PageCase. Without it a failing case would be printed as the raw bytes of the struct, pointers
// included, which tells a reader nothing and can differ from run to run.
void PrintTo(const PageCase& c, std::ostream* out)
{
    *out << c.name;
}

// Five links for the page that has a Turnstile widget in its footer. They are what sets it apart
// from TurnstileAlone, where the same widget class stands beside one sentence and the verdict is
// the opposite.
const QByteArray kNavigation
        = "<nav><a href=\"/\">Home</a> <a href=\"/shop\">Shop</a> <a href=\"/blog\">Blog</a> "
          "<a href=\"/about\">About us</a> <a href=\"/links\">Links</a></nav>";

// Holds no state of its own: it gives the tests GetParam() and is the name that joins the TEST_P
// to its list of cases. GoogleTest makes a new object for each case, so nothing carries over from
// one page to the next.
class BotWallPageTest : public testing::TestWithParam<PageCase>
{ };

// Runs once for each PageCase in the list below. A case differs from the next only in its data, so
// a new kind of wall needs a new entry there and no new code here.
TEST_P(BotWallPageTest, TellsAWallsPageFromAnOrdinaryOne)
{
    // Left as constructed, this is an answer of which no header was noted, so a case without the
    // flag is decided by its body.
    BotWall::Headers headers;
    // The line has the form in which HTTP sends it, CR LF included. The header test at the end
    // expects this same line to leave the challenge flag false, so the header wall of DataDome has
    // to be recognised from the header and the body together, not from that flag.
    if (GetParam().dataDomeHeader)
        headers.note("x-datadome: protected\r\n");
    // Comparing with the expected value, instead of asserting true or false, lets one test body
    // serve both the walls and the ordinary pages.
    EXPECT_EQ(BotWall::isChallengePage(GetParam().body, headers), GetParam().wall);
}

// The walls come first, the ordinary pages after them, and many of the latter are counterparts.
// The Incapsula script with the same SWJIYLWA value is a wall over an empty body and none beside a
// sentence with a link. The g-recaptcha box is a wall in a form with only a hidden field and a
// button, and none among name, mail and message fields. The long article quotes two walls' markers
// after 3000 filler bytes and stays an ordinary page. A marker added to BotWall is best given a
// case on each side.
INSTANTIATE_TEST_SUITE_P(
        Pages, BotWallPageTest,
        testing::Values(
                PageCase{
                        "CloudflareJustAMoment",
                        "<!DOCTYPE html><html lang=\"en-US\"><head><title>Just a moment...</title>"
                        "<meta name=\"robots\" content=\"noindex,nofollow\"></head><body>"
                        "<div class=\"main-wrapper\"><h1>www.example.localhost</h1><h2>Verifying "
                        "you are human. This may take a few seconds.</h2><noscript>Enable "
                        "JavaScript and cookies to continue</noscript></div><script>(function(){"
                        "window._cf_chl_opt={cvId: '3',cZone: 'www.example.localhost',cType: "
                        "'managed'};var a = document.createElement('script');a.src = "
                        "'/cdn-cgi/challenge-platform/h/b/orchestrate/chl_page/v1?ray=8';"
                        "document.getElementsByTagName('head')[0].appendChild(a);}());</script>"
                        "<div class=\"footer\">Ray ID: <code>8a1b2c3d4e5f</code> Performance &amp; "
                        "security by <a href=\"https://www.cloudflare.com\">Cloudflare</a></div>"
                        "</body></html>",
                        true},
                PageCase{"CloudflareOldBrowserCheck",
                         "<html><head><title>Just a moment...</title></head><body><form "
                         "id=\"challenge-form\" action=\"/cdn-cgi/l/chk_jschl\" method=\"get\">"
                         "<input type=\"hidden\" name=\"jschl_vc\" value=\"1\"/><input "
                         "type=\"hidden\" name=\"jschl-answer\" id=\"jschl-answer\"/></form>"
                         "<div class=\"cf-browser-verification\">Checking your browser before "
                         "accessing www.example.localhost.</div></body></html>",
                         true},
                PageCase{"IncapsulaRequestUnsuccessful",
                         "<html style=\"height:100%\"><head><META NAME=\"ROBOTS\" "
                         "CONTENT=\"NOINDEX, NOFOLLOW\"></head><body style=\"margin:0px;height:"
                         "100%\"><iframe id=\"main-iframe\" src=\"/_Incapsula_Resource?CWUDNSAI="
                         "24&xinfo=5-1234&incident_id=0-123&edet=12\" frameborder=0 width=\"100%\" "
                         "height=\"100%\">Request unsuccessful. Incapsula incident ID: "
                         "0-123456789</iframe></body></html>",
                         true},
                PageCase{"IncapsulaJavaScriptCheck",
                         "<html><head><META NAME=\"robots\" CONTENT=\"noindex,nofollow\">"
                         "<script src=\"/_Incapsula_Resource?SWJIYLWA=719d34d31c8e3a6e6fffd425f7e0"
                         "32f3\"></script><body></body></html>",
                         true},
                PageCase{"AkamaiInterstitial",
                         "<html><head><title>Access</title></head><body><div id=\"sec-if-container"
                         "\"><iframe id=\"sec-cpt-if\" class=\"sec-if-cpt\" data-duration=5 src="
                         "\"/_sec/cp_challenge/ak-challenge-4-3.htm\"></iframe></div></body>"
                         "</html>",
                         true},
                PageCase{"AkamaiVerifyForm",
                         "<html><body><form id=\"challenge-form\" method=\"POST\"><input "
                         "type=\"hidden\" name=\"bm-verify\" value=\"AAQAAAAJ\"></form><script>"
                         "var i = 12; document.forms[0].submit();</script></body></html>",
                         true},
                PageCase{"DataDomeCaptcha",
                         "<html><head><title>example.localhost</title></head><body><p>Please "
                         "enable JS and disable any ad blocker</p><script data-cfasync=\"false\">"
                         "var dd={'rt':'c','cid':'AHrlqAAAAAMA','hsh':'2211F522','t':'fe','host':"
                         "'geo.captcha-delivery.com'}</script><script src=\"https://ct.captcha-"
                         "delivery.com/c.js\"></script></body></html>",
                         true, true},
                PageCase{"DataDomeInterstitialByItsHeader",
                         "<html><head><title>example.localhost</title></head><body><script>var "
                         "dd={'rt':'i','cid':'AHrlqAAAAAMA','hsh':'2211F522','b':1}</script>"
                         "</body></html>",
                         true, true},
                PageCase{"PerimeterXPressAndHold",
                         "<html lang=\"en\"><head><title>Access to this page has been denied"
                         "</title></head><body><div class=\"px-captcha-container\"><div "
                         "class=\"px-captcha-message\">Press &amp; Hold to confirm you are a human "
                         "(and not a bot).</div><div id=\"px-captcha\"></div></div><script>window."
                         "_pxAppId = 'PXabcdef12';</script><script src=\"https://captcha.px-cdn."
                         "net/PXabcdef12/captcha.js\"></script></body></html>",
                         true},
                PageCase{"AwsWafChallenge",
                         "<!DOCTYPE html><html lang=\"en\"><head><title></title><script "
                         "src=\"https://0a1b2c3d.eu-central-1.token.awswaf.com/0a1b2c3d/e4f5/"
                         "challenge.js\"></script></head><body><div id=\"challenge-container\">"
                         "</div><script>window.awsWafCookieDomainList = [];window.gokuProps = {"
                         "\"key\":\"AQIDAHjc\",\"iv\":\"D549\",\"context\":\"rGXm\"};</script>"
                         "<script>AwsWafIntegration.checkForceRefresh().then((forceRefresh) => {"
                         "});</script><noscript><h1>JavaScript is disabled</h1>In order to "
                         "continue, you need to verify that you're not a robot by solving a "
                         "CAPTCHA puzzle.</noscript></body></html>",
                         true},
                PageCase{"AwsWafCaptcha",
                         "<!DOCTYPE html><html lang=\"en\"><head><title></title><script "
                         "src=\"https://0a1b2c3d.eu-central-1.captcha.awswaf.com/0a1b2c3d/e4f5/"
                         "jsapi.js\"></script></head><body><div id=\"captcha-container\"></div>"
                         "<script>AwsWafCaptcha.renderCaptcha(document.getElementById(\"captcha-"
                         "container\"), {});</script></body></html>",
                         true},
                PageCase{"DdosGuardCheck",
                         "<html><head><title>DDoS-Guard</title></head><body><p>Checking your "
                         "browser before accessing the site.</p><script src=\"/.well-known/ddos-"
                         "guard/check?context=free_splash\"></script></body></html>",
                         true},
                PageCase{"HCaptchaAlone",
                         "<html><head><title>Security check</title><script src=\"https://js."
                         "hcaptcha.com/1/api.js\" async defer></script></head><body><h1>One more "
                         "step</h1><p>Please complete the security check to access the site."
                         "</p><form method=\"post\"><div class=\"h-captcha\" data-sitekey=\"10000"
                         "000-ffff-ffff-ffff-000000000001\"></div><input type=\"submit\" value="
                         "\"Continue\"></form></body></html>",
                         true},
                PageCase{"ReCaptchaAlone",
                         "<html><head><title>Are you a robot?</title><script src=\"https://www."
                         "google.com/recaptcha/api.js\"></script></head><body><p>Our systems have "
                         "detected unusual traffic from your computer network.</p><form><div "
                         "class=\"g-recaptcha\" data-sitekey=\"6Le-x\"></div><input type=\"hidden"
                         "\" name=\"q\" value=\"x\"><input type=\"submit\"></form></body></html>",
                         true},
                PageCase{"TurnstileAlone",
                         "<html><head><title>Just a moment</title><script src=\"https://"
                         "challenges.cloudflare.com/turnstile/v0/api.js\"></script></head><body>"
                         "<p>Verify you are human by completing the action below.</p><div "
                         "class=\"cf-turnstile\" data-sitekey=\"1x00000000000000000000AA\"></div>"
                         "</body></html>",
                         true},
                PageCase{"ContactFormWithReCaptcha",
                         "<html><head><title>Contact</title><script src=\"https://www.google.com/"
                         "recaptcha/api.js\"></script></head><body><h1>Write to us</h1><form "
                         "method=\"post\"><input name=\"name\"> <input type=\"email\" name="
                         "\"mail\"><textarea name=\"message\"></textarea><p>Please confirm that "
                         "you are not a robot.</p><div class=\"g-recaptcha\" data-sitekey=\"6Le-x"
                         "\"></div><input type=\"submit\" value=\"Send\"></form></body></html>",
                         false},
                PageCase{"LinksPageWithTurnstileInItsFooter",
                         "<html><head><title>Our partners</title></head><body>" + kNavigation
                                 + "<h1>Partners</h1><p>Just a moment of your time: these are our "
                                   "friends.</p><div class=\"cf-turnstile\"></div></body></html>",
                         false},
                PageCase{"PageWithCloudflaresScriptForEveryPage",
                         "<html><head><title>Links</title></head><body><p>Friends of ours: "
                         "<a href=\"http://partner.localhost/\">Partner</a></p><script>(function()"
                         "{var a=document.createElement('script');a.src='/cdn-cgi/challenge-"
                         "platform/scripts/jsd/main.js';document.head.appendChild(a);})();"
                         "</script></body></html>",
                         false},
                PageCase{"PageWithIncapsulasScriptForEveryPage",
                         "<html><head><title>Links</title><script src=\"/_Incapsula_Resource?"
                         "SWJIYLWA=719d34d31c8e3a6e6fffd425f7e032f3\"></script></head><body><p>"
                         "Friends of ours: <a href=\"http://partner.localhost/\">Partner</a>"
                         "</p></body></html>",
                         false},
                PageCase{"LongArticleThatQuotesAWall",
                         "<html><body><h1>How bot walls work</h1><p>" + QByteArray(3000, 'w')
                                 + " window._cf_chl_opt and captcha-delivery.com are what "
                                   "they carry.</p></body></html>",
                         false},
                PageCase{"DataDomeSitePage",
                         "<html><head><script src=\"https://js.datadome.co/tags.js\"></script>"
                         "</head><body><p>Friends: <a href=\"http://partner.localhost/\">Partner"
                         "</a></p></body></html>",
                         false, true}),
        [](const testing::TestParamInfo<PageCase>& instance) {
            // Without this generator GoogleTest would number the cases, and an entry put in the
            // middle would rename those after it. With it the first case is
            // Pages/BotWallPageTest.TellsAWallsPageFromAnOrdinaryOne/CloudflareJustAMoment, which
            // can be picked with a filter.
            return std::string(instance.param.name);
        });

// Covers note() by itself: what one header line does to the flag, whatever page comes with it.
TEST(BotWallHeaders, MarkAChallengeOfCloudflareOrAwsWafButNotAnAllowedAnswer)
{
    // The lines vary one thing at a time. Upper and lower case must not matter, in the name or in
    // the value. The value counts, as "allow" under the WAF's own header gives false, and so does
    // the name, as "challenge" under x-amzn-requestid gives false too.
    const struct {
        // The raw line as note() takes it. The line end is optional: "CF-Mitigated: Challenge" has
        // none and must still be recognised.
        const char* line;
        bool challenge;
    } lines[] = {
            {"cf-mitigated: challenge\r\n", true},      {"CF-Mitigated: Challenge", true},
            {"x-amzn-waf-action: challenge\r\n", true}, {"X-Amzn-Waf-Action: captcha\r\n", true},
            {"x-amzn-waf-action: allow\r\n", false},    {"x-amzn-requestid: challenge\r\n", false},
            {"x-datadome: protected\r\n", false}};
    for (const auto& line : lines) {
        // A new object for each line, so that the flag speaks of this line alone. With a shared
        // one, the result for "allow" could depend on the challenge lines noted before it.
        BotWall::Headers headers;
        headers.note(line.line);
        // The lines share one test, so the message adds the line itself to tell which one failed.
        // EXPECT, unlike ASSERT, lets the loop go on to the remaining lines.
        EXPECT_EQ(headers.challenge, line.challenge) << line.line;
    }
}

} // namespace
