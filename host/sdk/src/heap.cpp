// The host heap behind MaxHeapOperators: plain malloc/free, with test switches that make allocations
// fail so that callers' null paths can be exercised. Allocations are counted from the moment a switch
// is set; those whose number falls in [failFirst, failLast] fail.
#include "max_heap.h"

#include <atomic>
#include <cstdlib>
#include <limits>

namespace {
using Count = unsigned long long;
constexpr Count never = std::numeric_limits<Count>::max();

std::atomic<Count> counted{0};
std::atomic<Count> failFirst{never};
std::atomic<Count> failLast{never};

void FailBetween(Count first, Count last) {
    failFirst.store(never);
    counted.store(0);
    failLast.store(last);
    failFirst.store(first);
}

void* Allocate(std::size_t size) noexcept {
    const Count number = counted.fetch_add(1) + 1;
    if (number >= failFirst.load() && number <= failLast.load())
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
    FailBetween(fail ? 1 : never, never);
}

void SetHostAllocationFailureAt(unsigned long long n) {
    FailBetween(n ? n : never, n ? n : never);
}

bool HostAllocationFailed() {
    return counted.load() >= failFirst.load();
}
