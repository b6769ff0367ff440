#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace Quorvane {

// The link a partner agreed to carry, read from the preferred code the user gave it: its first
// <a href>, with the address it points to, its text (blanks collapsed, an image's alt text
// standing in for the image, as the link report reads a page's links) and its rel tokens among
// nofollow, sponsored and ugc. The code is parsed as an HTML5 fragment, so entities are decoded
// and a link in a comment is no link.
struct AgreedLink {
    QString target;  // absolute http or https address as written; empty when not absolute
    QString anchor;  // the link's text, at most PageLinks::kMaxAnchor characters
    QStringList rel; // lower case, each once

    // The first link of the code, or nothing when the code holds none.
    static std::optional<AgreedLink> of(const QString& preferredCode);
};

} // namespace Quorvane
