#include "core/common/memory_return.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace korvu {

void return_large_blocks_when_freed() {
#if defined(__GLIBC__)
    // Setting either turns glibc's moving thresholds off.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kOwnMappingBytes));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kHeapTopKeptBytes));
#endif
}

}  // namespace korvu
