#pragma once

#include <QByteArrayView>

namespace Quorvane {

// How much of a page the HTML parser may be given. Tree building costs gumbo time in proportion
// to the depth of open elements for every tag (ten thousand nested <div>s take seconds, forty
// thousand minutes), so a hostile page could hold a run for ever. A rough scan of the tags
// estimates the depth (void elements, self-closed tags and elements closed implicitly, such as
// <p> or <li>, do not count) and ends the parseable part where the depth passes kMaxDepth or
// the work summed over all tags passes kMaxWork. Real pages stay far below both.
class HtmlDepthGuard
{
public:
    static constexpr int kMaxDepth = 512;
    static constexpr qint64 kMaxWork = 20'000'000;

    // The length of the page's leading part that may be parsed.
    static qsizetype parseableLength(QByteArrayView html);

private:
    static bool opensLevel(QByteArrayView name, bool selfClosed);
    static qsizetype skipRawText(QByteArrayView html, qsizetype from, QByteArrayView name);
};

} // namespace Quorvane
