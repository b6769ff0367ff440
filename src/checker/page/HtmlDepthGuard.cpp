/*
 * Models the elements an HTML parser would hold open and tallies nodes, greatest depth and scan
 * steps, which limitAt compares with fixed bounds. A tag's name is hashed, its flags are looked up
 * in one table, and it then goes through the foreign content rules or the HTML rules, which close
 * what the tag implies before opening its own element. The state is a stack of open elements and a
 * list of active formatting elements, whose entries outlive their place on the stack so that they
 * can open again; serial numbers tie the two together. Tags and text must come in page order.
 */
#include "checker/page/HtmlDepthGuard.h"

#include <QHash>
#include <algorithm>

namespace Quorvane {

namespace {

// One bit for each trait, so that an element can carry several and a search can take a mask of
// them. The same bits serve as what is looked for and as what stops the search: td is found as a
// Cell and bounds other searches as Scope.
enum Flag : quint32 {
    Void = 1u << 0,         // never holds others
    Special = 1u << 1,      // stops the search of an end tag it does not match
    Formatting = 1u << 2,   // re-opened in new blocks until its own end tag
    Scope = 1u << 3,        // bounds "in scope"
    ClosesP = 1u << 4,      // its start tag closes an open p
    Heading = 1u << 5,      // h1 to h6
    Marker = 1u << 6,       // formatting elements outside it are not re-opened inside
    TableScope = 1u << 7,   // bounds "in table scope"
    Cell = 1u << 8,         // td, th
    Row = 1u << 9,          // tr
    Section = 1u << 10,     // tbody, thead, tfoot
    ListItem = 1u << 11,    // li
    DefItem = 1u << 12,     // dd, dt
    Ignored = 1u << 13,     // html, head, body, frameset: never a new level
    ForeignRoot = 1u << 14, // svg, math
    Breakout = 1u << 15,    // ends foreign content
    RawText = 1u << 16,     // holds only text, read by the scanner
    Ruby = 1u << 17,        // rb, rp, rt, rtc
    Option = 1u << 18,
    Optgroup = 1u << 19,
    ListScope = 1u << 20, // ol, ul
    Button = 1u << 21,
    Anchor = 1u << 22, // a, nobr: a second one ends the first
    Table = 1u << 23,
    Keep = 1u << 24,        // no re-opening of formatting elements before it
    // The flag alone changes nothing in HTML: only the foreign branch of startTag turns it into
    // Open::integration, so a desc outside svg is an ordinary element.
    Integration = 1u << 25, // in svg or math: holds HTML
};

// A row of the table below. Names must be in lower case, as the tags handed in are, because they
// are matched by hash.
struct Known {
    const char* name;
    quint32 flags;
};

// The element classes of the HTML5 tree construction rules that decide depth.
constexpr Known kKnown[] = {
        {"a", Formatting | Anchor},
        {"address", Special | ClosesP | Keep},
        {"applet", Special | Scope | Marker},
        {"area", Special | Void},
        {"article", Special | ClosesP | Keep},
        {"aside", Special | ClosesP | Keep},
        {"b", Formatting | Breakout},
        {"base", Special | Void | Keep},
        {"basefont", Special | Void | Keep},
        {"bgsound", Special | Void | Keep},
        {"big", Formatting | Breakout},
        {"blockquote", Special | ClosesP | Breakout | Keep},
        {"body", Special | Ignored | Breakout},
        {"br", Special | Void | Breakout},
        {"button", Special | Button},
        {"caption", Special | Scope | Marker | Keep},
        {"center", Special | ClosesP | Breakout | Keep},
        {"code", Formatting | Breakout},
        {"col", Special | Void | Keep},
        {"colgroup", Special | Keep},
        {"dd", Special | DefItem | ClosesP | Breakout | Keep},
        {"desc", Integration},
        {"details", Special | ClosesP | Keep},
        {"dialog", ClosesP | Keep},
        {"dir", Special | ClosesP | Keep},
        {"div", Special | ClosesP | Breakout | Keep},
        {"dl", Special | ClosesP | Breakout | Keep},
        {"dt", Special | DefItem | ClosesP | Breakout | Keep},
        {"em", Formatting | Breakout},
        {"embed", Special | Void | Breakout},
        {"fieldset", Special | ClosesP | Keep},
        {"figcaption", Special | ClosesP | Keep},
        {"figure", Special | ClosesP | Keep},
        {"font", Formatting | Breakout},
        {"footer", Special | ClosesP | Keep},
        {"foreignobject", Integration},
        {"form", Special | ClosesP | Keep},
        {"frame", Special | Void | Keep},
        {"frameset", Special | Ignored},
        {"h1", Special | ClosesP | Heading | Breakout | Keep},
        {"h2", Special | ClosesP | Heading | Breakout | Keep},
        {"h3", Special | ClosesP | Heading | Breakout | Keep},
        {"h4", Special | ClosesP | Heading | Breakout | Keep},
        {"h5", Special | ClosesP | Heading | Breakout | Keep},
        {"h6", Special | ClosesP | Heading | Breakout | Keep},
        {"head", Special | Ignored | Breakout},
        {"header", Special | ClosesP | Keep},
        {"hgroup", Special | ClosesP | Keep},
        {"hr", Special | Void | ClosesP | Breakout | Keep},
        {"html", Special | Ignored | Scope | TableScope},
        {"i", Formatting | Breakout},
        {"iframe", Special | RawText | Keep},
        {"image", Void},
        {"img", Special | Void | Breakout},
        {"input", Special | Void},
        {"keygen", Special | Void},
        {"li", Special | ListItem | ClosesP | Breakout | Keep},
        {"link", Special | Void | Keep},
        {"listing", Special | ClosesP | Breakout | Keep},
        {"main", Special | ClosesP | Keep},
        {"marquee", Special | Scope | Marker},
        {"math", ForeignRoot},
        {"menu", Special | ClosesP | Breakout | Keep},
        {"meta", Special | Void | Breakout | Keep},
        {"mi", Integration},
        {"mn", Integration},
        {"mo", Integration},
        {"ms", Integration},
        {"mtext", Integration},
        {"nav", Special | ClosesP | Keep},
        {"nobr", Formatting | Anchor | Breakout},
        {"noembed", Special | RawText | Keep},
        {"noframes", Special | RawText | Keep},
        {"object", Special | Scope | Marker},
        {"ol", Special | ClosesP | ListScope | Breakout | Keep},
        {"optgroup", Optgroup},
        {"option", Option},
        {"p", Special | ClosesP | Breakout | Keep},
        {"param", Special | Void | Keep},
        {"plaintext", Special | ClosesP | Keep},
        {"pre", Special | ClosesP | Breakout | Keep},
        {"rb", Ruby},
        {"rp", Ruby},
        {"rt", Ruby},
        {"rtc", Ruby},
        {"ruby", Breakout},
        {"s", Formatting | Breakout},
        {"script", Special | RawText | Keep},
        {"section", Special | ClosesP | Keep},
        {"select", Special},
        {"small", Formatting | Breakout},
        {"source", Special | Void | Keep},
        {"span", Breakout},
        {"strike", Formatting | Breakout},
        {"strong", Formatting | Breakout},
        {"style", Special | RawText | Keep},
        {"sub", Breakout},
        {"summary", Special | ClosesP | Keep},
        {"sup", Breakout},
        {"svg", ForeignRoot},
        {"table", Special | Scope | TableScope | Table | Breakout | Keep},
        {"tbody", Special | Section | Keep},
        {"td", Special | Scope | Marker | Cell | Keep},
        {"template", Special | Scope | TableScope | Marker | Keep},
        {"textarea", Special | RawText | Keep},
        {"tfoot", Special | Section | Keep},
        {"th", Special | Scope | Marker | Cell | Keep},
        {"thead", Special | Section | Keep},
        {"title", Special | RawText | Keep},
        {"tr", Special | Row | Keep},
        {"track", Special | Void | Keep},
        {"tt", Formatting | Breakout},
        {"u", Formatting | Breakout},
        {"ul", Special | ClosesP | ListScope | Breakout | Keep},
        {"var", Breakout},
        {"wbr", Special | Void},
        {"xmp", Special | RawText | ClosesP},
};

// The fixed seed gives a name the same value in the table, in kP and in the tags read. From here
// on names are compared by this value, not by their characters.
size_t hashOf(QByteArrayView name)
{
    return qHash(name, 0);
}

// Built on the first call and shared by all guards afterwards; it is not changed once built, so
// lookups need no lock.
const QHash<size_t, quint32>& flagTable()
{
    static const QHash<size_t, quint32> table = [] {
        QHash<size_t, quint32> t;
        for (const Known& known : kKnown)
            t.insert(hashOf(QByteArrayView(known.name)), known.flags);
        return t;
    }();
    return table;
}

// An unlisted name gets 0: it opens a level, lets formatting elements re-open before it, and is
// ended by otherEnd.
quint32 flagsOf(size_t name)
{
    return flagTable().value(name, 0);
}

const size_t kP = hashOf("p");

} // namespace

// Only the top of the stack counts. Inside an integration element such as foreignobject the HTML
// rules apply again, though an svg is still open further down.
bool HtmlDepthGuard::inForeignContent() const
{
    return !stack_.empty() && stack_.back().foreign && !stack_.back().integration;
}

HtmlDepthGuard::Limit HtmlDepthGuard::limitAt(qsizetype bytes) const
{
    // deepest_ is a high-water mark, so a page that once went past 1000 levels stays refused even
    // after its elements close.
    if (deepest_ > kMaxDepth)
        return Limit::Depth;
    // The node allowance grows with the bytes read until the fixed cap takes over: after 10,000
    // bytes it is 100,000 + 5,000 = 105,000, and from 800,000 bytes on the cap of 500,000 decides.
    if (nodes_ > kMaxNodes || nodes_ > kNodeAllowance + bytes / 2)
        return Limit::Nodes;
    if (work_ > kWorkAllowance + kWorkPerByte * bytes)
        return Limit::Work;
    return Limit::None;
}

// The one place where the stack grows, hence the one place where deepest_ is updated. Serials are
// handed out in rising order and not reused, which keeps the stack sorted for stackIndexOf.
void HtmlDepthGuard::push(size_t name, quint32 flags, bool foreign, bool integration)
{
    stack_.push_back({name, flags, nextSerial_++, foreign, integration});
    ++nodes_;
    deepest_ = std::max(deepest_, int(stack_.size()));
}

// Removes the element at index and everything above it. active_ is left alone on purpose:
// formatting elements dropped here are the ones reconstruct opens again.
void HtmlDepthGuard::popThrough(qsizetype index)
{
    stack_.resize(size_t(index));
}

// The stack position of the element named, searched from the current node down to the first
// boundary, or -1.
qsizetype HtmlDepthGuard::findInScope(size_t name, quint32 boundaries)
{
    for (qsizetype i = qsizetype(stack_.size()) - 1; i >= 0; --i) {
        // Steps are counted because the parser makes similar scans; many tags on a deep stack show
        // up here as work.
        ++work_;
        const Open& open = stack_[size_t(i)];
        // The match is tested before the boundary, so an element that is itself a boundary can be
        // found: a table is found in table scope. A foreign element of the same name is no match,
        // but may still bound the search.
        if (open.name == name && !open.foreign)
            return i;
        if ((open.flags & boundaries) || (open.foreign && open.integration))
            return -1;
    }
    return -1;
}

// As findInScope, but takes the first element from the top that has one of the wanted flags,
// whatever its name.
qsizetype HtmlDepthGuard::findAnyInScope(quint32 wanted, quint32 boundaries)
{
    for (qsizetype i = qsizetype(stack_.size()) - 1; i >= 0; --i) {
        ++work_;
        const Open& open = stack_[size_t(i)];
        if ((open.flags & wanted) && !open.foreign)
            return i;
        if ((open.flags & boundaries) || (open.foreign && open.integration))
            return -1;
    }
    return -1;
}

// Serials grow from the bottom of the stack to the top, also after an element left its middle.
qsizetype HtmlDepthGuard::stackIndexOf(quint64 serial) const
{
    // The binary search relies on serials rising from bottom to top. The result is -1 when the
    // element has been closed since its serial was noted.
    const auto at = std::lower_bound(stack_.begin(), stack_.end(), serial,
                                     [](const Open& open, quint64 s) { return open.serial < s; });
    return at != stack_.end() && at->serial == serial ? at - stack_.begin() : -1;
}

// Looks strictly above index; the element at index itself does not count.
bool HtmlDepthGuard::specialAbove(qsizetype index) const
{
    for (size_t i = size_t(index) + 1; i < stack_.size(); ++i) {
        if (stack_[i].flags & Special)
            return true;
    }
    return false;
}

// A button bounds the search as well, so in "<p><button><div>" the div leaves the p open and the
// depth becomes 3. Without an open p in scope nothing happens.
void HtmlDepthGuard::closeP()
{
    const qsizetype p = findInScope(kP, Scope | Button);
    if (p >= 0)
        popThrough(p);
}

// A new li (or dd, dt) ends the open one, unless a special element other than address, div and
// p stands between them.
void HtmlDepthGuard::closeListItem(quint32 kind)
{
    static const size_t address = hashOf("address");
    static const size_t div = hashOf("div");
    for (qsizetype i = qsizetype(stack_.size()) - 1; i >= 0; --i) {
        ++work_;
        const Open& open = stack_[size_t(i)];
        if ((open.flags & kind) && !open.foreign) {
            popThrough(i);
            return;
        }
        // In "<ul><li><ul><li>" the inner ul stops the walk here, so the outer li stays open and
        // the lists nest.
        if ((open.flags & Special) && open.name != address && open.name != div && open.name != kP)
            return;
    }
}

// The nearest table ends the search, so the parts of a nested table leave the cell around it open.
void HtmlDepthGuard::closeTablePart(quint32 parts)
{
    const qsizetype at = findAnyInScope(parts, TableScope);
    if (at >= 0)
        popThrough(at);
}

// A cell or row without its row or section in a table gets them implied.
void HtmlDepthGuard::ensureRow(bool withRow)
{
    // Without a table in scope nothing is implied.
    if (findAnyInScope(Table, TableScope) < 0)
        return;
    // An open row is enough to need no section. For "<table><td>" both tests fail, tbody and tr
    // are pushed, and the td lands at depth 4.
    if (findAnyInScope(Section | Row, TableScope) < 0)
        push(hashOf("tbody"), flagsOf(hashOf("tbody")), false);
    if (withRow && findAnyInScope(Row, TableScope) < 0)
        push(hashOf("tr"), flagsOf(hashOf("tr")), false);
}

// Formatting elements closed implicitly since the last marker open again, in order.
void HtmlDepthGuard::reconstruct()
{
    if (active_.empty())
        return;
    // Walks back to the last marker or the last entry still on the stack; what follows that point
    // was closed implicitly and has to open again.
    size_t first = active_.size();
    while (first > 0) {
        ++work_;
        const Active& entry = active_[first - 1];
        if (entry.marker || stackIndexOf(entry.serial) >= 0)
            break;
        --first;
    }
    // In "<p><b><i>x<p>y" the second p closes the first with b and i inside it; the text y then
    // opens both again, so the page makes 8 nodes, not 6.
    for (size_t i = first; i < active_.size(); ++i) {
        ++work_;
        push(active_[i].name, flagsOf(active_[i].name), false);
        // The entry must point to its new element, or the next text would open it yet again.
        active_[i].serial = stack_.back().serial;
    }
}

// At most three alike since the last marker: the earliest goes.
void HtmlDepthGuard::addFormatting(size_t name, size_t key)
{
    // The walk runs backwards, so earliest ends up at the lowest position among those with the
    // same name and attributes.
    int alike = 0;
    qsizetype earliest = -1;
    for (qsizetype i = qsizetype(active_.size()) - 1; i >= 0; --i) {
        ++work_;
        const Active& entry = active_[size_t(i)];
        if (entry.marker)
            break;
        if (entry.name == name && entry.key == key) {
            ++alike;
            earliest = i;
        }
    }
    // With a fourth equal b the first entry leaves the list, which stays at three, while the stack
    // keeps all four open.
    if (alike >= 3)
        active_.erase(active_.begin() + earliest);
    // Takes the serial from the top of the stack, so the element must have been pushed just
    // before.
    active_.push_back({name, key, stack_.back().serial, false});
}

// Drops the entries added since the last marker and the marker itself, or the whole list when it
// holds none.
void HtmlDepthGuard::clearToMarker()
{
    while (!active_.empty()) {
        const bool marker = active_.back().marker;
        active_.pop_back();
        if (marker)
            return;
    }
}

// The end of a formatting element: the adoption agency. Returns false when the element is not
// among the active ones, for the end tag to be read as any other.
bool HtmlDepthGuard::adoptEnd(size_t name)
{
    qsizetype entry = -1;
    for (qsizetype i = qsizetype(active_.size()) - 1; i >= 0; --i) {
        ++work_;
        if (active_[size_t(i)].marker)
            break;
        if (active_[size_t(i)].name == name) {
            entry = i;
            break;
        }
    }
    if (entry < 0)
        return false;
    const qsizetype index = stackIndexOf(active_[size_t(entry)].serial);
    // Already closed implicitly: the end tag only stops it from opening again, and the stack stays
    // as it is.
    if (index < 0) {
        active_.erase(active_.begin() + entry);
        return true;
    }
    for (qsizetype i = qsizetype(stack_.size()) - 1; i > index; --i) {
        ++work_;
        if ((stack_[size_t(i)].flags & Scope) || stack_[size_t(i)].integration)
            return true; // not in scope: ignored
    }
    // Once off the list the element is no longer re-opened. In "<b><div></b>" only the b leaves
    // the stack and the div stays; in "<b><span></b>" both go.
    active_.erase(active_.begin() + entry);
    // With a special element inside it, the parser moves that block out of the formatting
    // element and the depth stays; without, the end tag closes everything down to it.
    if (specialAbove(index))
        stack_.erase(stack_.begin() + index);
    else
        popThrough(index);
    return true;
}

// For elements without a scope rule of their own. A special element in between makes the end tag
// void: in "<span><div></span>" both stay open.
void HtmlDepthGuard::otherEnd(size_t name)
{
    for (qsizetype i = qsizetype(stack_.size()) - 1; i >= 0; --i) {
        ++work_;
        const Open& open = stack_[size_t(i)];
        if (open.name == name) {
            popThrough(i);
            return;
        }
        if (open.flags & Special)
            return;
    }
}

void HtmlDepthGuard::startTag(QByteArrayView name, bool selfClosing, size_t attributesKey)
{
    const size_t hash = hashOf(name);
    const quint32 flags = flagsOf(hash);
    // Each tag is charged the current depth as well as its own scans: at 500 open elements a tag
    // costs at least 501 steps.
    work_ += qint64(stack_.size()) + 1;
    if (inForeignContent()) {
        if (!(flags & Breakout)) {
            ++nodes_;
            if (!selfClosing)
                push(hash, flags, true, flags & Integration);
            return;
        }
        // An HTML tag that ends foreign content closes elements up to the nearest HTML or
        // integration element: after "<svg><g><div>" only the div is open.
        while (inForeignContent())
            stack_.pop_back();
    }
    htmlStart(hash, flags, attributesKey);
    // "<svg/>" holds nothing, so the level just pushed goes again. In HTML content the slash means
    // nothing elsewhere: "<div/>" stays open.
    if (selfClosing && (flags & ForeignRoot) && !stack_.empty() && stack_.back().name == hash)
        stack_.pop_back();
}

// The order matters: implied closings come first, as they may take formatting elements off the
// stack, then reconstruct puts those back, and only then is the new element pushed on top.
void HtmlDepthGuard::htmlStart(size_t name, quint32 flags, size_t key)
{
    if (flags & Ignored)
        return;
    if (flags & ListItem)
        closeListItem(ListItem);
    if (flags & DefItem)
        closeListItem(DefItem);
    if (flags & ClosesP)
        closeP();
    // Only a heading directly on top is closed; with a span in between, the new heading nests.
    if ((flags & Heading) && !stack_.empty() && (stack_.back().flags & Heading))
        stack_.pop_back();
    if (flags & Cell) {
        closeTablePart(Cell);
        ensureRow(true);
    }
    if (flags & Row) {
        closeTablePart(Cell | Row);
        ensureRow(false);
    }
    if (flags & Section)
        closeTablePart(Cell | Row | Section);
    // In "<a>x<a>" the first a is closed here, so the second is again at depth 1. One of the same
    // name still in scope afterwards is taken out alone, leaving what it held.
    if ((flags & Anchor) && adoptEnd(name)) {
        const qsizetype left = findInScope(name, Scope);
        if (left >= 0)
            stack_.erase(stack_.begin() + left);
    }
    // Option goes before optgroup: in "<optgroup><option><optgroup>" closing the option brings the
    // old optgroup to the top, where the next test closes it too.
    if ((flags & (Option | Optgroup)) && !stack_.empty() && (stack_.back().flags & Option))
        stack_.pop_back();
    if ((flags & Optgroup) && !stack_.empty() && (stack_.back().flags & Optgroup))
        stack_.pop_back();
    if ((flags & Ruby) && !stack_.empty() && (stack_.back().flags & Ruby))
        stack_.pop_back();
    if (!(flags & Keep))
        reconstruct();
    // A node but no level. This comes after reconstruct, since an img or br also re-opens
    // formatting elements.
    if (flags & (Void | RawText)) {
        ++nodes_;
        return;
    }
    push(name, flags, flags & ForeignRoot);
    if (flags & Formatting)
        addFormatting(name, key);
    // A default Active is a marker. It follows the element's own push, so formatting opened
    // outside is hidden from reconstruct until clearToMarker.
    if (flags & Marker)
        active_.push_back({});
}

void HtmlDepthGuard::endTag(QByteArrayView name)
{
    const size_t hash = hashOf(name);
    const quint32 flags = flagsOf(hash);
    work_ += qint64(stack_.size()) + 1;
    // In foreign content an end tag closes the foreign element of its name, if one is open
    // above the HTML around it.
    for (qsizetype i = qsizetype(stack_.size()) - 1; i >= 0 && stack_[size_t(i)].foreign; --i) {
        ++work_;
        if (stack_[size_t(i)].name == hash) {
            popThrough(i);
            return;
        }
        // The integration element's own end tag has been tested by now; any other name is left to
        // the HTML rules.
        if (stack_[size_t(i)].integration)
            break;
    }
    htmlEnd(hash, flags);
}

void HtmlDepthGuard::htmlEnd(size_t name, quint32 flags)
{
    if (flags & (Ignored | Void)) {
        if (flags & Void)
            ++nodes_; // </br> is a br
        return;
    }
    // When the list has no such entry, the tag falls through to otherEnd below.
    if ((flags & Formatting) && adoptEnd(name))
        return;
    qsizetype at = -1;
    if (name == kP) {
        at = findInScope(kP, Scope | Button);
        if (at < 0)
            ++nodes_; // an empty p
    } else if (flags & ListItem) {
        // A list bounds this search, so "</li>" inside a nested ul does not close the li around
        // that ul.
        at = findInScope(name, Scope | ListScope);
    } else if (flags & Heading) {
        // Any heading's end tag closes whichever heading is open in scope: "</h2>" ends an h1.
        at = findAnyInScope(Heading, Scope);
    } else if (flags & (Cell | Row | Section | Table)) {
        at = findInScope(name, TableScope);
    } else if (flags & Special) {
        at = findInScope(name, Scope);
    } else {
        otherEnd(name);
        return;
    }
    if (at >= 0)
        popThrough(at);
    // Only when an element was really closed: a stray "</td>" must not drop the formatting entries
    // of the content around it.
    if (at >= 0 && (flags & Marker))
        clearToMarker();
}

// Text re-opens formatting elements first, so a single letter can add many nodes. Foreign content
// re-opens none.
void HtmlDepthGuard::text()
{
    ++nodes_;
    ++work_;
    if (!inForeignContent())
        reconstruct();
}

// For nodes such as comments, which neither open a level nor re-open formatting elements.
void HtmlDepthGuard::otherNode()
{
    ++nodes_;
    ++work_;
}

} // namespace Quorvane
