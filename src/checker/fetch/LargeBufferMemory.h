#pragma once

namespace Quorvane {

// Makes the C library give every buffer of a megabyte or more (a page's body as it arrives, its
// converted copy, the parse's text) pages of its own, returned to the system when it is freed.
// By default glibc raises that threshold after the first large buffer is freed, after which
// bodies that grow a kilobyte at a time are copied around the heap and leave holes that count
// as the program's memory: 32 large pages in flight then took twice their budget. Call once, at
// the start of a program that fetches pages.
void useOwnPagesForLargeBuffers();

} // namespace Quorvane
