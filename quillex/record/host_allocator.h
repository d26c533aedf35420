// The plug-in's standard containers allocate from the host's heap, as its list cells and the objects it
// hands to the host do, so that one heap serves every allocation of an export or an import and the
// host's allocation switches reach them all. A failed allocation throws std::bad_alloc; the export and
// the import catch it where the host calls them and refuse, so it never crosses into the host.
#pragma once

#include "max_heap.h"

#include <cstddef>
#include <functional>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

template <class T> struct HostAllocator {
    using value_type = T;

    HostAllocator() = default;
    template <class U> HostAllocator(const HostAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count > std::size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        void* memory = MaxHeapOperators::operator new[](count * sizeof(T));
        if (!memory)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, std::size_t) noexcept { MaxHeapOperators::operator delete[](memory); }

    template <class U> bool operator==(const HostAllocator<U>&) const noexcept { return true; }
};

template <class T> using HostVector = std::vector<T, HostAllocator<T>>;
template <class Key>
using HostSet = std::unordered_set<Key, std::hash<Key>, std::equal_to<Key>, HostAllocator<Key>>;
template <class Key, class Value>
using HostMap = std::unordered_map<Key, Value, std::hash<Key>, std::equal_to<Key>,
                                   HostAllocator<std::pair<const Key, Value>>>;
