#include "checker/page/ParsePlan.h"

#include "checker/page/HtmlTokenRules.h"

#include <QString>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace Quorvane {

namespace {

using HtmlTokenRules::isAlpha;
using HtmlTokenRules::isSpace;
using HtmlTokenRules::lower;

// What the plan asks of a tag name.
enum class Kind : quint8 {
    Other,
    A,
    Formatting, // the elements the tree builder may clone and move (besides a)
    Head,       // meta and link: a robots rule or canonical address after the stop
    Refused,    // base, select, template, frameset, plaintext: the whole page is parsed
    Foreign,    // svg, math
    Scope,      // tables and the markers that keep an open link from its end tag
    Phrasing,   // inline elements that leave an open link where it is
    Void,       // inline elements without content
    RawText,    // script, style and the like: text up to their end tag
};

struct NameInfo {
    std::string_view name;
    Kind kind;
};

constexpr std::array kNames{
        NameInfo{"a", Kind::A},
        NameInfo{"b", Kind::Formatting},
        NameInfo{"big", Kind::Formatting},
        NameInfo{"code", Kind::Formatting},
        NameInfo{"em", Kind::Formatting},
        NameInfo{"font", Kind::Formatting},
        NameInfo{"i", Kind::Formatting},
        NameInfo{"nobr", Kind::Formatting},
        NameInfo{"s", Kind::Formatting},
        NameInfo{"small", Kind::Formatting},
        NameInfo{"strike", Kind::Formatting},
        NameInfo{"strong", Kind::Formatting},
        NameInfo{"tt", Kind::Formatting},
        NameInfo{"u", Kind::Formatting},
        NameInfo{"meta", Kind::Head},
        NameInfo{"link", Kind::Head},
        NameInfo{"base", Kind::Refused},
        NameInfo{"select", Kind::Refused},
        NameInfo{"template", Kind::Refused},
        NameInfo{"frameset", Kind::Refused},
        NameInfo{"plaintext", Kind::Refused},
        NameInfo{"svg", Kind::Foreign},
        NameInfo{"math", Kind::Foreign},
        NameInfo{"table", Kind::Scope},
        NameInfo{"caption", Kind::Scope},
        NameInfo{"colgroup", Kind::Scope},
        NameInfo{"col", Kind::Scope},
        NameInfo{"tbody", Kind::Scope},
        NameInfo{"thead", Kind::Scope},
        NameInfo{"tfoot", Kind::Scope},
        NameInfo{"tr", Kind::Scope},
        NameInfo{"td", Kind::Scope},
        NameInfo{"th", Kind::Scope},
        NameInfo{"applet", Kind::Scope},
        NameInfo{"object", Kind::Scope},
        NameInfo{"marquee", Kind::Scope},
        NameInfo{"span", Kind::Phrasing},
        NameInfo{"abbr", Kind::Phrasing},
        NameInfo{"cite", Kind::Phrasing},
        NameInfo{"kbd", Kind::Phrasing},
        NameInfo{"samp", Kind::Phrasing},
        NameInfo{"var", Kind::Phrasing},
        NameInfo{"q", Kind::Phrasing},
        NameInfo{"dfn", Kind::Phrasing},
        NameInfo{"time", Kind::Phrasing},
        NameInfo{"mark", Kind::Phrasing},
        NameInfo{"bdi", Kind::Phrasing},
        NameInfo{"bdo", Kind::Phrasing},
        NameInfo{"sub", Kind::Phrasing},
        NameInfo{"sup", Kind::Phrasing},
        NameInfo{"data", Kind::Phrasing},
        NameInfo{"img", Kind::Void},
        NameInfo{"br", Kind::Void},
        NameInfo{"wbr", Kind::Void},
        NameInfo{"script", Kind::RawText},
        NameInfo{"style", Kind::RawText},
        NameInfo{"xmp", Kind::RawText},
        NameInfo{"iframe", Kind::RawText},
        NameInfo{"noembed", Kind::RawText},
        NameInfo{"noframes", Kind::RawText},
        NameInfo{"textarea", Kind::RawText},
        NameInfo{"title", Kind::RawText},
};

// Start tags inside svg or math that the tree builder reads as HTML again (the elements that
// break out of foreign content, and its integration points): the tokens alone no longer tell
// the tree, so the page is parsed whole.
constexpr std::string_view kLeavesForeign[]{"b",          "big",
                                            "blockquote", "body",
                                            "br",         "center",
                                            "code",       "dd",
                                            "div",        "dl",
                                            "dt",         "em",
                                            "embed",      "h1",
                                            "h2",         "h3",
                                            "h4",         "h5",
                                            "h6",         "head",
                                            "hr",         "i",
                                            "img",        "li",
                                            "listing",    "menu",
                                            "meta",       "nobr",
                                            "ol",         "p",
                                            "pre",        "ruby",
                                            "s",          "small",
                                            "span",       "strong",
                                            "strike",     "sub",
                                            "sup",        "table",
                                            "tt",         "u",
                                            "ul",         "var",
                                            "font",       "foreignobject",
                                            "desc",       "title",
                                            "mi",         "mo",
                                            "mn",         "ms",
                                            "mtext",      "annotation-xml"};

constexpr quint8 kUnknown = 0xff;

// The index of a lower-case name in kNames, or kUnknown.
quint8 nameIndex(std::string_view name)
{
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i].name == name)
            return quint8(i);
    }
    return kUnknown;
}

