/*
 * Turns HTML into a plain tree that tests can search. parseHtml lets gumbo parse the bytes, then
 * convert copies the nodes into DomNode values, and findAll and byId walk that copy. The pointers
 * they return point into the searched tree, so it must stay alive while they are used.
 */
#include "report/ReportDom.h"

#include "checker/page/GumboDocument.h"

#include <gumbo.h>

using namespace Qt::StringLiterals;

namespace {

QString tagName(const GumboElement& element)
{
    if (element.tag != GUMBO_TAG_UNKNOWN)
        return QString::fromUtf8(gumbo_normalized_tagname(element.tag)).toLower();
    // Gumbo has no normalized name for a tag it doesn't know, so the name is cut out of the source
    // text. The call narrows the piece in place, hence the copy, and the piece isn't null
    // terminated, hence the length.
    GumboStringPiece piece = element.original_tag;
    gumbo_tag_from_original_text(&piece);
    return QString::fromUtf8(piece.data, qsizetype(piece.length)).toLower();
}

DomNode convert(const GumboNode& node)
{
    DomNode out;
    switch (node.type) {
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_WHITESPACE:
    case GUMBO_NODE_CDATA:
        out.text = QString::fromUtf8(node.v.text.text);
        return out;
    // A comment stays in the tree as an empty node, which adds nothing to textContent.
    case GUMBO_NODE_COMMENT:
        return out;
    case GUMBO_NODE_DOCUMENT:
        out.tag = u"#document"_s;
        for (unsigned i = 0; i < node.v.document.children.length; ++i)
            out.children.push_back(
                    convert(*static_cast<const GumboNode*>(node.v.document.children.data[i])));
        return out;
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE:
        break;
    }
    const GumboElement& element = node.v.element;
    out.tag = tagName(element);
    for (unsigned i = 0; i < element.attributes.length; ++i) {
        const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
        out.attributes.insert(QString::fromUtf8(attribute->name).toLower(),
                              QString::fromUtf8(attribute->value));
    }
    for (unsigned i = 0; i < element.children.length; ++i)
        out.children.push_back(convert(*static_cast<const GumboNode*>(element.children.data[i])));
    return out;
}

// A node is tested before its children, so results come in document order, and the node searched
// from can be among them.
void collect(const DomNode& node, const std::function<bool(const DomNode&)>& test,
             QList<const DomNode*>& found)
{
    if (node.isElement() && test(node))
        found.append(&node);
    for (const DomNode& child : node.children)
        collect(child, test, found);
}

} // namespace

QStringList DomNode::classes() const
{
    return attribute(u"class"_s).split(u' ', Qt::SkipEmptyParts);
}

QString DomNode::textContent() const
{
    QString out = text;
    for (const DomNode& child : children)
        out += child.textContent();
    return out;
}

QList<const DomNode*> DomNode::findAll(const std::function<bool(const DomNode&)>& test) const
{
    QList<const DomNode*> found;
    collect(*this, test, found);
    return found;
}

QList<const DomNode*> DomNode::findAll(const QString& tagName, const QString& className) const
{
    return findAll([&](const DomNode& node) {
        return node.tag == tagName && (className.isEmpty() || node.hasClass(className));
    });
}

const DomNode* DomNode::byId(const QString& id) const
{
    const QList<const DomNode*> found
            = findAll([&](const DomNode& node) { return node.attribute(u"id"_s) == id; });
    // An id used twice gives null just like a missing one, so a lookup also checks that the id is
    // unique.
    return found.size() == 1 ? found.first() : nullptr;
}

DomNode parseHtml(const QByteArray& utf8)
{
    const Quorvane::GumboDocument document(utf8);
    // The strings are copied during the conversion, so the result outlives the local gumbo
    // document.
    return convert(*document.root());
}
