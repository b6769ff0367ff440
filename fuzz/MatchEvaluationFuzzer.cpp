// The whole normalisation and search of one page, step by step with the plain reference of each
// step, against MatchEvaluation::evaluate.
#include "FuzzCheck.h"
#include "ReferenceText.h"
#include "checker/page/MatchEvaluation.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <string>

using namespace Quorvane;

namespace {

QByteArray bytesOf(const std::string& s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

// A check text as the table may hold it: UTF-8, or raw UTF-16 (lone surrogates included).
QString checkText(FuzzedDataProvider& input, bool raw, size_t maxLength)
{
    const std::string s = input.ConsumeRandomLengthString(maxLength);
    if (!raw)
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    // Two bytes make one unit, so an odd last byte is dropped: 5 bytes give 2 units. Nothing
    // checks the pairs, which is how lone surrogates get in.
    std::u16string units(s.size() / 2, u'\0');
    std::memcpy(units.data(), s.data(), units.size() * 2);
    return QString::fromStdU16String(units);
}

// The last line gets its CR LF too, so the lines a and b come out as a CR LF b CR LF.
QByteArray memoText(const QString& memo)
{
    QByteArray text;
    for (const QString& line : ReferenceText::lines(memo))
        text += line.toUtf8() + "\r\n";
    return text;
}

QByteArray withoutBreaks(const QByteArray& text)
{
    return ReferenceText::removeAll(ReferenceText::removeAll(text, '\r'), '\n');
}

// Spaces go before the tags, so a tag written with spaces inside it reaches stripTags already
// closed up.
QByteArray crunched(const QByteArray& text)
{
    return ReferenceText::stripTags(ReferenceText::removeAll(text, ' '));
}

MatchResult expectedResult(const QByteArray& page, const QString& shortCheck,
                           const QString& longCheck, bool crunch)
{
    QByteArray pageText = withoutBreaks(ReferenceText::lowerCase(page));
    QByteArray shortText = withoutBreaks(ReferenceText::lowerCase(shortCheck.toUtf8()));
    QByteArray longText = withoutBreaks(memoText(longCheck));
    if (crunch) {
        pageText = crunched(pageText);
        longText = crunched(longText);
        shortText = crunched(shortText);
    }
    longText = ReferenceText::lowerCase(longText);
    pageText = ReferenceText::lowerCase(pageText);

    MatchResult r;
    r.shortFound = ReferenceText::searchPosition(shortText, pageText) != 0;
    r.longFound = ReferenceText::searchPosition(longText, pageText) != 0;
    // Taken from the check as given, not from longText: a memo of nothing but line breaks still
    // counts as preferred, though it normalises to nothing.
    r.hasPreferred = !longCheck.isEmpty();
    // Indexed by short found, long found, preferred. With only the short text found the code is 4
    // if there is a long check and 7 if not; once the long text is found the last index makes no
    // difference: 2 with the short text, 3 without.
    static constexpr int codes[2][2][2] = {{{6, 1}, {3, 3}}, {{7, 4}, {2, 2}}};
    r.statusCode = StatusCode(codes[r.shortFound][r.longFound][r.hasPreferred]);
    return r;
}

QString described(const MatchResult& r)
{
    return QStringLiteral("short %1 long %2 preferred %3 code %4")
            .arg(r.shortFound)
            .arg(r.longFound)
            .arg(r.hasPreferred)
            .arg(Status::toInt(r.statusCode));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    // One byte sets the options: bit 0 is crunch, bits 1 and 2 make the short and the long check
    // raw, the top four bits go to limitWidth. 0x35 gives limitWidth(3), crunch on, a UTF-8 short
    // check and a raw long one.
    const auto choice = input.ConsumeIntegral<uint8_t>();
    FuzzCheck::limitWidth(choice >> 4);
    const bool crunch = choice & 1;
    const QString shortCheck = checkText(input, choice & 2, 64);
    const QString longCheck = checkText(input, choice & 4, 256);
    const QByteArray page = bytesOf(input.ConsumeRemainingBytesAsString());

    const MatchResult got = MatchEvaluation::evaluate(page, shortCheck, longCheck, crunch);
    const MatchResult expected = expectedResult(page, shortCheck, longCheck, crunch);
    FuzzCheck::requireEqual(described(got), described(expected),
                            "evaluate normalises and searches as the steps say");
    FuzzCheck::requireEqual(MatchEvaluation::memoListText(longCheck), memoText(longCheck),
                            "memoListText puts CR LF after every line of the memo");
    return 0;
}