Kind kindOf(quint8 index)
{
    return index == kUnknown ? Kind::Other : kNames[index].kind;
}

bool leavesForeign(std::string_view name)
{
    for (const std::string_view each : kLeavesForeign) {
        if (each == name)
            return true;
    }
    return false;
}

struct TagToken {
    qsizetype begin = 0; // its '<'
    qsizetype end = 0;   // after its '>'
    quint8 name = kUnknown;
    bool endTag = false;
    bool foreign = false; // read inside svg or math
    int link = -1;        // its index among the links, for an <a href>
};

struct Span {
    qsizetype from = 0;
    qsizetype to = 0;
};

// A part of the page the parser need not read as written: a run of text (cut to its leading
// blanks and one letter when it allows), or an attribute nothing reads (left out).
struct Edit {
    qsizetype from = 0;
    qsizetype to = 0;
    bool text = false;
};

// The attributes the report or the tree builder reads: the link's, the robots metas' and the
// canonical link's, an image's alt for the anchor text, style and hidden for a link's
// visibility, and those by which the tree builder decides where an element goes.
constexpr std::string_view kReadAttributes[]{
        "href", "rel",   "name", "content", "charset",  "http-equiv", "alt",
        "type", "color", "face", "size",    "encoding", "style",      "hidden"};

bool equalsLower(QByteArrayView text, std::string_view lowerName)
{
    if (std::size_t(text.size()) != lowerName.size())
        return false;
    for (std::size_t i = 0; i < lowerName.size(); ++i) {
        const char c = text[qsizetype(i)];
        if ((c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c) != lowerName[i])
            return false;
    }
    return true;
}

bool isReadAttribute(QByteArrayView name)
{
    for (const std::string_view each : kReadAttributes) {
        if (equalsLower(name, each))
            return true;
    }
    return false;
}

struct LinkToken {
    QByteArrayView href; // in the page
    bool sure = true;    // the href's scheme and host read as the tree would hold them
    ParsePlan::Target target;
};

// The part of an href that may hold its scheme and host: up to its first '?' or '#', or its
// third slash.
qsizetype hostPartEnd(QByteArrayView value)
{
    int slashes = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '?' || c == '#')
            return i;
        if ((c == '/' || c == '\\') && ++slashes == 3)
            return i;
    }
    return value.size();
}

// An href as the tree would hold it, as far as its scheme and host go. Character references
// and bytes the parser replaces make it unsure where they may touch them.
LinkToken hrefOf(QByteArrayView value)
{
    LinkToken link;
    link.href = value;
    if (value.contains('\0') || value.contains('\r')) {
        link.sure = false;
        return link;
    }
    const QByteArrayView hostPart = value.first(hostPartEnd(value));
    link.sure = !hostPart.contains('&') && hostPart.isValidUtf8();
    return link;
}

