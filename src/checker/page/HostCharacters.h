#pragma once

#include <QString>
#include <QStringView>

namespace Quorvane {

// What each character of a page becomes where a host name could be spelled: the text the URL
// parser brings a host to (NFKC, case folded, the full stops host names read as dots turned
// into ".", the characters host-name preparation drops removed), and facts about a single
// character of it that let the pre-check pass over most of a page without folding it:
// - its folded length (how many UTF-16 units it gives on its own), and whether that holds ASCII
//   or other characters;
// - whether it begins a normalisation segment (HostFolding::beginsSegment): a character that
//   does not may change the one before it, so it is never judged on its own.
// The facts are kept for every code point, worked out 256 at a time the first time a character
// of a block is met, and shared by every thread.
class HostCharacters
{
public:
    struct Facts {
        quint8 length = 0; // folded length in UTF-16 units, at most kLongest
        bool startsSegment = true;
        bool hasAscii = false;
        bool hasOther = false;
        bool unchanged = false; // folds to itself
    };
    static constexpr int kLongest = 31;

    // A text (of whole segments) as host names are compared in it; *unsure is set when a run of
    // characters could not be folded piece by piece (HostFolding).
    static QString folded(QStringView text, bool* unsure);
    // The single character folded on its own (the facts' text).
    static QString folded(char32_t code);
    static Facts facts(char32_t code);
};

} // namespace Quorvane
