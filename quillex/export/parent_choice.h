// Whether a node chunk keeps its node's parent.
#pragma once

// DropParent places the chunk in world space; KeepParent places it relative to its parent and names
// the parent. The values are the flag the writers have always been given.
enum ParentChoice : int { DropParent = 0, KeepParent = 1 };
