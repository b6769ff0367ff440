#include "checker/page/HtmlPrepass.h"

#include "checker/page/HtmlTokenRules.h"

#include <QHash>
#include <QString>
#include <array>
#include <cstring>
#include <vector>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {

using HtmlTokenRules::isAlpha;
using HtmlTokenRules::isSpace;
using HtmlTokenRules::lower;

using HtmlTokenRules::equalsLower;

// Attributes the link report reads, and those by which the tree builder decides where an element
// goes (input type, font color/face/size, annotation-xml encoding): always kept, the first of each.
constexpr std::array<const char*, 12> kReadNames{"href",    "rel",        "name", "content",
                                                 "charset", "http-equiv", "alt",  "type",
                                                 "color",   "face",       "size", "encoding"};

int readNameIndex(QByteArrayView name)
{
    for (size_t i = 0; i < kReadNames.size(); ++i) {
        if (equalsLower(name, QByteArrayView(kReadNames[i])))
            return int(i);
    }
    return -1;
}

// Elements whose content the tokenizer reads as text up to their own end tag (in HTML content).
constexpr std::array<const char*, 8> kRawText{"script",  "style",    "xmp",      "iframe",
                                              "noembed", "noframes", "textarea", "title"};

bool isRawText(QByteArrayView name)
{
    for (const char* each : kRawText) {
        if (name == QByteArrayView(each))
            return true;
    }
    return false;
}

struct Span {
    qsizetype from;
    qsizetype to;
};

// One pass over the page: the tokens go to the guard, tags with too many attributes are written
// anew, and the pass stops at the first tag the guard refuses.
class Scanner
{
public:
    explicit Scanner(const QByteArray& page)
        : page_(page)
        , in_(page.constData(), qMin(page.size(), HtmlPrepass::kMaxBytes))
    {
    }

    HtmlPrepass::Result run();

private:
    struct Tag {
        qsizetype end = -1; // after '>', or -1 when the page ends inside the tag
        bool selfClosing = false;
        bool trimmed = false;
    };

    qsizetype indexOf(char c, qsizetype from) const
    {
        if (from >= in_.size())
            return -1;
        const void* at = std::memchr(in_.data() + from, c, size_t(in_.size() - from));
        return at ? static_cast<const char*>(at) - in_.data() : -1;
    }
    qsizetype endOf(QByteArrayView needle, qsizetype from) const
    {
        const qsizetype at = in_.indexOf(needle, from);
        return at < 0 ? in_.size() : at + needle.size();
    }
    qsizetype nameEnd(qsizetype from) const;
    QByteArrayView lowerName(qsizetype from, qsizetype to);
    Tag attributes(qsizetype from);
    qsizetype comment(qsizetype at) const;
    qsizetype markupDeclaration(qsizetype at) const;
    qsizetype rawTextEnd(qsizetype from, QByteArrayView name) const;
    qsizetype startTag(qsizetype at);
    qsizetype endTag(qsizetype at);
    void flushText();
    qsizetype dropRest(qsizetype at);
    void writeTrimmed(qsizetype nameTo, const Tag& tag);
    void startRewrite();
    void writeClosed(qsizetype nameTo, const Tag& tag, QByteArrayView name);
    void skip(qsizetype from, qsizetype to);
    bool endsFlattened(QByteArrayView name);

    const QByteArray& page_;
    QByteArrayView in_;
    HtmlDepthGuard guard_;
    QByteArray name_;
    std::vector<Span> kept_;
    QByteArray out_;
    qsizetype copied_ = 0;
    bool rewritten_ = false;
    bool pendingText_ = false;
    qsizetype dropFrom_ = -1;
    // The elements written closed at the depth limit whose end tags are still to come, as the
    // hashes of their names, innermost last.
    std::vector<size_t> flattened_;
};

