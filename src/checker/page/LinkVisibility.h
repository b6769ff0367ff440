#pragma once

#include <QString>

struct GumboInternalNode;

namespace Quorvane {

// Whether a link in gumbo's tree is hidden from the reader by its markup: the link or one of
// its ancestors below <body> has the hidden attribute or an inline style that hides it. A whole
// page kept hidden until its scripts show it (a hidden <body>) hides no link in particular.
class LinkVisibility
{
public:
    // Why the link is hidden, naming the rule and the element that carries it ("display:none on
    // <div>", "hidden attribute on <p>", "off-screen on <a>"); empty when it is visible.
    static QString hiddenBy(const GumboInternalNode* link);
};

} // namespace Quorvane
