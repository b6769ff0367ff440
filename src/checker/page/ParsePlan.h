#pragma once

#include <QByteArray>
#include <QStringList>
#include <functional>

namespace Quorvane {

// What of a page the tree builder is given for the link report, and the links it is not given.
// The report reads from the tree only the links that may point to a site looked for (their
// text, rel, the elements around them); of the links after the last of those it needs only how
// many point elsewhere, which their tags alone tell, and of the text outside those links only
// whether it holds more than blanks, which is all the tree builder decides by. One pass reads
// the page as the HTML5 tokenizer does (tags and attributes, comments, raw text, CDATA in svg and
// math) and notes each <a href>; the plan then
// - stops the parse after the end tag that closes the last link that may count, and hands back
//   the hrefs after it to be counted;
// - writes each run of text outside those links that holds more than blanks as its leading
//   blanks and one letter (the parser reads text a character at a time); runs with character
//   references, NUL or CR are kept as written;
// - leaves out the attributes nothing reads, and the elements that hold only text and make no
//   difference to the tree: spans, formatting elements closed at once, and links to the page's
//   own site (which neither point to a site looked for nor count as outbound).
// Where the tags themselves leave a doubt, the page is given to the parser whole and as written:
// a <base>, <select>, <template>, <frameset>, <plaintext>, a script that opens an escaped
// comment, HTML elements inside svg or math, an end tag there that closes none of them. Where
// what follows the last link that may count could change the tree built before it or hold
// links its tags do not tell, the parse goes on to the end: a robots <meta> or a <link> after
// it, a formatting element still open there whose tag comes again (the tree builder moves
// elements then), a link left open that the tree builder would copy, an href whose scheme or
// host is written with character references. Where a link is left open among table cells the
// text and elements stay as written too.
class ParsePlan
{
public:
    // Where a link points, given its href's UTF-8 as the tree would hold it (character
    // references decoded, not trimmed): whether it may be to a site looked for, and whether it
    // is to another site than the page's own.
    struct Target {
        bool mayPointThere = false;
        bool outbound = false;
    };
    using Classify = std::function<Target(QByteArrayView href)>;

    struct Plan {
        QByteArray html;          // what the parser is given, from the page's start
        qsizetype parseBytes = 0; // the part of html to parse
        // Whether that part ends before the page's end; the hrefs of the links after it, in
        // order (none point to a site looked for).
        bool stopped = false;
        QStringList tailHrefs;
        // Whether the page holds a link that points to a site looked for, as its tag tells
        // (false where the tags leave a doubt).
        bool linksThere = false;
    };

    // html: the page as the parser would get it (UTF-8).
    static Plan plan(const QByteArray& html, const Classify& classify);
};

} // namespace Quorvane
