#pragma once

#include <QByteArrayView>

namespace Quorvane {

// The few rules of the HTML5 tokenizer that the byte scans ahead of the tree builder share:
// what is a blank and a letter, where a comment ends and where the text of a raw-text element
// (script, style, textarea, title…) ends. Both HtmlPrepass and ParsePlan cut a page only where
// the tokenizer would see the same tokens, so they must read these alike.
namespace HtmlTokenRules {

inline bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

inline bool isAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

// Whether text, in any case, is lowerName (written in lower case).
bool equalsLower(QByteArrayView text, QByteArrayView lowerName);

// The end of the comment whose "<!--" is at at: after "-->" or "--!>", at once for "<!-->" and
// "<!--->", or the end of the page.
qsizetype commentEnd(QByteArrayView page, qsizetype at);

// Where the end tag of the raw-text element lowerName begins, from from on, or the end of the page.
qsizetype rawTextEnd(QByteArrayView page, qsizetype from, QByteArrayView lowerName);

} // namespace HtmlTokenRules
} // namespace Quorvane
