#pragma once

#include <QString>
#include <QStringView>

namespace Quorvane {

// A text brought to the form the URL parser brings a host name to (compatibility forms folded
// by NFKC, then case folded), in pieces of at most a few thousand characters. Qt's
// normalisation costs the square of its text's length where many characters change length (a
// page of U+FDFA, of "™", of "…" every few words), so a whole page is never handed to it at
// once. The pieces are cut only before a character that begins a normalisation segment (one
// that neither combines with nor reorders around what comes before it, nor decomposes into such
// a character), so the pieces normalised one by one give exactly the text normalised whole.
class HostFolding
{
public:
    static constexpr qsizetype kPiece = 64;

    // The text folded; *unsure is set (and the result is left incomplete) when a run of more than
    // piece characters holds no place to cut, such as a long row of combining marks: the caller
    // must then not rely on the result.
    static QString folded(QStringView text, bool* unsure, qsizetype piece = kPiece);
    // Whether the character at index (of a UTF-16 text) begins a segment: cutting before it
    // leaves the normalisation of what comes before and after unchanged.
    static bool beginsSegment(QStringView text, qsizetype index);
};

} // namespace Quorvane
