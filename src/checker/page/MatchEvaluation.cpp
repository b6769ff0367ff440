#include "checker/page/MatchEvaluation.h"

#include "store/table/LineList.h"
#include "text/ByteText.h"
#include "text/FastStrings.h"

#include <QRegularExpression>
#include <utility>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {

// Each step hands its text on, so that the steps that can work in the text's own buffer do.
QByteArray removeAll(QByteArray&& text, char c)
{
    return FastAnsiReplace(std::move(text), QByteArray(1, c), QByteArray(), rfReplaceAll);
}

QByteArray removeLineBreaks(QByteArray&& text)
{
    return removeAll(removeAll(std::move(text), '\r'), '\n');
}

} // namespace

namespace MatchEvaluation {

QByteArray memoListText(const QString& memo)
{
    return LineList::join(LineList::split(memo)).toUtf8();
}

bool minimumIsAddress(const QString& shortCheck)
{
    const QString text = shortCheck.trimmed().toLower();
    if (text.contains(u"://") || text.contains(u"www."))
        return true;
    // A host name alone, or with a path: labels of letters, digits and hyphens joined by dots,
    // the last one of two letters or more; no blank anywhere. "Node.js" is one, and so may be
    // shown as text: the hint says "only where the page shows it as text", which stays true.
    static const QRegularExpression host(u"^[a-z0-9-]+(\\.[a-z0-9-]+)*\\.[a-z]{2,}(/\\S*)?$"_s);
    return host.match(text).hasMatch();
}

StatusCode statusCodeFor(bool shortFound, bool longFound, bool hasPreferred)
{
    if (longFound)
        return shortFound ? StatusCode::BothFound : StatusCode::OnlyPreferredFound;
    if (hasPreferred)
        return shortFound ? StatusCode::OnlyMinimumFound : StatusCode::NeitherFound;
    return shortFound ? StatusCode::MinimumFound : StatusCode::MinimumMissing;
}

MatchResult evaluate(const QByteArray& page, const QString& shortCheck, const QString& longCheck,
                     bool crunch)
{
    // The order matters: removals and tag stripping can join bytes into new UTF-8 letters,
    // which the second lower-casing of the page and of the preferred code then folds.
    QByteArray pageText = ByteText::lowerCase(page);
    QByteArray shortText = ByteText::lowerCase(shortCheck.toUtf8());
    QByteArray longText = memoListText(longCheck);
    shortText = removeLineBreaks(std::move(shortText));
    longText = removeLineBreaks(std::move(longText));
    pageText = removeLineBreaks(std::move(pageText));
    if (crunch) {
        pageText = removeAll(std::move(pageText), ' ');
        longText = removeAll(std::move(longText), ' ');
        shortText = removeAll(std::move(shortText), ' ');
        pageText = ByteText::stripTags(std::move(pageText));
        longText = ByteText::stripTags(std::move(longText));
        shortText = ByteText::stripTags(std::move(shortText));
    }
    longText = ByteText::lowerCase(std::move(longText));
    pageText = ByteText::lowerCase(std::move(pageText));

    MatchResult result;
    result.shortFound = ByteText::searchPosition(shortText, pageText) != 0;
    result.longFound = ByteText::searchPosition(longText, pageText) != 0;
    result.hasPreferred = !longCheck.isEmpty();
    result.statusCode = statusCodeFor(result.shortFound, result.longFound, result.hasPreferred);
    return result;
}

} // namespace MatchEvaluation

} // namespace Quorvane