// Elements that the next of their kind closes: a second one beside the first is no deeper.
bool closesItsLike(QByteArrayView name)
{
    static constexpr QByteArrayView kNames[]
            = {"li", "p", "dd", "dt", "option", "optgroup", "tr", "td", "th", "rb", "rt", "rp"};
    for (const QByteArrayView each : kNames) {
        if (name == each)
            return true;
    }
    return false;
}

// How far back among the elements written closed an end tag is looked for: further back, it
// belongs to an element of the real tree, which then ends them all.
constexpr std::size_t kFlattenedLookBack = 16;

// The page ends inside a tag, which the tokenizer then drops: the parser need not see it.
qsizetype Scanner::dropRest(qsizetype at)
{
    dropFrom_ = at;
    return in_.size();
}

qsizetype Scanner::nameEnd(qsizetype from) const
{
    qsizetype end = from;
    while (end < in_.size() && !isSpace(in_[end]) && in_[end] != '/' && in_[end] != '>')
        ++end;
    return end;
}

QByteArrayView Scanner::lowerName(qsizetype from, qsizetype to)
{
    name_.resize(to - from);
    for (qsizetype i = from; i < to; ++i)
        name_[i - from] = lower(in_[i]);
    return name_;
}

// Reads a tag's attributes from after its name to its '>' as the tokenizer does (quoted values
// may hold '>'), noting in kept_ those to keep when the tag is written anew.
Scanner::Tag Scanner::attributes(qsizetype j)
{
    Tag tag;
    kept_.clear();
    int count = 0;
    quint32 seen = 0;
    const qsizetype n = in_.size();
    while (true) {
        while (j < n && isSpace(in_[j]))
            ++j;
        if (j >= n)
            return tag;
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
        const qsizetype nameTo = j;
        qsizetype end = nameTo;
        while (j < n && isSpace(in_[j]))
            ++j;
        if (j < n && in_[j] == '=') {
            ++j;
            while (j < n && isSpace(in_[j]))
                ++j;
            if (j < n && (in_[j] == '"' || in_[j] == '\'')) {
                const qsizetype close = indexOf(in_[j], j + 1);
                if (close < 0)
                    return tag;
                j = close + 1;
            } else {
                while (j < n && !isSpace(in_[j]) && in_[j] != '>')
                    ++j;
            }
            end = j;
        }
        const int read = readNameIndex(in_.sliced(start, nameTo - start));
        const bool first = read >= 0 && !(seen & (1u << read));
        if (read >= 0)
            seen |= 1u << read;
        if (count++ < HtmlPrepass::kMaxAttributes || first)
            kept_.push_back({start, end});
        else
            tag.trimmed = true;
    }
}

qsizetype Scanner::comment(qsizetype at) const
{
    return HtmlTokenRules::commentEnd(in_, at);
}

qsizetype Scanner::markupDeclaration(qsizetype at) const
{
    const QByteArrayView rest = in_.sliced(at);
    if (rest.startsWith("<!--"))
        return comment(at);
    if (rest.startsWith("<![CDATA[") && guard_.inForeignContent())
        return endOf("]]>", at + 9);
    // A doctype or a bogus comment.
    const qsizetype close = indexOf('>', at + 2);
    return close < 0 ? in_.size() : close + 1;
}

// Where the text of a script, style or similar element ends: at "</name" and a blank, '/' or
// '>', or at the end of the page.
qsizetype Scanner::rawTextEnd(qsizetype from, QByteArrayView name) const
{
    return HtmlTokenRules::rawTextEnd(in_, from, name);
}

void Scanner::flushText()
{
    if (pendingText_)
        guard_.text();
    pendingText_ = false;
}

void Scanner::startRewrite()
{
    if (!rewritten_)
        out_.reserve(in_.size());
    rewritten_ = true;
}

void Scanner::writeTrimmed(qsizetype nameTo, const Tag& tag)
{
    startRewrite();
    out_.append(in_.sliced(copied_, nameTo - copied_));
    for (const Span& span : kept_)
        out_.append(' ').append(in_.sliced(span.from, span.to - span.from));
    out_.append(tag.selfClosing ? "/>" : ">");
    copied_ = tag.end;
}

