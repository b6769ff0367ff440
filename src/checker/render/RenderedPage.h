#pragma once

#include <QByteArray>
#include <QString>

namespace Quorvane {

// What became of one page loaded in the browser engine: the document its scripts built, as the
// engine wrote it out (UTF-8), or why there is none.
struct RenderedPage {
    enum class Outcome {
        Rendered,   // the page loaded and its scripts settled, or their time was up
        CutAtLimit, // the engine was still busy at the time limit and was ended: no document
        Cancelled,  // the run ended before the render did
        Failed      // the engine could not start, or could not load the page
    };
    Outcome outcome = Outcome::Failed;
    QByteArray document;
    QString failure; // why there is no document; empty when there is one
    // The page was still loading or its scripts still busy when the document was written out,
    // as it stood then.
    bool unsettled = false;

    bool hasDocument() const { return outcome == Outcome::Rendered; }
};

} // namespace Quorvane
