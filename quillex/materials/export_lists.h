// Which scene nodes and materials an export writes: the object list of the utility record, with the
// material slots of every geometry node, and the freeing of all export lists.
#pragma once

#include "record/utility_record.h"

// Which nodes an export takes when no node is picked: all of them ("Export Scene") or the selected
// ones ("Export Selected"). The values are the flag that the panel's commands pass.
enum NodeChoice : int { AllNodes = 0, SelectedNodes = 1 };

// Walks the scene from its root and fills the object list: lights, cameras, transform-only nodes and
// the wanted paintable geometry with its material slots: the picked node of "Export Object" when there
// is one, otherwise the nodes of the choice. Frees the lists of the previous export first. Returns 0,
// the lists incomplete, when memory ran out (the host could not evaluate a node, or a list cell or a
// default material could not be allocated).
int CollectExportObjects(UtilityRecord& record, INode* pickedNode, NodeChoice nodes);

// Frees the object list, the instance list and the holder map, and zeroes the holder counter and the
// geometry count. Harmless on empty lists.
void ClearExportLists(UtilityRecord& record);

// What a collection is made of.

// Records one node (when it is of use) and then visits its children, depth first; 0 as
// CollectExportObjects.
int VisitNode(UtilityRecord& record, INode* node, NodeChoice nodes);
// The node itself or its nearest ancestor that heads a group; null when there is none.
INode* FindGroupHead(INode* node);
// Appends an entry at the tail of the object list; the list takes the slot cells. 0, the cells freed,
// when memory ran out.
int AppendEntry(UtilityRecord& record, INode* node, UINT_PTR kind, SlotCell* slots);
// Sets slots to one cell per material ID slot of the material, each with its Standard material or
// null; no cell for a material that is not a Standard, Multi/Sub-Object or Double Sided one. 0, no
// cells, when memory ran out.
int BuildMaterialSlots(Mtl* material, SlotCell*& slots);
// The Standard material that slot `slotIndex` of the material stands for, or null.
Mtl* ResolveSlotMaterial(Mtl* material, int slotIndex);
// A new Standard material with the given name, or null when the host cannot create one.
StdMat2* CreateDefaultMaterial(const char* name);
// Frees a list of slot cells.
void FreeSlotCells(SlotCell* slots);