// The tag as written (or trimmed), closed at once.
void Scanner::writeClosed(qsizetype nameTo, const Tag& tag, QByteArrayView name)
{
    if (tag.trimmed) {
        writeTrimmed(nameTo, tag);
    } else {
        startRewrite();
        out_.append(in_.sliced(copied_, tag.end - copied_));
        copied_ = tag.end;
    }
    out_.append("</").append(name).append('>');
}

// Leaves the bytes from..to out of what the parser gets.
void Scanner::skip(qsizetype from, qsizetype to)
{
    startRewrite();
    out_.append(in_.sliced(copied_, from - copied_));
    copied_ = to;
}

// Whether an end tag ends an element written closed at the depth limit (and those inside it).
// One that ends none of the last few ends them all: it belongs to the tree beneath them.
bool Scanner::endsFlattened(QByteArrayView name)
{
    if (flattened_.empty())
        return false;
    const size_t key = qHash(name, 0);
    const std::size_t look = std::min(flattened_.size(), kFlattenedLookBack);
    for (std::size_t back = 1; back <= look; ++back) {
        if (flattened_[flattened_.size() - back] == key) {
            flattened_.resize(flattened_.size() - back);
            return true;
        }
    }
    flattened_.clear();
    return false;
}

qsizetype Scanner::startTag(qsizetype at)
{
    const qsizetype nameTo = nameEnd(at + 1);
    const Tag tag = attributes(nameTo);
    if (tag.end < 0)
        return dropRest(at);
    const bool foreign = guard_.inForeignContent();
    const QByteArrayView name = lowerName(at + 1, nameTo);
    const int depthBefore = guard_.depth();
    guard_.startTag(name, tag.selfClosing, qHash(in_.sliced(nameTo, tag.end - nameTo), 0));
    if (!foreign && !guard_.inForeignContent() && guard_.depth() > depthBefore
        && guard_.depth() > HtmlDepthGuard::kBrowserDepth && !isRawText(name) && name != "plaintext"
        && name != "a") {
        // Deeper than browsers nest: attached at the limit instead, as a browser does. A link is
        // the exception, so that its text stays its own: links do not nest, so they deepen the
        // page by one at most.
        const QByteArray kept = name.toByteArray();
        guard_.endTag(kept);
        if (guard_.limitAt(at) != HtmlDepthGuard::Limit::None)
            return -1;
        writeClosed(nameTo, tag, kept);
        if (!(closesItsLike(kept) && !flattened_.empty()
              && flattened_.back() == qHash(QByteArrayView(kept), 0)))
            flattened_.push_back(qHash(QByteArrayView(kept), 0));
        return tag.end;
    }
    // The tag that passes a bound is not given to the parser.
    if (guard_.limitAt(at) != HtmlDepthGuard::Limit::None)
        return -1;
    if (tag.trimmed)
        writeTrimmed(nameTo, tag);
    if (foreign)
        return tag.end;
    if (name == "plaintext") {
        guard_.otherNode();
        return in_.size();
    }
    if (isRawText(name)) {
        const qsizetype end = rawTextEnd(tag.end, name);
        if (end > tag.end)
            guard_.otherNode();
        return end;
    }
    return tag.end;
}

qsizetype Scanner::endTag(qsizetype at)
{
    const qsizetype nameTo = nameEnd(at + 2);
    const Tag tag = attributes(nameTo);
    if (tag.end < 0)
        return dropRest(at);
    const QByteArrayView name = lowerName(at + 2, nameTo);
    if (endsFlattened(name)) {
        skip(at, tag.end); // its element was closed where it opened
        return tag.end;
    }
    guard_.endTag(name);
    if (guard_.limitAt(at) != HtmlDepthGuard::Limit::None)
        return -1;
    if (tag.trimmed) {
        // The attributes of an end tag mean nothing.
        kept_.clear();
        writeTrimmed(nameTo, tag);
    }
    return tag.end;
}

