#pragma once

#include "text/StatusCode.h"

#include <QByteArray>
#include <QString>

namespace Quorvane {

// The verdict on one fetched page.
struct MatchResult {
    bool shortFound = false;   // the minimum text (ShortCheck) was found
    bool longFound = false;    // the preferred code (LongCheck) was found
    bool hasPreferred = false; // the stored LongCheck memo holds any text at all
    StatusCode statusCode = StatusCode::NotChecked;
};

// Normalises a page and a partner's two check texts, searches the page for both and chooses
// the status code. Pure: touches neither the table nor the window.
namespace MatchEvaluation {

// page: the bytes received; shortCheck: the ShortCheck field; longCheck: the LongCheck memo as
// stored; crunch: whether blanks and tags are removed as well.
MatchResult evaluate(const QByteArray& page, const QString& shortCheck, const QString& longCheck,
                     bool crunch);

// The verdict on what was found. Finding the preferred code implies that there is one.
StatusCode statusCodeFor(bool shortFound, bool longFound, bool hasPreferred);

// Whether a minimum text is an address (it holds "://" or "www.", or it is a host name with a
// path, say bluewidgets.example/links): with crunch, the page's tags and the addresses in its
// links go before the search, so such a text is found only where the page shows it as text.
bool minimumIsAddress(const QString& shortCheck);

// The memo as the run's line list gives it back: split into lines at CR LF, CR or LF (a NUL
// ends the text), every line followed by CR LF.
QByteArray memoListText(const QString& memo);

} // namespace MatchEvaluation

} // namespace Quorvane
