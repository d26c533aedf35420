// The class directory: every interface knows the host's built-in classes from the start and
// learns plug-in classes through RegisterClassDesc; instances are created by the descriptors.
#include "host_internal.h"
#include "materials.h"
#include "primitives.h"

ClassDesc::ClassDesc() {}
ClassDesc::~ClassDesc() {}

namespace {
// The factory's int argument lets one function serve several classes, such as NewLight with the
// light type or NewPrimitiveOfKind with the kind's index.
class BuiltinClassDesc : public ClassDesc {
  public:
    using Factory = void* (*)(int arg);
    BuiltinClassDesc(SClass_ID super, Class_ID id, const char* name, Factory factory, int arg)
        : super(super), id(id), name(name), factory(factory), arg(arg) {}
    int IsPublic() override { return 1; }
    // The loading flag is ignored; every built-in instance is made the same way.
    void* Create(BOOL) override { return factory(arg); }
    const char* ClassName() override { return name; }
    SClass_ID SuperClassID() override { return super; }
    Class_ID ClassID() override { return id; }
    const char* Category() override { return "Standard"; }

  private:
    SClass_ID super;
    Class_ID id;
    const char* name;
    Factory factory;
    int arg;
};

// Instances are returned as pointers to ReferenceTarget, as every loader of these classes expects.
template <class T> void* AsTarget(T* obj) {
    // The pointer is converted to the ReferenceTarget base before it becomes void*, so that a
    // caller casting the void* back to ReferenceTarget* gets that base's address. This holds even
    // where the base's address differs from the object's own.
    return static_cast<ReferenceTarget*>(obj);
}

void* NewPrimitiveOfKind(int i) {
    return AsTarget(new PrimitiveObject(GetPrimitiveKind(i)));
}
void* NewTriObject(int) {
    return AsTarget(CreateNewTriObject());
}
void* NewDerived(int) {
    return AsTarget(CreateDerivedObject());
}
void* NewShape(int) {
    return AsTarget(NewSplineShape());
}
void* NewDummy(int) {
    return AsTarget(NewDummyObject());
}
void* NewTarget(int) {
    return AsTarget(NewTargetObject());
}
// `type` is the light constant given at registration, such as OMNI_LIGHT.
void* NewLight(int type) {
    return AsTarget(NewDefaultLight(type));
}
// `targeted` is FALSE for the free camera and TRUE for the target camera, as registered below.
void* NewCamera(int targeted) {
    return AsTarget(NewDefaultCamera(targeted));
}
void* NewStdMat(int) {
    return AsTarget(NewDefaultStdMat());
}
void* NewMulti(int) {
    return AsTarget(NewMultiMtl(0));
}
void* NewDoubleSided(int) {
    return AsTarget(NewDoubleSidedMtl());
}
void* NewBlend(int) {
    return AsTarget(NewBlendMtl());
}
void* NewBitmap(int) {
    return AsTarget(NewDefaultBitmapTex());
}
void* NewChecker(int) {
    return AsTarget(NewCheckerTex());
}
} // namespace

