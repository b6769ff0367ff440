#pragma once

#include <QByteArrayView>

namespace Quorvane {

// Finding an ASCII word in raw bytes whatever the case of its letters, and the first byte that
// is not plain ASCII text, both at the speed of the memory on long pages: 16 bytes at a time on
// x86, where candidates are the places whose first and last byte fit the word (compared with
// the case bit set, then checked byte by byte), and a byte at a time elsewhere.
class CaselessFind
{
public:
    // Whether text holds word (lower case ASCII) in any case of its letters.
    static bool contains(QByteArrayView text, QByteArrayView word);
    // Offset of the first byte at or after from that is not ASCII, or an '&' or a '%' (where
    // the text may spell characters other than itself); text.size() when there is none.
    static qsizetype nextSpecial(QByteArrayView text, qsizetype from);
};

} // namespace Quorvane
