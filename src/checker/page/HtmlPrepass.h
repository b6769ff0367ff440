#pragma once

#include "checker/page/HtmlDepthGuard.h"

#include <QByteArray>
#include <QString>

namespace Quorvane {

// What of a page the HTML parser is given, made in one pass over the page whatever its markup.
// The pass reads the page as the HTML5 tokenizer does (tags and their attributes, comments, raw
// text of script, style and the like) and
// - keeps at most kMaxAttributes attributes of a tag, and besides those the first of each name the
//   link report or the tree builder reads (href, rel, ...): gumbo checks every attribute of a tag
//   against all before it, so one tag with a hundred thousand attributes would take minutes;
// - keeps HTML elements within HtmlDepthGuard::kBrowserDepth as browsers do: an element that would
//   open deeper is written closed at once ("<div ...></div>"), so that what it holds goes beside
//   it at that depth, and its own end tag is dropped; links (which never nest in one another, and
//   keep their text so), raw-text elements and foreign content (svg, math) nest as written;
// - ends the part to parse before the tag at which HtmlDepthGuard finds the tree too deep (in
//   foreign content), too large or too costly to build, and before kMaxBytes.
// A page of ordinary markup passes unchanged and whole.
class HtmlPrepass
{
public:
    static constexpr int kMaxAttributes = 32;
    static constexpr qsizetype kMaxBytes = 8 * 1024 * 1024;

    enum class Cut {
        None,
        Size,
        Depth,
        Nodes,
        Work
    };

    struct Result {
        QByteArray html;         // for the parser
        qsizetype readBytes = 0; // how much of the page html stands for
        Cut cut = Cut::None;
    };

    static Result prepare(const QByteArray& page);
    // Why and where a page was cut, for the link report: "page cut after 8 MiB", "page cut
    // after 1.2 MiB (nesting too deep)"; empty when it was not.
    static QString cutText(const Result& result);
};

} // namespace Quorvane