// The page's tags as the HTML5 tokenizer reads them, in one pass.
class Tokens
{
public:
    Tokens(QByteArrayView in, const ParsePlan::Classify& classify)
        : in_(in)
        , classify_(classify)
    {
    }

    // False when the page holds what the plan cannot follow.
    bool read();

    std::vector<TagToken> tags;
    std::vector<LinkToken> links;
    // In page order: the runs of text between markup, outside raw text and CDATA, where the
    // tokenizer reads character tokens, and the attributes of HTML start tags that nothing reads.
    std::vector<Edit> edits;

private:
    struct Attributes {
        qsizetype end = -1; // after '>', or -1 when the page ends inside the tag
        bool selfClosing = false;
        bool hasHref = false;
        QByteArrayView href;
        bool readOne = false;           // an attribute that is read
        bool readOtherThanLink = false; // one besides href and rel
    };
    // An element that may be left out: a span, or a formatting element none of whose name is
    // open, with no attribute that is read, holding nothing so far but text and elements left
    // out.
    struct Removable {
        qsizetype begin = 0;
        qsizetype end = 0;
        std::size_t edits = 0;     // the edits before its attributes'
        std::size_t textEdits = 0; // the edits before what it holds
        quint8 name = kUnknown;
    };

    qsizetype indexOf(char c, qsizetype from) const
    {
        if (from >= in_.size())
            return -1;
        const void* at = std::memchr(in_.data() + from, c, size_t(in_.size() - from));
        return at ? static_cast<const char*>(at) - in_.data() : -1;
    }
    qsizetype after(char c, qsizetype from) const
    {
        const qsizetype at = indexOf(c, from);
        return at < 0 ? in_.size() : at + 1;
    }
    std::string_view lowerName(qsizetype from, qsizetype* to);
    Attributes attributes(qsizetype from, bool foreign, bool dropUnread);
    qsizetype comment(qsizetype at) const;
    qsizetype markupDeclaration(qsizetype at) const;
    qsizetype rawTextEnd(qsizetype from, std::string_view name) const;
    // Each returns where reading goes on, or -1 when the whole page is to be parsed.
    qsizetype startTag(qsizetype at);
    qsizetype endTag(qsizetype at);
    void leaveOut(qsizetype endTagAt, qsizetype endTagEnd);

    QByteArrayView in_;
    std::string name_;
    std::vector<std::string> foreign_; // the open svg and math elements and those inside them
    const ParsePlan::Classify& classify_;
    std::vector<Removable> removable_; // innermost last
    bool linkOpen_ = false;            // an <a> start tag in HTML content, not yet ended by an </a>
    // Start tags less end tags of each formatting element (by its index in kNames), in HTML
    // content: while one is open or may be reopened, another of its name stays.
    std::array<int, kNames.size()> formattingOpen_{};
};

std::string_view Tokens::lowerName(qsizetype from, qsizetype* to)
{
    qsizetype end = from;
    while (end < in_.size() && !isSpace(in_[end]) && in_[end] != '/' && in_[end] != '>')
        ++end;
    name_.resize(std::size_t(end - from));
    for (qsizetype i = from; i < end; ++i)
        name_[std::size_t(i - from)] = lower(in_[i]);
    *to = end;
    return name_;
}

