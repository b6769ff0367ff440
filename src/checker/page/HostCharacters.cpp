#include "checker/page/HostCharacters.h"

#include "checker/page/HostFolding.h"

#include <QMutex>
#include <array>
#include <atomic>
#include <memory>

namespace Quorvane {

namespace {

// What host-name preparation maps to nothing.
bool dropped(char32_t c)
{
    return c == 0xAD || c == 0x34F || c == 0x1806 || (c >= 0x180B && c <= 0x180D)
            || (c >= 0x200B && c <= 0x200D) || c == 0x2060 || (c >= 0xFE00 && c <= 0xFE0F)
            || c == 0xFEFF;
}

constexpr char32_t kBlock = 256;
constexpr char32_t kBlocks = 0x110000 / kBlock;

using Block = std::array<HostCharacters::Facts, kBlock>;

HostCharacters::Facts factsOf(char32_t code)
{
    HostCharacters::Facts facts;
    const QString alone = QString::fromUcs4(&code, 1);
    facts.startsSegment = HostFolding::beginsSegment(alone, 0);
    const QString text = HostCharacters::folded(code);
    facts.length = quint8(qMin<qsizetype>(text.size(), HostCharacters::kLongest));
    facts.unchanged = text == alone;
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            facts.hasAscii = true;
        else
            facts.hasOther = true;
    }
    return facts;
}

// The blocks made so far; a block is made once, under the lock, and never changes after.
struct Table {
    std::array<std::atomic<const Block*>, kBlocks> blocks{};
    std::array<std::unique_ptr<Block>, kBlocks> owned;
    QMutex making;

    const Block& block(char32_t index)
    {
        if (const Block* made = blocks[index].load(std::memory_order_acquire))
            return *made;
        const QMutexLocker lock(&making);
        if (const Block* made = blocks[index].load(std::memory_order_relaxed))
            return *made;
        auto fresh = std::make_unique<Block>();
        for (char32_t i = 0; i < kBlock; ++i) {
            const char32_t code = index * kBlock + i;
            // Surrogates never come out of decoding: a reference to one reads as U+FFFD.
            (*fresh)[i] = factsOf(code >= 0xD800 && code <= 0xDFFF ? 0xFFFD : code);
        }
        owned[index] = std::move(fresh);
        blocks[index].store(owned[index].get(), std::memory_order_release);
        return *owned[index];
    }
};

Table& table()
{
    static Table shared;
    return shared;
}

} // namespace

QString HostCharacters::folded(QStringView text, bool* unsure)
{
    const QString folding = HostFolding::folded(text, unsure);
    // The full stops and dropped characters are all in the Basic Multilingual Plane: the text is
    // filtered by its UTF-16 units, surrogates passing as they are.
    QString kept;
    kept.reserve(folding.size());
    for (const QChar c : folding) {
        // Full stops that host names read as dots.
        if (c == QChar(0x3002) || c == QChar(0xFF0E) || c == QChar(0xFF61))
            kept += u'.';
        else if (!dropped(c.unicode()))
            kept += c;
    }
    return kept;
}

QString HostCharacters::folded(char32_t code)
{
    bool unsure = false;
    return folded(QString::fromUcs4(&code, 1), &unsure);
}

HostCharacters::Facts HostCharacters::facts(char32_t code)
{
    if (code > 0x10FFFF)
        code = 0xFFFD;
    return table().block(code / kBlock)[code % kBlock];
}

} // namespace Quorvane
