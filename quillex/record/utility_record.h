// The record that one exchange works on: the utility panel's handles, the export lists and the
// counters of one export. The one QuillmereExchange object is this record.
#pragma once

#include "max.h"

// Entry kinds of the object list; a geometry entry holds its node's object reference instead.
constexpr UINT_PTR lightEntry = 1;
constexpr UINT_PTR cameraEntry = 2;
constexpr UINT_PTR nullEntry = 3;
// Kinds from here up are object references (addresses), that is, geometry entries.
constexpr UINT_PTR geometryEntryMin = 100;

// The cells of the export lists come from the host's heap, like everything else an export allocates:
// a failed allocation yields null.

// One material ID slot of a geometry node: a Standard material, or null for an unusable slot.
struct SlotCell {
    StdMat2* material;
    SlotCell* next;

    static void* operator new(std::size_t size) noexcept { return MaxHeapOperators::operator new(size); }
    static void operator delete(void* cell) noexcept { MaxHeapOperators::operator delete(cell); }
};

// One recorded node. In the instance list, kind holds the master node instead.
struct ExportEntry {
    INode* node;
    UINT_PTR kind;
    SlotCell* slots;
    ExportEntry* next;

    static void* operator new(std::size_t size) noexcept { return MaxHeapOperators::operator new(size); }
    static void operator delete(void* entry) noexcept { MaxHeapOperators::operator delete(entry); }
};

// A master node and the holder index its holder chunk was written with.
struct HolderCell {
    INode* node;
    INT_PTR index;
    HolderCell* next;

    static void* operator new(std::size_t size) noexcept { return MaxHeapOperators::operator new(size); }
    static void operator delete(void* cell) noexcept { MaxHeapOperators::operator delete(cell); }
};

struct UtilityRecord {
    IUtil* utilityPanel = nullptr;
    Interface* hostInterface = nullptr;
    HWND rollupPage = nullptr;
    ICustButton* pickButton = nullptr;
    INode* pickedNode = nullptr;
    INode* pickGroupHead = nullptr;
    ExportEntry* objectList = nullptr;
    ExportEntry* instanceList = nullptr;
    ExportEntry* objectListTail = nullptr;
    HolderCell* holderMap = nullptr;
    int holderCounter = 0;
    int geometryCount = 0;
    INode* rootNode = nullptr;
};