void RegisterBuiltinClasses(Interface::State& state) {
    auto add = [&](SClass_ID super, Class_ID id, const char* name, BuiltinClassDesc::Factory f, int arg = 0) {
        // The directory keeps raw pointers: built-in descriptors are owned through
        // `builtinClasses`, while plug-in descriptors stay with whoever registered them. `add`
        // does not check for duplicates.
        state.builtinClasses.push_back(std::make_unique<BuiltinClassDesc>(super, id, name, f, arg));
        state.classes.push_back(state.builtinClasses.back().get());
    };
    add(GEOMOBJECT_CLASS_ID, triObjectClassID, "Editable Mesh", NewTriObject);
    add(GEN_DERIVOB_CLASS_ID, derivObjClassID, "Derived Object", NewDerived);
    // Each primitive kind gets its own entry, and its index `i` comes back to NewPrimitiveOfKind
    // as the factory argument.
    for (int i = 0; i < NumPrimitiveKinds(); i++)
        add(GEOMOBJECT_CLASS_ID, GetPrimitiveKind(i).classID, GetPrimitiveKind(i).name, NewPrimitiveOfKind,
            i);
    add(SHAPE_CLASS_ID, Class_ID(SPLINESHAPE_CLASS_ID, 0), "Line", NewShape);
    add(HELPER_CLASS_ID, Class_ID(DUMMY_CLASS_ID, 0), "Dummy", NewDummy);
    add(HELPER_CLASS_ID, Class_ID(TARGET_CLASS_ID, 0), "Target", NewTarget);
    add(LIGHT_CLASS_ID, Class_ID(OMNI_LIGHT_CLASS_ID, 0), "Omni", NewLight, OMNI_LIGHT);
    add(LIGHT_CLASS_ID, Class_ID(SPOT_LIGHT_CLASS_ID, 0), "Target Spot", NewLight, TSPOT_LIGHT);
    add(LIGHT_CLASS_ID, Class_ID(DIR_LIGHT_CLASS_ID, 0), "Directional", NewLight, DIR_LIGHT);
    add(LIGHT_CLASS_ID, Class_ID(FSPOT_LIGHT_CLASS_ID, 0), "Free Spot", NewLight, FSPOT_LIGHT);
    add(LIGHT_CLASS_ID, Class_ID(TDIR_LIGHT_CLASS_ID, 0), "Target Direct", NewLight, TDIR_LIGHT);
    add(CAMERA_CLASS_ID, Class_ID(SIMPLE_CAM_CLASS_ID, 0), "Free Camera", NewCamera, FALSE);
    add(CAMERA_CLASS_ID, Class_ID(LOOKAT_CAM_CLASS_ID, 0), "Target Camera", NewCamera, TRUE);
    add(MATERIAL_CLASS_ID, Class_ID(DMTL_CLASS_ID, 0), "Standard", NewStdMat);
    add(MATERIAL_CLASS_ID, Class_ID(MULTI_CLASS_ID, 0), "Multi/Sub-Object", NewMulti);
    add(MATERIAL_CLASS_ID, Class_ID(DOUBLESIDED_CLASS_ID, 0), "Double Sided", NewDoubleSided);
    add(MATERIAL_CLASS_ID, Class_ID(BLEND_CLASS_ID, 0), "Blend", NewBlend);
    add(TEXMAP_CLASS_ID, Class_ID(BMTEX_CLASS_ID, 0), "Bitmap", NewBitmap);
    add(TEXMAP_CLASS_ID, Class_ID(CHECKER_CLASS_ID, 0), "Checker", NewChecker);
}

void* Interface::CreateInstance(SClass_ID superID, Class_ID classID) {
    // Returns null when no class matches; a descriptor's Create can also return null.
    ClassDesc* cd = FindClass(superID, classID);
    return cd ? cd->Create(FALSE) : nullptr;
}

ClassDesc* Interface::FindClass(SClass_ID superID, Class_ID classID) {
    // This is a linear search in registration order, and the earliest match wins. Since built-in
    // classes are added first, a plug-in registering the same ids cannot displace one.
    for (ClassDesc* cd : state->classes)
        if (cd->SuperClassID() == superID && cd->ClassID() == classID)
            return cd;
    return nullptr;
}

// A class already known keeps its first descriptor.
void Interface::RegisterClassDesc(ClassDesc* cd) {
    // Null descriptors are ignored, and a duplicate is not stored, so it is never reached by
    // lookups.
    if (cd && !FindClass(cd->SuperClassID(), cd->ClassID()))
        state->classes.push_back(cd);
}

int Interface::NumClasses() {
    return int(state->classes.size());
}

ClassDesc* Interface::GetClass(int i) {
    // An index out of range gives null rather than failing.
    return i >= 0 && i < NumClasses() ? state->classes[i] : nullptr;
}
