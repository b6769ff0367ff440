// The link report on any markup: it never crashes, its pre-pass hands the parser a prefix of the
// page (tags only trimmed), the pre-check never skips a page whose parse finds a link, and the
// report survives its own JSON.
#include "FuzzCheck.h"
#include "checker/page/HtmlPrepass.h"
#include "checker/page/LinkPrecheck.h"
#include "checker/page/PageLinks.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

using namespace Quorvane;
using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string header = input.ConsumeRandomLengthString(32);
    const std::string rest = input.ConsumeRemainingBytesAsString();
    const QByteArray page(rest.data(), qsizetype(rest.size()));
    const QUrl address(u"http://www.partner.example/links/page.html"_s);
    // A plain host, an IDN one and one with a sign, which the URL parser takes in a host too.
    static const QStringList sites{u"me.example"_s, PageLinks::site(u"bücher.example"_s),
                                   PageLinks::site(u"web©site.example"_s)};

    const HtmlPrepass::Result prepared = HtmlPrepass::prepare(page);
    FuzzCheck::require(prepared.readBytes <= page.size(), "the part read is part of the page");
    FuzzCheck::require(prepared.html.size() <= prepared.readBytes,
                       "the parser is given no more than was read");

    const LinkReport parsed = PageLinks::parsedReport(
            page, address, sites, QByteArray(header.data(), qsizetype(header.size())));
    if (parsed.count > 0)
        FuzzCheck::require(LinkPrecheck::mayLink(page, address, sites),
                           "the pre-check never skips a page whose parse finds a link");
    FuzzCheck::require(parsed.anchor.size() <= PageLinks::kMaxAnchor, "the anchor is bounded");
    const LinkReport again = LinkReport::fromJson(parsed.toJson());
    FuzzCheck::requireEqual(again.line(), parsed.line(), "the report survives its JSON");
    return 0;
}