HtmlPrepass::Result Scanner::run()
{
    const qsizetype n = in_.size();
    qsizetype i = 0;
    qsizetype cutAt = -1;
    while (i < n) {
        const qsizetype lt = indexOf('<', i);
        if (lt < 0 || lt + 1 >= n) {
            pendingText_ = true;
            break;
        }
        if (lt > i)
            pendingText_ = true;
        const char next = in_[lt + 1];
        qsizetype end;
        if (isAlpha(next)) {
            flushText();
            end = startTag(lt);
        } else if (next == '/' && lt + 2 < n && isAlpha(in_[lt + 2])) {
            flushText();
            end = endTag(lt);
        } else if (next == '/' && lt + 2 < n && in_[lt + 2] == '>') {
            end = lt + 3; // "</>" is dropped
        } else if (next == '!') {
            flushText();
            guard_.otherNode();
            end = markupDeclaration(lt);
        } else if (next == '?' || (next == '/' && lt + 2 < n)) {
            flushText();
            guard_.otherNode(); // a bogus comment, up to the next '>'
            const qsizetype close = indexOf('>', lt + 2);
            end = close < 0 ? n : close + 1;
        } else {
            pendingText_ = true; // a '<' that starts no tag is text
            end = lt + 1;
        }
        if (end < 0 || guard_.limitAt(lt) != HtmlDepthGuard::Limit::None) {
            cutAt = lt;
            break;
        }
        i = end;
    }
    flushText();

    HtmlPrepass::Result result;
    const HtmlDepthGuard::Limit limit = guard_.limitAt(cutAt < 0 ? n : cutAt);
    if (cutAt >= 0) {
        result.cut = limit == HtmlDepthGuard::Limit::Depth ? HtmlPrepass::Cut::Depth
                : limit == HtmlDepthGuard::Limit::Nodes    ? HtmlPrepass::Cut::Nodes
                                                           : HtmlPrepass::Cut::Work;
    } else if (page_.size() > n) {
        result.cut = HtmlPrepass::Cut::Size;
    }
    result.readBytes = cutAt < 0 ? n : cutAt;
    const qsizetype parsed = cutAt < 0 && dropFrom_ >= 0 ? dropFrom_ : result.readBytes;
    if (rewritten_) {
        out_.append(in_.sliced(copied_, parsed - copied_));
        result.html = std::move(out_);
    } else {
        result.html = page_.first(parsed);
    }
    return result;
}

QString sizeText(qsizetype bytes)
{
    constexpr qsizetype kMiB = 1024 * 1024;
    if (bytes % kMiB == 0)
        return u"%1 MiB"_s.arg(bytes / kMiB);
    if (bytes >= kMiB)
        return u"%1 MiB"_s.arg(double(bytes) / kMiB, 0, 'f', 1);
    if (bytes >= 1024)
        return u"%1 KiB"_s.arg(bytes / 1024);
    return u"%1 bytes"_s.arg(bytes);
}

} // namespace

HtmlPrepass::Result HtmlPrepass::prepare(const QByteArray& page)
{
    return Scanner(page).run();
}

QString HtmlPrepass::cutText(const Result& result)
{
    switch (result.cut) {
    case Cut::None:
        return {};
    case Cut::Size:
        return u"page cut after %1"_s.arg(sizeText(result.readBytes));
    case Cut::Depth:
        return u"page cut after %1 (nested too deep)"_s.arg(sizeText(result.readBytes));
    case Cut::Nodes:
        return u"page cut after %1 (too many elements)"_s.arg(sizeText(result.readBytes));
    case Cut::Work:
        return u"page cut after %1 (markup too costly to read)"_s.arg(sizeText(result.readBytes));
    }
    return {};
}

} // namespace Quorvane
