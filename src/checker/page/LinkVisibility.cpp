#include "checker/page/LinkVisibility.h"

#include "checker/page/InlineStyle.h"

#include <gumbo.h>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {

// Positions from which nothing of an element is on the screen.
constexpr double kOffScreen = -1000;
// A first line indented this far starts out of sight.
constexpr double kIndentedAway = -999;
// The longest element name kept in the reason: a page may make up names of any length.
constexpr qsizetype kMaxTagName = 32;

QString tagName(const GumboElement& element)
{
    if (element.tag != GUMBO_TAG_UNKNOWN)
        return QString::fromUtf8(gumbo_normalized_tagname(element.tag));
    GumboStringPiece name = element.original_tag;
    gumbo_tag_from_original_text(&name);
    const QString written = QString::fromUtf8(name.data, qsizetype(name.length)).toLower();
    return written.size() > kMaxTagName ? written.left(kMaxTagName) + u'\u2026' : written;
}

// What is still open on the way up: properties that descendants inherit are decided by the
// declaration nearest the link, so a child's "visibility:visible" shows it inside a hidden
// parent, and a font size set on the link outweighs a "font-size:0" around it.
struct Inherited {
    bool visibilityDecided = false;
    bool fontSizeDecided = false;
    bool indentDecided = false;
};

bool isInheritKeyword(const QString& value)
{
    return value == u"inherit"_s || value == u"unset"_s;
}

// A font size taken from the parent's: relative units and keywords scale a zero to zero.
bool isRelativeSize(const QString& value)
{
    return isInheritKeyword(value) || value.endsWith(u'%') || value.endsWith(u"em"_s)
            || value.endsWith(u"ex"_s) || value.endsWith(u"ch"_s) || value == u"larger"_s
            || value == u"smaller"_s;
}

bool isFarOff(const InlineStyle& style, QStringView property)
{
    const std::optional<double> pixels = InlineStyle::pixels(style.value(property));
    return pixels && *pixels <= kOffScreen;
}

// The rule of one element's style that hides it and what it holds, or empty.
QString hidingRule(const InlineStyle& style, Inherited& open)
{
    if (style.value(u"display").toLower() == u"none"_s)
        return u"display:none"_s;
    const QString visibility = style.value(u"visibility").toLower();
    if (!open.visibilityDecided && !visibility.isEmpty() && !isInheritKeyword(visibility)) {
        if (visibility == u"hidden"_s || visibility == u"collapse"_s)
            return u"visibility:"_s + visibility;
        open.visibilityDecided = true;
    }
    const QString fontSize = style.value(u"font-size").toLower();
    if (!open.fontSizeDecided && !fontSize.isEmpty()) {
        if (InlineStyle::isZero(fontSize))
            return u"font-size:0"_s;
        open.fontSizeDecided = !isRelativeSize(fontSize);
    }
    const QString indent = style.value(u"text-indent");
    if (!open.indentDecided && !indent.isEmpty() && !isInheritKeyword(indent)) {
        const std::optional<double> pixels = InlineStyle::pixels(indent);
        if (pixels && *pixels <= kIndentedAway)
            return u"off-screen"_s;
        open.indentDecided = true;
    }
    const QString position = style.value(u"position").toLower();
    if ((position == u"absolute"_s || position == u"fixed"_s)
        && (isFarOff(style, u"left") || isFarOff(style, u"top")))
        return u"off-screen"_s;
    return {};
}

} // namespace

QString LinkVisibility::hiddenBy(const GumboNode* link)
{
    Inherited open;
    for (const GumboNode* node = link; node && node->type == GUMBO_NODE_ELEMENT;
         node = node->parent) {
        const GumboElement& element = node->v.element;
        if (element.tag == GUMBO_TAG_BODY || element.tag == GUMBO_TAG_HTML)
            break;
        const GumboAttribute* styleAttribute = gumbo_get_attribute(&element.attributes, "style");
        const InlineStyle style(styleAttribute ? QString::fromUtf8(styleAttribute->value)
                                               : QString());
        // The hidden attribute is a display:none that the element's own style can undo.
        const QString display = style.value(u"display").toLower();
        if (gumbo_get_attribute(&element.attributes, "hidden")
            && (display.isEmpty() || display == u"none"_s))
            return u"hidden attribute on <%1>"_s.arg(tagName(element));
        const QString rule = styleAttribute ? hidingRule(style, open) : QString();
        if (!rule.isEmpty())
            return u"%1 on <%2>"_s.arg(rule, tagName(element));
    }
    return {};
}

} // namespace Quorvane
