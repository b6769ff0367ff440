#pragma once

#include <QByteArrayView>
#include <QStringList>
#include <functional>

namespace Quorvane {

// How much of a page the tree builder has to build for the link report, and the links after
// that. The report reads from the tree only the links that may point to a site looked for (their
// text, rel, the elements around them); of the links after the last of those it needs only how
// many point elsewhere, which their tags alone tell. One pass reads the page as the HTML5
// tokenizer does (tags and attributes, comments, raw text, CDATA in svg and math) and notes each
// <a href>; the parse then stops after the end tag that closes the last link that may count, and
// the hrefs after it are handed back to be counted.
// Wherever what follows could change the tree built before the stop or hold links the tokens
// alone do not tell, the plan is the whole page: a <base>, a robots <meta> or <link> after the
// stop, <select>, <template>, <frameset>, <plaintext>, a script that opens an escaped comment,
// HTML elements inside svg or math, a formatting element still open at the stop whose tag comes
// again after it (the tree builder moves elements then), a link left open among table cells,
// an href whose scheme or host is written with character references, and the like.
class LinkTail
{
public:
    // Whether a link may point to a site looked for, given its href as the tree would hold it
    // (character references decoded, not trimmed).
    using Candidate = std::function<bool(const QString& href)>;

    struct Plan {
        qsizetype parseBytes = 0; // the part of the page to parse, from its start
        // The hrefs of the links after that part, in order; none point to a site looked for.
        QStringList tailHrefs;
    };

    // html: the page as the parser would get it (UTF-8).
    static Plan plan(QByteArrayView html, const Candidate& mayPointThere);
};

} // namespace Quorvane
