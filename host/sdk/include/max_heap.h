// The host's heap: objects that the host deletes, and arrays that it frees, are allocated here.
#pragma once

#include <cstddef>
#include "hostcore_api.h"

// Base of every class whose instances may be created by one module and deleted by another.
// The operators do not throw: a failed allocation yields null, and a new-expression then
// constructs nothing.
class HOSTCORE_API MaxHeapOperators {
  public:
    static void* operator new(std::size_t size) noexcept;
    static void* operator new[](std::size_t size) noexcept;
    static void operator delete(void* p) noexcept;
    static void operator delete[](void* p) noexcept;
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}
};

// Test switches for allocations through MaxHeapOperators, counted from the call that sets one; each
// call replaces the one before. While SetHostAllocationFailure(true) holds, every allocation fails.
// SetHostAllocationFailureAt(n) makes the n-th allocation fail and no other (0: none fails).
HOSTCORE_API void SetHostAllocationFailure(bool fail);
HOSTCORE_API void SetHostAllocationFailureAt(unsigned long long n);
// Whether an allocation has failed since the last switch was set.
HOSTCORE_API bool HostAllocationFailed();
