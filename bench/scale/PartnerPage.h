#pragma once

// The made-up partners of the scale benchmarks, in one place: partner number i lives on host
// p<i>.localhost, its page is /p<i>.html, and that page carries its minimum text. The table
// builder, the static pages for nginx and the delay server all take them from here.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>

namespace PartnerPage {

// Host label and page name of partner i.
inline std::string label(long i)
{
    std::string text(1, 'p');
    text += std::to_string(i);
    return text;
}

// A label as label() makes it: "p" and decimal digits.
inline bool isLabel(const std::string& text)
{
    if (text.size() < 2 || text.size() > 12 || text[0] != 'p')
        return false;
    for (std::size_t k = 1; k < text.size(); ++k) {
        if (text[k] < '0' || text[k] > '9')
            return false;
    }
    return true;
}

// Distinct names whose name order is unrelated to the partner numbers, as in a real list.
inline std::string name(long i)
{
    const auto scrambled = std::uint32_t(std::uint64_t(i) * 2654435761u);
    char text[64];
    std::snprintf(text, sizeof text, "%08x partner %ld", unsigned(scrambled), i);
    return text;
}

inline std::string url(long i, unsigned port)
{
    return "http://" + label(i) + ".localhost:" + std::to_string(port) + "/" + label(i) + ".html";
}

inline std::string shortCheck(const std::string& label)
{
    return "links from " + label + " to me.localhost";
}

// The link every partner is asked to carry; put in LongCheck, it makes the run report links.
inline const std::string kLink = "<a href=\"http://me.localhost/\">Me Example</a>";

// Someone else's page turned into partner label's: the link and the minimum text put in once,
// just before the last </body> (at the end when there is none), the rest left as it was.
inline std::string withPartnerLink(const std::string& page, const std::string& label)
{
    const std::string insert = "<p>" + kLink + " " + shortCheck(label) + "</p>\n";
    std::string lower(page);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    const std::size_t at = lower.rfind("</body>");
    std::string result(page);
    result.insert(at == std::string::npos ? result.size() : at, insert);
    return result;
}

// About 2 KB of ordinary page around the partner's link.
inline std::string html(const std::string& label)
{
    std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + label
            + ".localhost: partner sites</title></head>\n<body>\n<div id=\"nav\"><a "
              "href=\"/\">Home</a> | "
              "<a href=\"/about.html\">About</a> | <a href=\"/links.html\">Links</a></div>\n";
    for (int paragraph = 0; paragraph < 6; ++paragraph) {
        page += "<p>Resources and friendly sites we recommend to our visitors. Section "
                + std::to_string(paragraph)
                + " lists pages about gardening, travel, small business tools and local news, "
                  "checked by hand every month.</p>\n";
        if (paragraph == 3)
            page += "<p><a href=\"http://www.me.localhost/\">" + shortCheck(label)
                    + "</a> - a good read.</p>\n";
    }
    page += "<div id=\"footer\">&copy; " + label + ".localhost</div>\n</body></html>\n";
    return page;
}

} // namespace PartnerPage
