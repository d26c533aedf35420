/*
 * Holds the name tables that scene descriptions and reports share, so a name a report writes reads
 * back as the same host value. NameOf and ValueOf search them linearly and return the first match,
 * so entry order decides which name a value gets. Each nodeFlags entry pairs a test with a setter;
 * reports list flags in this order, and descriptions set them by name.
 */
#include "scene_names.h"

namespace hostscene {

const NamedValue lightTypeNames[5] = {{"omni", OMNI_LIGHT},
                                      {"targetSpot", TSPOT_LIGHT},
                                      {"directional", DIR_LIGHT},
                                      {"freeSpot", FSPOT_LIGHT},
                                      {"targetDirectional", TDIR_LIGHT}};

const NamedValue lightShapeNames[2] = {{"rectangle", RECT_LIGHT}, {"circle", CIRCLE_LIGHT}};

const NamedValue viewTypeNames[11] = {
    {"left", VIEW_LEFT},     {"right", VIEW_RIGHT}, {"top", VIEW_TOP},       {"bottom", VIEW_BOTTOM},
    {"front", VIEW_FRONT},   {"back", VIEW_BACK},   {"user", VIEW_ISO_USER}, {"perspective", VIEW_PERSP_USER},
    {"camera", VIEW_CAMERA}, {"grid", VIEW_GRID},   {"track", VIEW_TRACK}};

// Each of the twelve Standard map IDs gets a name; the report writes one map entry per name, in
// this order.
const NamedValue mapChannelNames[NTEXMAPS] = {{"ambient", ID_AM},
                                              {"diffuse", ID_DI},
                                              {"specular", ID_SP},
                                              {"shininess", ID_SH},
                                              {"shininessStrength", ID_SS},
                                              {"selfIllumination", ID_SI},
                                              {"opacity", ID_OP},
                                              {"filter", ID_FI},
                                              {"bump", ID_BU},
                                              {"reflection", ID_RL},
                                              {"refraction", ID_RR},
                                              {"displacement", ID_DP}};

// The setters only turn flags on; none of them clears a flag.
const NodeFlag nodeFlags[7] = {
    {"hidden", [](INode* n) { return n->IsHidden() != 0; }, [](INode* n) { n->Hide(TRUE); }},
    {"frozen", [](INode* n) { return n->IsFrozen() != 0; }, [](INode* n) { n->Freeze(TRUE); }},
    {"selected", [](INode* n) { return n->Selected() != 0; }, [](INode* n) { n->Select(TRUE); }},
    {"groupHead", [](INode* n) { return n->IsGroupHead() != FALSE; },
     [](INode* n) { n->SetGroupHead(TRUE); }},
    {"openGroupHead", [](INode* n) { return n->IsOpenGroupHead() != FALSE; },
     [](INode* n) {
         // The open group head setter marks the node as a group head before opening it, so
         // "openGroupHead" alone makes an open group head.
         n->SetGroupHead(TRUE);
         n->SetGroupHeadOpen(TRUE);
     }},
    {"groupMember", [](INode* n) { return n->IsGroupMember() != FALSE; },
     [](INode* n) { n->SetGroupMember(TRUE); }},
    {"openGroupMember", [](INode* n) { return n->IsOpenGroupMember() != FALSE; },
     [](INode* n) {
         // As with the group head, membership is set before it is opened.
         n->SetGroupMember(TRUE);
         n->SetGroupMemberOpen(TRUE);
     }},
};

} // namespace hostscene
