/*
 * Reduces a snippet of HTML to the target, text and rel of its first link. The snippet is parsed
 * into a tree, the tree is searched for the link's node, and PageLinks reads text and rel from
 * that node.
 */
#include "checker/page/AgreedLink.h"

#include "checker/page/GumboDocument.h"
#include "checker/page/PageLinks.h"

#include <QUrl>
#include <gumbo.h>
#include <vector>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {

QString attributeOf(const GumboElement& element, const char* name)
{
    const GumboAttribute* attribute = gumbo_get_attribute(&element.attributes, name);
    return attribute ? QString::fromUtf8(attribute->value) : QString();
}

// The node must be a document or an element: for other types v.element is not the union member in
// use.
const GumboVector& childrenOf(const GumboNode* node)
{
    return node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
}

// The first <a href> in document order, walked without recursion.
const GumboNode* firstLink(const GumboNode* root)
{
    std::vector<const GumboNode*> stack{root};
    while (!stack.empty()) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT)
            continue;
        if (node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == GUMBO_TAG_A
            && gumbo_get_attribute(&node->v.element.attributes, "href") != nullptr)
            return node;
        const GumboVector& children = childrenOf(node);
        // Pushed last to first, so the first child is popped next and its whole subtree is
        // searched before its siblings.
        for (unsigned int i = children.length; i > 0; --i)
            stack.push_back(static_cast<const GumboNode*>(children.data[i - 1]));
    }
    return nullptr;
}

} // namespace

std::optional<AgreedLink> AgreedLink::of(const QString& preferredCode)
{
    // Spares the parse when no link is possible; "<abbr>" passes too and ends at the null check
    // below.
    if (!preferredCode.contains(u"<a"_s, Qt::CaseInsensitive))
        return std::nullopt;
    // Owns the nodes, so it must outlive link.
    const GumboDocument document(preferredCode.toUtf8());
    const GumboNode* link = firstLink(document.root());
    if (link == nullptr)
        return std::nullopt;
    const QUrl url(attributeOf(link->v.element, "href").trimmed());
    const bool web = url.isValid() && (url.scheme() == u"http"_s || url.scheme() == u"https"_s)
            && !url.host().isEmpty();
    return AgreedLink{
            web ? url.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded) : QString(),
            PageLinks::anchorText(link), PageLinks::relTokens(attributeOf(link->v.element, "rel"))};
}

} // namespace Quorvane
