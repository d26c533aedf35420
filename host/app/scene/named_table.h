// Entries of a description that others refer to by name (materials, objects, nodes): each is read
// on first use, once, and a chain of references that comes back to itself is refused.
#pragma once

#include <map>
#include <string>

#include "json_value.h"

namespace hostscene {

template <class T> class NamedTable {
  public:
    explicit NamedTable(std::string kind) : kind(std::move(kind)) {}

    // Adds the entry `value` under name; fails when the name is taken.
    void Add(const std::string& name, const Value& value) {
        auto added = entries.emplace(name, Entry{value});
        if (!added.second)
            value.Fail(kind + " name \"" + name + "\" is already used at " +
                       added.first->second.value.Path());
    }

    // What build(value) made of the entry name; `ref` is the place that refers to it.
    template <class Build> T* Get(const std::string& name, const Value& ref, Build build) {
        auto it = entries.find(name);
        if (it == entries.end())
            ref.Fail("there is no " + kind + " named \"" + name + "\"");
        Entry& entry = it->second;
        if (entry.state == Reading)
            ref.Fail("\"" + name + "\" refers back to itself");
        if (entry.state == Unread) {
            entry.state = Reading;
            entry.result = build(entry.value);
            entry.state = Read;
        }
        return entry.result;
    }

    // Reads every entry that no one has referred to yet, so that errors in unused entries show too.
    template <class Build> void ReadAll(Build build) {
        for (auto& [name, entry] : entries)
            Get(name, entry.value, build);
    }

  private:
    enum State { Unread, Reading, Read };
    struct Entry {
        Value value;
        State state = Unread;
        T* result = nullptr;
    };
    std::string kind;
    std::map<std::string, Entry> entries;
};

} // namespace hostscene
