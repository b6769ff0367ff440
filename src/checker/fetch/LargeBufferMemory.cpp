#include "checker/fetch/LargeBufferMemory.h"

#include <cstdlib> // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Quorvane {

void useOwnPagesForLargeBuffers()
{
#if defined(__GLIBC__)
    // Setting the threshold also turns glibc's raising of it off.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    // With the raising off, the trim threshold stays at its 128 KiB: every thread's heap handed
    // its free top back (madvise, and a TLB flush on every core) and took it again a few pages
    // later, which cost the fetch loop an eighth of its time. A heap keeps up to 8 MiB free at
    // its top instead; buffers that large have pages of their own anyway.
    mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
#endif
}

} // namespace Quorvane
