#include "checker/page/HostFolding.h"

#include "checker/page/ReadingLimit.h"

namespace Quorvane {

namespace {

// The Hangul vowels and trailing consonants, which compose with the syllable before them.
bool composesBackwards(char32_t c)
{
    return (c >= 0x1161 && c <= 0x1175) || (c >= 0x11A8 && c <= 0x11C2);
}

bool isMark(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
            || category == QChar::Mark_Enclosing;
}

// A starter that nothing before it can combine with or reorder around, down to the first
// character of its compatibility decomposition.
bool isSegmentStart(char32_t c)
{
    for (int depth = 0; depth < 8; ++depth) {
        if (c < 0x80)
            return true; // no ASCII character combines with what comes before it
        if (QChar::combiningClass(c) != 0 || isMark(c) || composesBackwards(c))
            return false;
        const QString decomposed = QChar::decomposition(c);
        if (decomposed.isEmpty())
            return true;
        c = decomposed.at(0).isHighSurrogate() && decomposed.size() > 1
                ? QChar::surrogateToUcs4(decomposed.at(0), decomposed.at(1))
                : decomposed.at(0).unicode();
    }
    return false;
}

QString foldedPiece(QStringView piece)
{
    return piece.toString().normalized(QString::NormalizationForm_KC).toCaseFolded();
}

} // namespace

bool HostFolding::beginsSegment(QStringView text, qsizetype index)
{
    const QChar at = text[index];
    if (at.isLowSurrogate())
        return false;
    if (at.isHighSurrogate())
        return index + 1 < text.size() && text[index + 1].isLowSurrogate()
                && isSegmentStart(QChar::surrogateToUcs4(at, text[index + 1]));
    return isSegmentStart(at.unicode());
}

QString HostFolding::folded(QStringView text, bool* unsure, qsizetype piece)
{
    QString out;
    out.reserve(text.size());
    qsizetype start = 0;
    while (start < text.size()) {
        ReadingLimit::check();
        qsizetype end = qMin(text.size(), start + piece);
        const qsizetype furthest = qMin(text.size(), end + piece);
        while (end < furthest && !beginsSegment(text, end))
            ++end;
        if (end < text.size() && !beginsSegment(text, end)) {
            *unsure = true;
            return out;
        }
        out += foldedPiece(text.sliced(start, end - start));
        start = end;
    }
    return out;
}

} // namespace Quorvane
