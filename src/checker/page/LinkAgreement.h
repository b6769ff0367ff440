#pragma once

#include "checker/page/AgreedLink.h"
#include "checker/page/LinkReport.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace Quorvane {

// The agreed link against the one the page carries: for its target, its anchor text and whether
// it is followed, each as agreed, different (with what was found and how it differs) or unknown
// (no agreed link to compare with, or no link found: the status code says that). Information
// beside the status code and the link report's word, which it never changes.
struct LinkAgreement {
    enum class State {
        Unknown,
        AsAgreed,
        Differs
    };
    // One thing agreed on.
    struct Point {
        State state = State::Unknown;
        QString found; // what the page has, when it differs
        QString how;   // how it differs: "wrong target (http for https)", "nofollow added"
        QJsonObject toJson() const;
    };

    Point target;
    Point anchor;
    Point follow;

    // How the found link differs from the agreed one, one phrase a difference ("wrong target
    // (www. added)", "wrong anchor", "nofollow added", "link hidden (display:none on <div>)");
    // empty when nothing is known to differ.
    QStringList differences() const;
    // {"target": {...}, "anchor": {...}, "follow": {...}}, each {"state": "as_agreed"},
    // {"state": "unknown"} or {"state": "differs", "found": ..., "how": ...}.
    QJsonObject toJson() const;

    // The agreed link (from the partner's preferred code) against the link report's link.
    static LinkAgreement compare(const std::optional<AgreedLink>& agreed, const LinkReport& found);
};

} // namespace Quorvane
