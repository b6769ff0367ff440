/*
 * Decides whether a page contains the short and the preferred code, and turns the answer into a
 * status code. evaluate() puts the page and both codes through the same removals before a plain
 * search, since a blank or line break left in only one of them would prevent a match.
 */
#include "checker/MatchEvaluation.h"

#include "text/ByteText.h"
#include "text/FastStrings.h"

namespace {

QByteArray removeAll(const QByteArray& text, char c)
{
    return FastAnsiReplace(text, QByteArray(1, c), QByteArray(), rfReplaceAll);
}

QByteArray removeLineBreaks(const QByteArray& text)
{
    return removeAll(removeAll(text, '\r'), '\n');
}

} // namespace

namespace MatchEvaluation {

// Ends each line with CR LF, the last one included, and stops at the first NUL: "a\nb" becomes
// "a\r\nb\r\n". An empty memo gives an empty text.
QByteArray memoListText(const QString& memo)
{
    const QByteArray bytes = memo.toUtf8();
    const qsizetype end = bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0');
    QByteArray text;
    text.reserve(end + end / 8 + 2);
    qsizetype lineStart = 0;
    while (lineStart < end) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < end && bytes[lineEnd] != '\r' && bytes[lineEnd] != '\n')
            ++lineEnd;
        text.append(bytes.constData() + lineStart, lineEnd - lineStart);
        text.append("\r\n", 2);
        // A CR LF pair is one line break; a lone CR or LF counts as one too.
        if (lineEnd < end && bytes[lineEnd] == '\r' && lineEnd + 1 < end && bytes[lineEnd + 1] == '\n')
            ++lineEnd;
        lineStart = lineEnd + 1;
    }
    return text;
}

// hasPreferred only matters when the long code was not found: with the short one found, the result
// is then 4 if a preferred code was given and 7 if not.
int statusCodeFor(bool shortFound, bool longFound, bool hasPreferred)
{
    if (longFound)
        return shortFound ? 2 : 3;
    if (hasPreferred)
        return shortFound ? 4 : 1;
    return shortFound ? 7 : 6;
}

MatchResult evaluate(const QByteArray& page, const QString& shortCheck, const QString& longCheck,
                     bool crunch)
{
    // The order matters: removals and tag stripping can join bytes into new UTF-8 letters,
    // which the second lower-casing of the page and of the preferred code then folds.
    QByteArray pageText = ByteText::lowerCase(page);
    QByteArray shortText = ByteText::lowerCase(shortCheck.toUtf8());
    const QByteArray listText = memoListText(longCheck);
    shortText = removeLineBreaks(shortText);
    // Takes out the line ends memoListText() has just written; its cut at the first NUL remains.
    QByteArray longText = removeLineBreaks(listText);
    pageText = removeLineBreaks(pageText);
    if (crunch) {
        pageText = removeAll(pageText, ' ');
        longText = removeAll(longText, ' ');
        shortText = removeAll(shortText, ' ');
        pageText = ByteText::stripTags(pageText);
        longText = ByteText::stripTags(longText);
        shortText = ByteText::stripTags(shortText);
    }
    longText = ByteText::lowerCase(longText);
    pageText = ByteText::lowerCase(pageText);

    MatchResult result;
    result.shortFound = ByteText::searchPosition(shortText, pageText) != 0;
    result.longFound = ByteText::searchPosition(longText, pageText) != 0;
    // Tests the code as entered, not the reduced longText, so a memo holding nothing but line
    // breaks still counts as a preferred code.
    result.hasPreferred = !longCheck.isEmpty();
    result.statusCode = statusCodeFor(result.shortFound, result.longFound, result.hasPreferred);
    return result;
}

} // namespace MatchEvaluation