// A tag's attributes from after its name to its '>' (quoted values may hold '>'), with the value
// of its first href, or inside svg and math its first href or xlink:href (which the tree builder
// renames href there).
Tokens::Attributes Tokens::attributes(qsizetype j, bool foreign, bool dropUnread)
{
    const std::size_t editsBefore = edits.size();
    Attributes tag;
    const qsizetype n = in_.size();
    while (true) {
        while (j < n && isSpace(in_[j]))
            ++j;
        if (j >= n)
            break;
        if (in_[j] == '>') {
            tag.end = j + 1;
            return tag;
        }
        if (in_[j] == '/') {
            if (j + 1 < n && in_[j + 1] == '>') {
                tag.selfClosing = true;
                tag.end = j + 2;
                return tag;
            }
            ++j;
            continue;
        }
        const qsizetype start = j++; // a first '=' belongs to the name
        while (j < n && !isSpace(in_[j]) && in_[j] != '/' && in_[j] != '>' && in_[j] != '=')
            ++j;
        const QByteArrayView name = in_.sliced(start, j - start);
        QByteArrayView value;
        qsizetype attributeEnd = j; // a name alone ends before the blanks after it
        while (j < n && isSpace(in_[j]))
            ++j;
        if (j < n && in_[j] == '=') {
            ++j;
            while (j < n && isSpace(in_[j]))
                ++j;
            if (j < n && (in_[j] == '"' || in_[j] == '\'')) {
                const qsizetype close = indexOf(in_[j], j + 1);
                if (close < 0)
                    break;
                value = in_.sliced(j + 1, close - j - 1);
                j = close + 1;
            } else {
                const qsizetype from = j;
                while (j < n && !isSpace(in_[j]) && in_[j] != '>')
                    ++j;
                value = in_.sliced(from, j - from);
            }
            attributeEnd = j;
        }
        if (!tag.hasHref
            && (name.compare("href", Qt::CaseInsensitive) == 0
                || (foreign && name.compare("xlink:href", Qt::CaseInsensitive) == 0))) {
            tag.hasHref = true;
            tag.href = value;
        }
        // The blanks before it stay: an attribute may follow a quoted value without one.
        if (!isReadAttribute(name)) {
            if (dropUnread)
                edits.push_back({start, attributeEnd, false});
        } else {
            tag.readOne = true;
            tag.readOtherThanLink = tag.readOtherThanLink
                    || (name.compare("href", Qt::CaseInsensitive) != 0
                        && name.compare("rel", Qt::CaseInsensitive) != 0);
        }
    }
    // The page ends inside the tag: the tokenizer drops it, and nothing of it is left out.
    edits.resize(editsBefore);
    return tag;
}

qsizetype Tokens::comment(qsizetype at) const
{
    return HtmlTokenRules::commentEnd(in_, at);
}

qsizetype Tokens::markupDeclaration(qsizetype at) const
{
    const QByteArrayView rest = in_.sliced(at);
    if (rest.startsWith("<!--"))
        return comment(at);
    if (rest.startsWith("<![CDATA[") && !foreign_.empty()) {
        const qsizetype close = in_.indexOf("]]>", at + 9);
        return close < 0 ? in_.size() : close + 3;
    }
    // A doctype or a bogus comment.
    return after('>', at + 2);
}

// Where the text of a script, style or similar element ends: at "</name" and a blank, '/' or
// '>', or at the end of the page.
qsizetype Tokens::rawTextEnd(qsizetype from, std::string_view name) const
{
    return HtmlTokenRules::rawTextEnd(in_, from,
                                      QByteArrayView(name.data(), qsizetype(name.size())));
}

