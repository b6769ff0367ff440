// Folding a page's text for host names piece by piece gives exactly the text folded whole, so
// the pre-check finds every host it found before, at a cost in proportion to the page.
#include "checker/page/HostFolding.h"
#include "checker/page/LinkPrecheck.h"
#include "support/QtPrinters.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace Quorvane;
using namespace Qt::StringLiterals;

namespace {

QString foldedWhole(const QString& text)
{
    return text.normalized(QString::NormalizationForm_KC).toCaseFolded();
}

// Characters that change length or combine under NFKC, mixed with ASCII: ligatures, signs,
// fullwidth letters, combining marks (and a character decomposing into one), Hangul jamo and
// syllables, Indic vowel signs, astral letters.
const QList<QString> kPieces{
        u"a"_s,          u"E"_s,      u"."_s,      u" "_s,      u"\u0301"_s, u"\u0323"_s,
        u"\u0344"_s,     u"\u2122"_s, u"\u2026"_s, u"\uFDFA"_s, u"\uFB01"_s, u"\uFF2D"_s,
        u"\u3002"_s,     u"\u1100"_s, u"\u1161"_s, u"\u11A8"_s, u"\uAC00"_s, u"\uFFC2"_s,
        u"\u0B47"_s,     u"\u0B3E"_s, u"\u00C5"_s, u"\u212B"_s, u"\u1E9B"_s, u"\U0001D400"_s,
        u"\U0001F600"_s, u"\u0F73"_s, u"\u0FB2"_s, u"\u0F80"_s, u"\u00DF"_s, u"\u0130"_s,
};

QString randomText(QRandomGenerator& random, int length)
{
    QString text;
    for (int i = 0; i < length; ++i)
        text += kPieces[random.bounded(int(kPieces.size()))];
    return text;
}

} // namespace

TEST(HostFolding, PiecesFoldedOneByOneGiveTheTextFoldedWhole)
{
    QRandomGenerator random(20260104);
    for (int round = 0; round < 3000; ++round) {
        const QString text = randomText(random, int(random.bounded(1, 200)));
        for (const qsizetype piece : {1, 3, 16}) {
            bool unsure = false;
            const QString folded = HostFolding::folded(text, &unsure, piece);
            if (unsure)
                continue; // a run that cannot be cut: the caller parses instead
            ASSERT_EQ(folded, foldedWhole(text)) << "round " << round << ", pieces of " << piece;
        }
    }
}

TEST(HostFolding, AnOrdinaryTextIsAlwaysCutSomewhere)
{
    const QString prose = u"Caf\u00E9 \u2026 na\u00EFve \u2122 Stra\u00DFe "_s.repeated(500);
    bool unsure = false;
    EXPECT_EQ(HostFolding::folded(prose, &unsure, 16), foldedWhole(prose));
    EXPECT_FALSE(unsure);
}

TEST(HostFolding, ALongRowOfCombiningMarksIsLeftToTheParse)
{
    const QString marks = u"e"_s + u"\u0301\u0323"_s.repeated(3000) + u" me.example"_s;
    bool unsure = false;
    HostFolding::folded(marks, &unsure);
    EXPECT_TRUE(unsure);
    // Where a host looked for holds letters that marks may make (bücher.example), the pre-check
    // then errs towards parsing, whatever the rest of the page holds.
    const QUrl address(u"http://partner.example/"_s);
    EXPECT_TRUE(LinkPrecheck::mayLink(
            marks.toUtf8(), address,
            {u"other.example"_s,
             QUrl::fromUserInput(u"bücher.example"_s).host(QUrl::EncodeUnicode)}));
    // Hosts of ASCII letters only are spelled through no mark: the page needs no parse.
    EXPECT_FALSE(LinkPrecheck::mayLink(marks.toUtf8(), address, {u"other.example"_s}));
}

TEST(HostFolding, NoPlaceToCutIsFoundInsideACombiningSequence)
{
    const QString text = u"ae\u0301\u0323\u1100\u1161\u11A8b"_s;
    const QList<bool> expected{true, true, false, false, true, false, false, true};
    for (qsizetype index = 0; index < text.size(); ++index)
        EXPECT_EQ(HostFolding::beginsSegment(text, index), expected[index]) << "at " << index;
}
