// The object pipeline: the base object's state, then every enabled modifier from the bottom of
// its stack to the top. Modifiers work on a copy that the host makes, converted to the class
// each modifier asks for; the base object itself is never handed to a modifier.
#include "host_internal.h"

namespace {
IDerivedObject* AsDerived(Object* obj) {
    return obj && obj->SuperClassID() == GEN_DERIVOB_CLASS_ID ? dynamic_cast<IDerivedObject*>(obj) : nullptr;
}

// The object that a modifier of input class `in` may change: the working copy itself when it
// already is of that class, else a copy or a conversion; null when none can be made.
Object* WorkingObject(Object* current, bool isOwned, Class_ID in, TimeValue t) {
    if (current->IsSubClassOf(in)) {
        if (isOwned)
            return current;
        if (Object* copy = current->MakeShallowCopy())
            return copy;
    }
    return current->CanConvertToType(in) ? current->ConvertToType(t, in) : nullptr;
}

// Whether the object is, or converts to, what a modifier of input class `in` works on.
bool Accepts(Object* current, Class_ID in) {
    return current->IsSubClassOf(in) || current->CanConvertToType(in);
}

Interval StateValidity(Object* obj, TimeValue t) {
    Interval valid;
    for (int chan = TOPO_CHAN_NUM; chan <= TEXMAP_CHAN_NUM; chan++)
        valid &= obj->ChannelValidity(t, chan);
    return valid;
}
} // namespace

ObjectState EvaluatePipeline(Object* obj, TimeValue t, INode* node, Object*& owned, Interval& valid) {
    IDerivedObject* derived = AsDerived(obj);
    if (!derived) {
        if (!obj)
            return ObjectState();
        ObjectState os = obj->Eval(t);
        if (os.obj)
            valid &= StateValidity(os.obj, t);
        return os;
    }
    ObjectState os = EvaluatePipeline(derived->GetObjRef(), t, node, owned, valid);
    for (int i = derived->NumModifiers() - 1; i >= 0 && os.obj; i--) {
        Modifier* mod = derived->GetModifier(i);
        if (!mod->IsEnabled() || !Accepts(os.obj, mod->InputType()))
            continue;
        Object* work = WorkingObject(os.obj, os.obj == owned, mod->InputType(), t);
        if (!work)
            return ObjectState(); // memory ran out
        if (work != owned) {
            if (owned)
                owned->DeleteThis();
            owned = work;
        }
        os.obj = work;
        ModContext empty;
        ModContext* mc = derived->GetModContext(i);
        mod->ModifyObject(t, mc ? *mc : empty, &os, node);
        valid &= mod->LocalValidity(t);
    }
    if (os.obj)
        valid &= StateValidity(os.obj, t);
    return os;
}

std::vector<unsigned> PipelineSignature(Object* obj) {
    std::vector<unsigned> signature;
    for (IDerivedObject* derived = AsDerived(obj); derived; derived = AsDerived(derived->GetObjRef())) {
        signature.push_back(derived->Revision());
        for (int i = 0; i < derived->NumModifiers(); i++)
            signature.push_back(derived->GetModifier(i)->IsEnabled() ? 1u : 0u);
    }
    return signature;
}