qsizetype Tokens::startTag(qsizetype at)
{
    qsizetype nameTo = 0;
    const std::string_view name = lowerName(at + 1, &nameTo);
    const bool foreign = !foreign_.empty();
    if (foreign && leavesForeign(name))
        return -1;
    const quint8 index = nameIndex(name);
    const Kind kind = kindOf(index);
    const std::size_t editsBefore = edits.size();
    const Attributes tag = attributes(nameTo, foreign || kind == Kind::Foreign,
                                      !foreign && kind != Kind::Foreign);
    if (tag.end < 0)
        return in_.size(); // the tokenizer drops a tag the page ends in
    if (kind == Kind::Refused)
        return -1;
    TagToken token{at, tag.end, index, false, foreign, -1};
    bool linksNowhere = false; // to the page's own site: it may be left out like a span
    if (kind == Kind::A && tag.hasHref) {
        token.link = int(links.size());
        LinkToken link = hrefOf(tag.href);
        link.target = classify_(link.href);
        linksNowhere = link.sure && !link.target.mayPointThere && !link.target.outbound;
        links.push_back(link);
    }
    if (foreign || tag.selfClosing) {
        removable_.clear();
    } else {
        const bool formatting = kind == Kind::Formatting && name != "nobr" && name != "font";
        // A link is read by its href (and rel): those of the page's own site, with no other
        // link open, count for nothing.
        const bool link = kind == Kind::A && linksNowhere && !linkOpen_ && !tag.readOtherThanLink;
        if (link
            || (!tag.readOne && (name == "span" || (formatting && formattingOpen_[index] == 0))))
            removable_.push_back({at, tag.end, editsBefore, edits.size(), index});
        else
            removable_.clear();
        if (kind == Kind::Formatting)
            ++formattingOpen_[index];
        if (kind == Kind::A)
            linkOpen_ = true;
    }
    tags.push_back(token);
    if (foreign || kind == Kind::Foreign) {
        if (!tag.selfClosing)
            foreign_.emplace_back(name);
        return tag.end;
    }
    if (kind != Kind::RawText)
        return tag.end;
    const qsizetype textEnd = rawTextEnd(tag.end, name);
    // A script's "<!--" may hide its end tag behind a "<script" inside it.
    if (name == "script") {
        const QByteArrayView text = in_.sliced(tag.end, textEnd - tag.end);
        const qsizetype opened = text.indexOf("<!--");
        if (opened >= 0 && text.sliced(opened).contains("<script"))
            return -1;
        if (opened >= 0 && text.sliced(opened).contains("<SCRIPT"))
            return -1;
    }
    return textEnd;
}

qsizetype Tokens::endTag(qsizetype at)
{
    qsizetype nameTo = 0;
    const std::string name(lowerName(at + 2, &nameTo));
    const Attributes tag = attributes(nameTo, false, false);
    if (tag.end < 0)
        return in_.size();
    const bool foreign = !foreign_.empty();
    if (foreign) {
        // Inside svg and math an end tag closes the element of its name and those it holds; one
        // that matches none closes HTML elements around them, which the plan does not follow.
        auto open = foreign_.end();
        while (open != foreign_.begin() && *(open - 1) != name)
            --open;
        if (open == foreign_.begin())
            return -1;
        foreign_.erase(open - 1, foreign_.end());
    }
    const quint8 index = nameIndex(name);
    tags.push_back({at, tag.end, index, true, foreign, -1});
    if (!foreign && kindOf(index) == Kind::Formatting)
        formattingOpen_[index] = qMax(0, formattingOpen_[index] - 1);
    if (!foreign && kindOf(index) == Kind::A)
        linkOpen_ = false;
    if (!foreign && !removable_.empty() && removable_.back().name == index)
        leaveOut(at, tag.end);
    else
        removable_.clear();
    return tag.end;
}

// An element that holds nothing but text (and elements left out) is left out, start and end
// tag: a span or a formatting element that is closed at once, without an attribute that is read,
// makes no difference to the tree around it, and the text it holds goes where it stood. The
// element around it may then be left out in turn.
void Tokens::leaveOut(qsizetype endTagAt, qsizetype endTagEnd)
{
    const Removable element = removable_.back();
    removable_.pop_back();
    // Its attributes' edits give way to one that leaves out the whole start tag.
    edits.erase(edits.begin() + qsizetype(element.edits),
                edits.begin() + qsizetype(element.textEdits));
    edits.insert(edits.begin() + qsizetype(element.edits), {element.begin, element.end, false});
    edits.push_back({endTagAt, endTagEnd, false});
}

bool Tokens::read()
{
    const qsizetype n = in_.size();
    qsizetype pos = 0;
    qsizetype textFrom = 0;
    while (pos >= 0 && pos < n) {
        const qsizetype at = indexOf('<', pos);
        if (at < 0 || at + 1 >= n || (in_[at + 1] == '/' && at + 2 >= n))
            break;
        const char next = in_[at + 1];
        const bool markup = next == '!' || next == '?' || next == '/' || isAlpha(next);
        if (!markup) {
            pos = at + 1;
            continue;
        }
        if (at > textFrom)
            edits.push_back({textFrom, at, true});
        if (!isAlpha(next) && !(next == '/' && isAlpha(in_[at + 2])))
            removable_.clear(); // a comment or the like inside: the elements around it stay
        if (next == '!')
            pos = markupDeclaration(at);
        else if (next == '?')
            pos = after('>', at + 2);
        else if (next == '/' && isAlpha(in_[at + 2]))
            pos = endTag(at);
        else if (next == '/')
            pos = in_[at + 2] == '>' ? at + 3 : after('>', at + 2);
        else
            pos = startTag(at);
        textFrom = pos;
    }
    if (pos < 0)
        return false;
    if (textFrom < n)
        edits.push_back({textFrom, n, true});
    return true;
}

