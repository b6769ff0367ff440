// The line rules: splitting against a plain version of the rules, and the round trips between
// lines and text that the default-text files and the memo rely on.
#include "FuzzCheck.h"
#include "ReferenceText.h"
#include "store/table/LineList.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <string>

using namespace Quorvane;

namespace {

bool holdsBreakOrNul(const QString& line)
{
    return line.contains(u'\r') || line.contains(u'\n') || line.contains(QChar(0));
}

void checkSplit(const QString& text)
{
    const QStringList lines = LineList::split(text);
    FuzzCheck::requireEqual(lines, ReferenceText::lines(text), "split follows the line rules");
    for (const QString& line : lines)
        FuzzCheck::require(!holdsBreakOrNul(line), "no line holds a break or a NUL");

    const QString joined = LineList::join(lines);
    FuzzCheck::require(lines.isEmpty() || joined.endsWith(u"\r\n"), "join ends with CR LF");
    FuzzCheck::requireEqual(LineList::split(joined), lines, "split(join(lines)) gives the lines");
    FuzzCheck::requireEqual(LineList::toBytes(lines), joined.toUtf8(), "toBytes is join in UTF-8");
    // Lone surrogates have no UTF-8 form; every other text comes back from its bytes.
    if (QString::fromUtf8(text.toUtf8()) == text)
        FuzzCheck::requireEqual(LineList::fromBytes(LineList::toBytes(lines)), lines,
                                "fromBytes(toBytes(lines)) gives the lines");
}

void checkFromBytes(const QByteArray& bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    const QByteArray head = nul < 0 ? bytes : bytes.left(nul);
    const QStringList lines = LineList::fromBytes(bytes);
    FuzzCheck::requireEqual(lines, ReferenceText::lines(QString::fromUtf8(head)),
                            "fromBytes splits the UTF-8 text before the NUL");
    checkSplit(QString::fromUtf8(bytes));
}

// Lines without breaks, cut out of the input, survive join and split unchanged.
void checkJoin(const QStringList& lines)
{
    FuzzCheck::requireEqual(LineList::split(LineList::join(lines)), lines,
                            "any lines without breaks survive join and split");
    qsizetype expected = 0;
    for (const QString& line : lines)
        expected += line.size() + 2;
    FuzzCheck::requireEqual(LineList::join(lines).size(), expected,
                            "join adds exactly CR LF per line");
}

QStringList piecesWithoutBreaks(const QString& text)
{
    QString cleaned = text;
    cleaned.replace(u'\r', u'a').replace(u'\n', u'b').replace(QChar(0), u'c');
    return cleaned.split(u'|');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const auto choice = input.ConsumeIntegral<uint8_t>();
    const std::string rest = input.ConsumeRemainingBytesAsString();
    const QByteArray bytes(rest.data(), qsizetype(rest.size()));
    if (choice & 1) {
        // Raw UTF-16, so that lone surrogates and every code unit reach split.
        std::u16string units(rest.size() / 2, u'\0');
        std::memcpy(units.data(), rest.data(), units.size() * 2);
        checkSplit(QString::fromStdU16String(units));
        checkJoin(piecesWithoutBreaks(QString::fromStdU16String(units)));
    } else {
        checkFromBytes(bytes);
        checkJoin(piecesWithoutBreaks(QString::fromUtf8(bytes)));
    }
    return 0;
}
