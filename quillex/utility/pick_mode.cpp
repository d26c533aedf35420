// The "Export Object" pick mode: a pick on renderable geometry runs one exchange of that object.
#include "utility/pick_mode.h"

#include "utility/connection.h"
#include "utility/quillmere_exchange.h"

QuillmereExchangePickModeCallback thePickMode;
QuillmereExchangePickNodeCallback theNodeFilter;

// Evaluates the node at the host's current time; only an object that is geometry and renderable
// passes, so lights, cameras and helpers are refused.
BOOL QuillmereExchangePickNodeCallback::Filter(INode* node) {
    TimeValue t = theQuillmereExchange.hostInterface->GetTime();
    const ObjectState& os = node->EvalWorldState(t, TRUE);
    return os.obj && os.obj->SuperClassID() == GEOMOBJECT_CLASS_ID && os.obj->IsRenderable() != 0;
}

// A hit counts only when the node under the cursor passes the same filter.
BOOL QuillmereExchangePickModeCallback::HitTest(Interface* ip, HWND hWnd, ViewExp*, IPoint2 m, int) {
    return ip->PickNode(hWnd, m, &theNodeFilter) != nullptr;
}

BOOL QuillmereExchangePickModeCallback::Pick(Interface*, ViewExp* vpt) {
    RunExchange(theQuillmereExchange, AllNodes, vpt->GetClosestHit());
    return TRUE;
}

// The page's check button follows the mode; pickButton exists only while the page does.
void QuillmereExchangePickModeCallback::EnterMode(Interface*) {
    theQuillmereExchange.pickButton->SetCheck(TRUE);
}

void QuillmereExchangePickModeCallback::ExitMode(Interface*) {
    theQuillmereExchange.pickButton->SetCheck(FALSE);
}

PickNodeCallback* QuillmereExchangePickModeCallback::GetFilter() {
    return &theNodeFilter;
}
