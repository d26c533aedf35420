// The names that scene descriptions and reports give the host's enumerations, in one place so that
// a report reads back as a description.
#pragma once

#include <string>

#include "max.h"

namespace hostscene {

struct NamedValue {
    const char* name;
    int value;
};

// Light types (OMNI_LIGHT .. TDIR_LIGHT): omni, targetSpot, directional, freeSpot, targetDirectional.
extern const NamedValue lightTypeNames[5];
// Cone shapes: rectangle (RECT_LIGHT), circle (CIRCLE_LIGHT).
extern const NamedValue lightShapeNames[2];
// Viewport types VIEW_LEFT .. VIEW_TRACK.
extern const NamedValue viewTypeNames[11];
// Standard map IDs ID_AM .. ID_DP.
extern const NamedValue mapChannelNames[NTEXMAPS];

// Node flags in the order reports list them: hidden, frozen, selected, groupHead, openGroupHead,
// groupMember, openGroupMember. Setting an open flag sets the plain one too.
struct NodeFlag {
    const char* name;
    bool (*isSet)(INode* node);
    void (*set)(INode* node);
};
extern const NodeFlag nodeFlags[7];

// The name of value in table, or null.
template <size_t N> const char* NameOf(const NamedValue (&table)[N], int value) {
    for (const NamedValue& entry : table)
        if (entry.value == value)
            return entry.name;
    return nullptr;
}

// The value named name in table; false when no entry has that name.
template <size_t N> bool ValueOf(const NamedValue (&table)[N], const std::string& name, int& value) {
    for (const NamedValue& entry : table)
        if (name == entry.name) {
            value = entry.value;
            return true;
        }
    return false;
}

// "a, b, c": the names of a table, for messages.
template <size_t N> std::string NamesOf(const NamedValue (&table)[N]) {
    std::string names;
    for (const NamedValue& entry : table)
        names += std::string(names.empty() ? "" : ", ") + entry.name;
    return names;
}

} // namespace hostscene
