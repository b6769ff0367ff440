#include "checker/GumboDocument.h"

#include <cstddef>
#include <gumbo.h>

namespace Quorvane {

namespace {
constexpr size_t kBlockSize = 1024 * 1024;
constexpr size_t kAlignment = alignof(std::max_align_t);
// Parse errors are not used; keeping few bounds their memory on broken markup.
constexpr int kMaxErrors = 16;
} // namespace

GumboDocument::GumboDocument(const QByteArray& utf8)
    : prepared_(HtmlPrepass::prepare(utf8))
{
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &GumboDocument::allocate;
    options.deallocator = &GumboDocument::release;
    options.userdata = this;
    options.max_errors = kMaxErrors;
    output_ = gumbo_parse_with_options(&options, prepared_.html.constData(),
                                       size_t(prepared_.html.size()));
}

// The arena goes with the blocks; gumbo_destroy_output is not called (see the class comment).
GumboDocument::~GumboDocument() = default;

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
        document->blocks_.emplace_back(new char[block]);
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