// The formatting elements (by their index in kNames) that the tree builder still keeps open or
// may reopen at the stop, and whether tags before the stop leave a link where its end tag cannot
// reach it.
struct PrefixState {
    std::array<int, kNames.size()> formatting{};
    bool linkBehindScope = false;
};

PrefixState prefixState(const std::vector<TagToken>& tags, std::size_t stop)
{
    PrefixState state;
    bool linkOpen = false;
    for (std::size_t i = 0; i <= stop; ++i) {
        const TagToken& tag = tags[i];
        if (tag.foreign)
            continue;
        const Kind kind = kindOf(tag.name);
        if (kind == Kind::A) {
            linkOpen = !tag.endTag;
        } else if (kind == Kind::Formatting) {
            int& open = state.formatting[tag.name];
            open = tag.endTag ? qMax(0, open - 1) : open + 1;
        } else if (kind == Kind::Scope && linkOpen) {
            state.linkBehindScope = true;
        }
    }
    return state;
}

// Whether the tags after the stop leave the tree before it as it is and make no links but those
// of their own <a href> tags. A link left open there must be closed by its own end tag while
// only inline elements open and close inside it: else the tree builder would reopen it (a copy
// with the same href) after the element that closed it.
bool tailKeepsTree(const std::vector<TagToken>& tags, std::size_t stop, const PrefixState& state)
{
    bool linkOpen = false;
    std::vector<quint8> insideLink;
    for (std::size_t i = stop + 1; i < tags.size(); ++i) {
        const TagToken& tag = tags[i];
        if (tag.foreign)
            continue;
        const Kind kind = kindOf(tag.name);
        if (kind == Kind::Head)
            return false;
        if (kind == Kind::A) {
            linkOpen = !tag.endTag;
            insideLink.clear();
            continue;
        }
        if (kind == Kind::Formatting && state.formatting[tag.name] > 0)
            return false;
        if (!linkOpen || kind == Kind::Void)
            continue;
        if (!tag.endTag) {
            if (kind != Kind::Phrasing && kind != Kind::Formatting)
                return false;
            insideLink.push_back(tag.name);
            continue;
        }
        auto open = insideLink.end();
        while (open != insideLink.begin() && *(open - 1) != tag.name)
            --open;
        if (open == insideLink.begin())
            return false;
        insideLink.erase(open - 1, insideLink.end());
    }
    return true;
}

// The links that may count, as indexes among the tags, and the spans from each of their start
// tags to the end tag or next link's start tag that ends them: the text there stays as written.
struct Candidates {
    std::vector<std::size_t> tags;
    std::vector<Span> spans;
    bool sureOne = false; // one of them surely points there
};

Candidates candidatesOf(const Tokens& tokens, qsizetype size)
{
    Candidates found;
    const std::vector<TagToken>& tags = tokens.tags;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (tags[i].link < 0)
            continue;
        const LinkToken& link = tokens.links[std::size_t(tags[i].link)];
        if (link.sure && !link.target.mayPointThere)
            continue;
        found.sureOne = found.sureOne || link.sure;
        found.tags.push_back(i);
        qsizetype end = size;
        for (std::size_t j = i + 1; j < tags.size(); ++j) {
            if (kindOf(tags[j].name) == Kind::A) {
                end = tags[j].endTag ? tags[j].end : tags[j].begin;
                break;
            }
        }
        found.spans.push_back({tags[i].begin, end});
    }
    return found;
}

