// The host heap behind MaxHeapOperators: plain malloc/free, with a switch that makes every
// allocation fail so that callers' null paths can be exercised.
#include "max_heap.h"

#include <atomic>
#include <cstdlib>

namespace {
std::atomic<bool> allocationFails{false};

void* Allocate(std::size_t size) noexcept {
    if (allocationFails.load())
        return nullptr;
    return std::malloc(size ? size : 1);
}
} // namespace

void* MaxHeapOperators::operator new(std::size_t size) noexcept {
    return Allocate(size);
}
void* MaxHeapOperators::operator new[](std::size_t size) noexcept {
    return Allocate(size);
}
void MaxHeapOperators::operator delete(void* p) noexcept {
    std::free(p);
}
void MaxHeapOperators::operator delete[](void* p) noexcept {
    std::free(p);
}

void SetHostAllocationFailure(bool fail) {
    allocationFails.store(fail);
}
