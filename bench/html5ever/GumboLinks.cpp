// Parses HTML pages with gumbo and prints, for each page, the links it holds, and the parse rate
// over all pages: the C++ side of the comparison with html5ever (see README.md).
//
//   gumbo_links [--passes N] [--links] FILE...
//
// --links prints one JSON line a page: [[href, text, rel], ...] for each <a href> in document
// order (template contents are not read), text with runs of ASCII blanks made one space and
// images standing in by their alt text, as html5ever-links and compare-links.py write them.
// Then two rates over N passes of every page, timing the parse alone: gumbo as it comes
// (gumbo_parse, its own allocator) and gumbo as the link report runs it (GumboDocument: the
// pre-pass and the arena), and gumbo on the plan of the parse for a page without a link there
// (ParsePlan: what the report does not read left out).
#include "checker/page/GumboDocument.h"
#include "checker/page/ParsePlan.h"

#include <QFile>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <gumbo.h>
#include <string>
#include <vector>

namespace {

const char* attributeOf(const GumboNode* node, const char* name)
{
    const GumboAttribute* attribute = gumbo_get_attribute(&node->v.element.attributes, name);
    return attribute ? attribute->value : nullptr;
}

void textOf(const GumboNode* node, std::string& out)
{
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE
        || node->type == GUMBO_NODE_CDATA) {
        out += node->v.text.text;
        out += ' ';
    } else if (node->type == GUMBO_NODE_ELEMENT) {
        if (node->v.element.tag == GUMBO_TAG_IMG) {
            if (const char* alt = attributeOf(node, "alt"))
                out += alt;
            out += ' ';
        }
        const GumboVector& children = node->v.element.children;
        for (unsigned int i = 0; i < children.length; ++i)
            textOf(static_cast<const GumboNode*>(children.data[i]), out);
    }
}

std::string collapsed(const std::string& text)
{
    std::string out;
    bool blank = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + '"';
}

// The page's links in document order, without recursion.
std::string linksOf(const GumboNode* root)
{
    std::string line = "[";
    std::vector<const GumboNode*> stack{root};
    while (!stack.empty()) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT)
            continue;
        if (node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == GUMBO_TAG_A) {
            if (const char* href = attributeOf(node, "href")) {
                std::string text;
                textOf(node, text);
                const char* rel = attributeOf(node, "rel");
                if (line.size() > 1)
                    line += ',';
                line += '[' + jsonString(href) + ',' + jsonString(collapsed(text)) + ','
                        + jsonString(rel ? rel : "") + ']';
            }
        }
        const GumboVector& children = node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children
                                                                        : node->v.element.children;
        for (unsigned int i = children.length; i > 0; --i)
            stack.push_back(static_cast<const GumboNode*>(children.data[i - 1]));
    }
    return line + ']';
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv)
{
    int passes = 3;
    bool printLinks = false;
    std::vector<QByteArray> pages;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--passes") == 0 && i + 1 < argc) {
            passes = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--links") == 0) {
            printLinks = true;
        } else {
            QFile file(QString::fromLocal8Bit(argv[i]));
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "gumbo_links: cannot read %s\n", argv[i]);
                return 1;
            }
            pages.push_back(file.readAll());
        }
    }
    if (printLinks) {
        for (const QByteArray& page : pages) {
            GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, page.constData(),
                                                           size_t(page.size()));
            std::printf("%s\n", linksOf(output->root).c_str());
            gumbo_destroy_output(&kGumboDefaultOptions, output);
        }
    }
    size_t bytes = 0;
    for (const QByteArray& page : pages)
        bytes += size_t(page.size());
    double plain = 0;
    double asRun = 0;
    double planned = 0;
    size_t plannedBytes = 0;
    size_t nodes = 0;
    for (int pass = 0; pass < passes; ++pass) {
        for (const QByteArray& page : pages) {
            auto start = std::chrono::steady_clock::now();
            GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, page.constData(),
                                                           size_t(page.size()));
            plain += seconds(start);
            nodes += output->root->v.element.children.length;
            gumbo_destroy_output(&kGumboDefaultOptions, output);
            start = std::chrono::steady_clock::now();
            {
                const Quorvane::GumboDocument document(page);
                nodes += document.root()->v.element.children.length;
            }
            asRun += seconds(start);
            // As the link report plans the parse of a page without a link to a site looked for:
            // the text, attributes and elements the report does not read left out.
            start = std::chrono::steady_clock::now();
            {
                Quorvane::HtmlPrepass::Result prepared = Quorvane::HtmlPrepass::prepare(page);
                const Quorvane::ParsePlan::Plan plan
                        = Quorvane::ParsePlan::plan(prepared.html, [](QByteArrayView href) {
                              // Absolute addresses taken as outbound, the others as the page's own.
                              return Quorvane::ParsePlan::Target{false, href.contains("//")};
                          });
                prepared.html = plan.html;
                plannedBytes += size_t(plan.parseBytes);
                const Quorvane::GumboDocument document(std::move(prepared), plan.parseBytes);
                nodes += document.root()->v.element.children.length;
            }
            planned += seconds(start);
        }
    }
    const double total = double(bytes) * passes / 1e6;
    std::printf("gumbo: %zu pages, %zu bytes, %.3f s, %.1f MB/s\n", pages.size(), bytes, plain,
                total / plain);
    std::printf("gumbo as the link report runs it: %.3f s, %.1f MB/s (%zu roots)\n", asRun,
                total / asRun, nodes);
    std::printf("gumbo on the plan of the parse (what the report does not read left out, %.1f %% "
                "of the bytes left): %.3f s, %.1f MB/s of the page\n",
                100.0 * double(plannedBytes) / (double(bytes) * passes), planned, total / planned);
    return 0;
}
