#pragma once

#include <QByteArrayView>
#include <vector>

namespace Quorvane {

// An estimate of the tree an HTML5 parser builds from a page, kept tag by tag in one pass, to
// bound what the parse costs before it starts. Gumbo's tree builder spends time in proportion to
// the depth of open elements for many tags, and memory for every node, including the formatting
// elements it opens again in every new block after they were closed implicitly: a page of a few
// kilobytes can ask for gigabytes. The guard follows the rules that decide depth and node count:
// an end tag closes up to its element within that element's scope, and is ignored outside it; p,
// li, dd, dt, cells, rows and options are closed by what follows them; formatting elements are
// re-opened where the parser re-opens them, at most three alike; foreign content (svg, math)
// honours self-closing tags. Where it simplifies it errs on the deep side, never by counting an
// element that the parser closes as open for the rest of the page.
class HtmlDepthGuard
{
public:
    enum class Limit {
        None,
        Depth,
        Nodes,
        Work
    };

    static constexpr int kMaxDepth = 1000;
    // The depth beyond which browsers nest no further (Blink's limit): an element opened deeper
    // is attached at this depth, beside the last one (see HtmlPrepass).
    static constexpr int kBrowserDepth = 512;
    // About 200 bytes of parse tree each: the tree of one page stays near 100 MiB, so that two
    // judged at once leave room for the pages in flight within a run's memory budget. Markup
    // spells at most one node in two bytes ("x<p>"); only elements opened again by the parser
    // make more, and those are allowed a little beyond that.
    static constexpr qint64 kMaxNodes = 500'000;
    static constexpr qint64 kNodeAllowance = 100'000;
    // Steps of the parser's scans over open elements: an ordinary page needs a few per byte.
    static constexpr qint64 kWorkPerByte = 16;
    static constexpr qint64 kWorkAllowance = 16'000'000;

    // name in lower case; attributesKey tells formatting elements with other attributes apart.
    void startTag(QByteArrayView name, bool selfClosing, size_t attributesKey);
    void endTag(QByteArrayView name);
    void text();
    void otherNode();

    // Whether a bound is passed, with bytes the size of the page read so far.
    Limit limitAt(qsizetype bytes) const;
    // Inside svg or math, where tags may close themselves and no element holds raw text.
    bool inForeignContent() const;
    int depth() const { return int(stack_.size()); }

private:
    struct Open {
        size_t name;
        quint32 flags;
        quint64 serial;
        bool foreign;
        bool integration; // foreign, but holds HTML
    };
    struct Active {
        size_t name = 0;
        size_t key = 0;
        quint64 serial = 0;
        bool marker = true;
    };

    void push(size_t name, quint32 flags, bool foreign, bool integration = false);
    void popThrough(qsizetype index);
    qsizetype findInScope(size_t name, quint32 boundaries);
    qsizetype findAnyInScope(quint32 wanted, quint32 boundaries);
    qsizetype stackIndexOf(quint64 serial) const;
    bool specialAbove(qsizetype index) const;
    void closeP();
    void closeListItem(quint32 kind);
    void closeTablePart(quint32 parts);
    void ensureRow(bool withRow);
    void reconstruct();
    void addFormatting(size_t name, size_t key);
    void clearToMarker();
    bool adoptEnd(size_t name);
    void otherEnd(size_t name);
    void htmlStart(size_t name, quint32 flags, size_t key);
    void htmlEnd(size_t name, quint32 flags);

    std::vector<Open> stack_;
    std::vector<Active> active_;
    quint64 nextSerial_ = 1;
    qint64 nodes_ = 0;
    qint64 work_ = 0;
    int deepest_ = 0;
};

} // namespace Quorvane
