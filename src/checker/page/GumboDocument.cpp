#include "checker/page/GumboDocument.h"

#include <cstddef>
#include <gumbo.h>
#include <utility>

namespace Quorvane {

namespace {
constexpr size_t kBlockSize = 1024 * 1024;
constexpr size_t kAlignment = alignof(std::max_align_t);
// Parse errors are not used; keeping few bounds their memory on broken markup.
constexpr int kMaxErrors = 16;
// Blocks a thread keeps from one document for the next: a block that comes from the system anew
// costs a page fault for every page of it the parser touches, which on pages of tens of KB is as
// much as the parse itself.
constexpr size_t kBlocksKept = 4;

std::vector<std::unique_ptr<char[]>>& keptBlocks()
{
    thread_local std::vector<std::unique_ptr<char[]>> blocks;
    return blocks;
}
} // namespace

GumboDocument::GumboDocument(const QByteArray& utf8)
    : GumboDocument(HtmlPrepass::prepare(utf8), -1)
{
}

GumboDocument::GumboDocument(HtmlPrepass::Result prepared, qsizetype parseBytes)
    : prepared_(std::move(prepared))
{
    const qsizetype size = prepared_.html.size();
    const qsizetype parsed = parseBytes < 0 ? size : qMin(parseBytes, size);
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &GumboDocument::allocate;
    options.deallocator = &GumboDocument::release;
    options.userdata = this;
    options.max_errors = kMaxErrors;
    output_ = gumbo_parse_with_options(&options, prepared_.html.constData(), size_t(parsed));
}

// The arena goes with the blocks; gumbo_destroy_output is not called (see the class comment).
// The first blocks of the ordinary size stay with the thread for its next document.
GumboDocument::~GumboDocument()
{
    auto& kept = keptBlocks();
    for (std::size_t index = 0; index < blocks_.size() && kept.size() < kBlocksKept; ++index) {
        if (blockSizes_[index] == kBlockSize)
            kept.push_back(std::move(blocks_[index]));
    }
}

const GumboNode* GumboDocument::root() const
{
    return output_->root;
}

void* GumboDocument::allocate(void* self, size_t size)
{
    auto* document = static_cast<GumboDocument*>(self);
    size = (size + kAlignment - 1) / kAlignment * kAlignment;
    if (document->used_ + size > document->capacity_) {
        const size_t block = qMax(size, kBlockSize);
        auto& kept = keptBlocks();
        if (block == kBlockSize && !kept.empty()) {
            document->blocks_.push_back(std::move(kept.back()));
            kept.pop_back();
        } else {
            document->blocks_.emplace_back(new char[block]);
        }
        document->blockSizes_.push_back(block);
        document->capacity_ = block;
        document->used_ = 0;
        document->arenaBytes_ += block;
    }
    char* at = document->blocks_.back().get() + document->used_;
    document->used_ += size;
    return at;
}

void GumboDocument::release(void*, void*)
{
    // Freed with the arena.
}

} // namespace Quorvane
