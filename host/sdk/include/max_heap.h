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

// Test switch: while set, every allocation through MaxHeapOperators fails.
HOSTCORE_API void SetHostAllocationFailure(bool fail);
