#pragma once

#include <QString>
#include <QStringView>
#include <chrono>

namespace Quorvane {

// How a lost link is looked for on the partner's site and asked back: the [find] and [reminder]
// sections of quorvane.ini (see Settings).
struct FindSettings {
    static constexpr int kMaxPages = 10000;
    static constexpr std::chrono::milliseconds kMaxPause{60000};

    // The reminder's placeholders, each written in braces ("{contact}").
    static constexpr QStringView kPlaceholders[]
            = {u"contact", u"site", u"page", u"missing_since", u"my_page", u"link_html"};
    static constexpr QStringView kDefaultSubject = u"Our link exchange: the link to {my_page}";
    static constexpr QStringView kDefaultBody
            = u"Dear {contact},\n\n"
              u"thank you for our link exchange. When I last looked, {page} no longer carried "
              u"the link to my site {my_page}; it has been missing since {missing_since}. "
              u"Perhaps it was lost when {site} was redesigned.\n\n"
              u"Would you be so kind as to put it back? This is the code as it was on your "
              u"page:\n\n{link_html}\n\n"
              u"My link to your site stays where it is. Thank you, and kind regards";

    int pages = 300;                       // requests the search makes at most
    std::chrono::milliseconds pause{1000}; // between two requests to the partner's host
    QString subject = kDefaultSubject.toString();
    QString body = kDefaultBody.toString();

    bool operator==(const FindSettings&) const = default;
};

} // namespace Quorvane