// Whether a link is open where a table cell or another marker starts: its end tag may not end
// it, and the tree builder may then copy it, with text from anywhere after it.
bool linkAmongCells(const std::vector<TagToken>& tags)
{
    bool linkOpen = false;
    for (const TagToken& tag : tags) {
        if (tag.foreign)
            continue;
        const Kind kind = kindOf(tag.name);
        if (kind == Kind::A)
            linkOpen = !tag.endTag;
        else if (kind == Kind::Scope && linkOpen)
            return true;
    }
    return false;
}

// The index of the tag after which the parse may stop, or tags.size(): the first end tag of a
// link in HTML content after the last link that may count, when what follows keeps the tree.
std::size_t stopAfter(const std::vector<TagToken>& tags, std::size_t last)
{
    if (tags[last].foreign)
        return tags.size();
    std::size_t stop = last + 1;
    while (stop < tags.size()
           && (tags[stop].foreign || !tags[stop].endTag || kindOf(tags[stop].name) != Kind::A))
        ++stop;
    if (stop == tags.size())
        return stop;
    const PrefixState state = prefixState(tags, stop);
    if (state.linkBehindScope || !tailKeepsTree(tags, stop, state))
        return tags.size();
    return stop;
}

// The text run as the tree builder needs it, or an empty view when it must stay as written:
// its leading blanks and one letter.
QByteArrayView leadOf(QByteArrayView text)
{
    if (text.contains('&') || text.contains('\0') || text.contains('\r'))
        return {};
    qsizetype first = 0;
    while (first < text.size() && isSpace(text[first]))
        ++first;
    if (first + 1 >= text.size())
        return {};
    return text.first(first);
}

QByteArray shortened(const QByteArray& html, qsizetype to, const std::vector<Edit>& edits,
                     const std::vector<Span>& kept)
{
    // Written in place: what is left out only ever shortens the page.
    QByteArray out(to, Qt::Uninitialized);
    char* at = out.data();
    const auto copy = [&](qsizetype from, qsizetype end) {
        std::memcpy(at, html.constData() + from, std::size_t(end - from));
        at += end - from;
    };
    qsizetype copied = 0;
    std::size_t k = 0;
    for (const Edit& edit : edits) {
        if (edit.from >= to)
            break;
        const qsizetype end = qMin(edit.to, to);
        while (k < kept.size() && kept[k].to <= edit.from)
            ++k;
        if (k < kept.size() && kept[k].from < end)
            continue;
        qsizetype keep = 0; // of the edit's bytes, from its start
        if (edit.text) {
            const QByteArrayView lead
                    = leadOf(QByteArrayView(html.constData() + edit.from, end - edit.from));
            if (lead.isNull())
                continue;
            keep = lead.size();
        }
        copy(copied, edit.from + keep);
        if (edit.text)
            *at++ = 'x';
        copied = end;
    }
    copy(copied, to);
    out.truncate(at - out.constData());
    return out;
}

} // namespace

ParsePlan::Plan ParsePlan::plan(const QByteArray& html, const Classify& classify)
{
    Plan plan;
    plan.html = html;
    plan.parseBytes = html.size();
    Tokens tokens(html, classify);
    if (!tokens.read())
        return plan;
    const std::vector<TagToken>& tags = tokens.tags;
    const Candidates candidates = candidatesOf(tokens, html.size());
    plan.linksThere = candidates.sureOne;
    qsizetype to = html.size();
    if (!candidates.tags.empty()) {
        const std::size_t stop = stopAfter(tags, candidates.tags.back());
        QStringList hrefs;
        bool sure = true;
        for (std::size_t i = stop + 1; i < tags.size() && sure; ++i) {
            if (tags[i].link < 0)
                continue;
            const LinkToken& link = tokens.links[std::size_t(tags[i].link)];
            sure = link.sure;
            hrefs.append(QString::fromUtf8(link.href));
        }
        if (stop < tags.size() && sure) {
            to = tags[stop].end;
            plan.stopped = true;
            plan.tailHrefs = hrefs;
        }
    }
    if (linkAmongCells(tags)) {
        plan.parseBytes = to;
        return plan;
    }
    plan.html = shortened(html, to, tokens.edits, candidates.spans);
    plan.parseBytes = plan.html.size();
    return plan;
}

} // namespace Quorvane
