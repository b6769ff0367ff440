/*
 * Turns the text of a style attribute into a table of property and value, and reads lengths out of
 * such values. The constructor splits the text into declarations and hands them to add() in their
 * written order, which decides which of several for one property stays. Lookups then only read the
 * table. The length readers are static and use nothing of it, so they take any text.
 */
#include "checker/page/InlineStyle.h"

#include <QRegularExpression>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {

// The text without its comments (each a blank, as it separates what is around it), split at the
// semicolons that are neither quoted nor inside parentheses.
QStringList declarationTexts(QStringView text)
{
    QStringList pieces;
    QString piece;
    QChar quote;
    int depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            piece += c;
            // A backslash takes the next character with it, so an escaped quote does not close the
            // string.
            if (c == u'\\' && i + 1 < text.size())
                piece += text[++i];
            else if (c == quote)
                quote = QChar();
        } else if (c == u'/' && i + 1 < text.size() && text[i + 1] == u'*') {
            const qsizetype end = text.indexOf(u"*/"_s, i + 2);
            // Left on the comment's closing '/', which the loop's own step then passes; a comment
            // never closed swallows the rest.
            i = end < 0 ? text.size() : end + 1;
            piece += u' ';
        } else if (c == u'"' || c == u'\'') {
            quote = c;
            piece += c;
        } else if (c == u';' && depth == 0) {
            pieces.append(piece);
            piece.clear();
        } else {
            // Depth stays at 0 on a stray ')', so that later semicolons still split.
            depth += c == u'(' ? 1 : c == u')' && depth > 0 ? -1 : 0;
            piece += c;
        }
    }
    // The last declaration needs no semicolon; an empty piece is dropped by add().
    pieces.append(piece);
    return pieces;
}

} // namespace

InlineStyle::InlineStyle(QStringView text)
{
    for (const QString& declaration : declarationTexts(text))
        add(declaration);
}

void InlineStyle::add(QStringView declaration)
{
    const qsizetype colon = declaration.indexOf(u':');
    if (colon <= 0)
        return;
    // Lower case here is what lets value() and declares() look names up as given, in lower case.
    const QString property = declaration.left(colon).trimmed().toString().toLower();
    QString value = declaration.mid(colon + 1).toString().simplified();
    if (property.isEmpty() || property.contains(u' '))
        return;
    // One per thread: pages are judged on several threads at once.
    thread_local const QRegularExpression important(u"\\s*!\\s*important$"_s,
                                                    QRegularExpression::CaseInsensitiveOption);
    // The pattern takes the blanks before the '!' too: "red ! important" is cut to "red".
    const QRegularExpressionMatch match = important.match(value);
    const bool isImportant = match.hasMatch();
    if (isImportant)
        value.truncate(match.capturedStart());
    if (value.isEmpty())
        return;
    const auto known = declarations_.constFind(property);
    // Only a plain declaration after an important one is refused; in the other cases the later one
    // replaces the earlier.
    if (known != declarations_.cend() && known->important && !isImportant)
        return;
    declarations_.insert(property, {value, isImportant});
}

QString InlineStyle::value(QStringView property) const
{
    return declarations_.value(property.toString()).value;
}

bool InlineStyle::declares(QStringView property) const
{
    return declarations_.contains(property.toString());
}

std::optional<double> InlineStyle::pixels(QStringView length)
{
    thread_local const QRegularExpression dimension(
            u"^([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:e[+-]?\\d+)?)(px|pt|pc|in|cm|mm|q|em|rem)?$"_s,
            QRegularExpression::CaseInsensitiveOption);
    // The pattern spans the whole text, so "10px 5px" or "50%" gives nothing, not a partial
    // number.
    const QRegularExpressionMatch match = dimension.match(length.trimmed().toString());
    if (!match.hasMatch())
        return std::nullopt;
    const double number = match.capturedView(1).toDouble();
    const QString unit = match.captured(2).toLower();
    static const QHash<QString, double> perUnit{
            {u""_s, 1},    {u"px"_s, 1},         {u"pt"_s, 96.0 / 72}, {u"pc"_s, 16},
            {u"in"_s, 96}, {u"cm"_s, 96 / 2.54}, {u"mm"_s, 96 / 25.4}, {u"q"_s, 96 / 101.6},
            {u"em"_s, 16}, {u"rem"_s, 16}};
    // For example "12pt" is 12 * 96 / 72 = 16 pixels.
    return number * perUnit.value(unit);
}

bool InlineStyle::isZero(QStringView length)
{
    thread_local const QRegularExpression zero(u"^[+-]?(?:0+\\.?0*|\\.0+)(?:[a-z]+|%)?$"_s,
                                               QRegularExpression::CaseInsensitiveOption);
    // Any letters pass as a unit, known to pixels() or not, but "0.5px" fails at the 5.
    return zero.match(length.trimmed().toString()).hasMatch();
}

} // namespace Quorvane
