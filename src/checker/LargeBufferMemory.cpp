#include "checker/LargeBufferMemory.h"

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
#endif
}

} // namespace Quorvane
