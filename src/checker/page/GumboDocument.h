#pragma once

#include "checker/page/HtmlPrepass.h"

#include <QByteArray>
#include <memory>
#include <vector>

struct GumboInternalOutput;
struct GumboInternalNode;

namespace Quorvane {

// One HTML page parsed by gumbo, the HTML5 parser browsers' rules are written for. Every block
// gumbo asks for comes from an arena freed whole with the document: gumbo's own tree destructor
// recurses once per level of nesting, which a hostile page of nested tags would turn into a
// stack overflow, and freeing the arena at once is faster anyway. gumbo is given what
// HtmlPrepass makes of the page, which bounds the parser's time and the tree's memory.
class GumboDocument
{
public:
    explicit GumboDocument(const QByteArray& utf8);
    // The tree of the first parseBytes of what the pre-pass made of a page (the tree builder
    // closes what is open where they end).
    GumboDocument(HtmlPrepass::Result prepared, qsizetype parseBytes);
    ~GumboDocument();
    GumboDocument(const GumboDocument&) = delete;
    GumboDocument& operator=(const GumboDocument&) = delete;

    const GumboInternalNode* root() const;
    // What was parsed, and whether and why the page was cut.
    const HtmlPrepass::Result& prepared() const { return prepared_; }
    // Bytes the arena holds, for the benchmark's memory figure.
    size_t arenaBytes() const { return arenaBytes_; }

private:
    static void* allocate(void* self, size_t size);
    static void release(void* self, void* block);

    HtmlPrepass::Result prepared_; // gumbo points into its html
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<size_t> blockSizes_;
    size_t used_ = 0;     // bytes taken of the last block
    size_t capacity_ = 0; // size of the last block
    size_t arenaBytes_ = 0;
    GumboInternalOutput* output_ = nullptr;
};

} // namespace Quorvane
