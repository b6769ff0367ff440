#pragma once

#include "checker/page/LinkReport.h"

#include <QStringList>

namespace Quorvane {

// What changed in a partner's link from one check that read its page to the next: the link gone
// or back, and, while it is there, its anchor text, rel, target (its address, live or dead),
// robots.txt verdict and whether it is hidden. Each change is one short text with the before and after ("anchor 'Blue Widgets' →
// 'click here'"), in that order of fields.
class LinkChanges
{
public:
    static QStringList between(const LinkReport& before, const LinkReport& now);
    // "Changed: anchor 'Blue Widgets' → 'click here'; rel none → nofollow", or empty.
    static QString line(const QStringList& changes);
};

} // namespace Quorvane
