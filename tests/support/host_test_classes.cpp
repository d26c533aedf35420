/*
 * Implements the test plug-in classes: a modifier that logs each ModifyObject call and shifts mesh
 * vertices, and a scene object holding one text, both saving and loading through host chunks.
 * Loading opens chunks one at a time and reads only the ids it knows, so unknown chunks are closed
 * and skipped. Each descriptor is a function-local static, returning the same ClassDesc on every
 * call, whose Create makes a fresh instance with new.
 */
#include "host_test_classes.h"

namespace {
// Chunk ids inside each class's own save data: 0x10–0x12 for the modifier, 0x20 for the scene
// object.
const USHORT LOCAL_VALUE_CHUNK = 0x10;
const USHORT TAG_CHUNK = 0x11;
const USHORT OFFSET_CHUNK = 0x12;
const USHORT TEXT_CHUNK = 0x20;

// A generic descriptor that reports itself non-public, in category "Tests", and creates a T.
template <class T> class TestClassDesc : public ClassDesc {
  public:
    TestClassDesc(SClass_ID super, Class_ID id, const char* name) : super(super), id(id), name(name) {}
    int IsPublic() override { return 0; }
    void* Create(BOOL) override { return new T; }
    const char* ClassName() override { return name; }
    SClass_ID SuperClassID() override { return super; }
    Class_ID ClassID() override { return id; }
    const char* Category() override { return "Tests"; }

  private:
    SClass_ID super;
    Class_ID id;
    const char* name;
};

void WriteString(ISave* isave, USHORT id, const std::string& text) {
    isave->BeginChunk(id);
    isave->WriteCString(text.c_str());
    isave->EndChunk();
}

// Reads the chunk's string into text when the open chunk has the id.
void ReadString(ILoad* iload, USHORT id, std::string& text) {
    char* buf = nullptr;
    // Both the matching id and a successful read are needed; otherwise text keeps its previous
    // value.
    if (iload->CurChunkID() == id && iload->ReadCStringChunk(&buf) == IO_OK && buf)
        text = buf;
}
} // namespace

// Raised by each TestLocalData constructor and lowered by each destructor, so it counts live
// instances.
int TestLocalData::live = 0;

std::vector<std::string>& ModifierLog() {
    // One log shared by every test modifier; nothing here clears it, so entries accumulate across
    // calls.
    static std::vector<std::string> log;
    return log;
}

void TestModifier::ModifyObject(TimeValue, ModContext& mc, ObjectState* os, INode*) {
    CStr name;
    os->obj->GetClassName(name);
    // Logged before the type check, so inputs that are not triangle meshes still appear.
    ModifierLog().push_back(tag + " " + name.data());
    lastInput = os->obj;
    if (!os->obj->IsSubClassOf(triObjectClassID))
        return;
    Mesh& mesh = static_cast<TriObject*>(os->obj)->GetMesh();
    TestLocalData* ld = static_cast<TestLocalData*>(mc.localData);
    // The shift is offset plus the local value on x: offset (1,0,0) with local value 2 moves each
    // vertex 3 along x; missing local data counts as 0.
    Point3 move = offset + Point3(ld ? float(ld->value) : 0.0f, 0.0f, 0.0f);
    for (int i = 0; i < mesh.numVerts; i++)
        mesh.verts[i] += move;
    // The geometry channel takes the modifier's validity.
    os->obj->UpdateValidity(GEOM_CHAN_NUM, validity);
}

IOResult TestModifier::SaveLocalData(ISave* isave, LocalModData* ld) {
    ULONG n;
    isave->BeginChunk(LOCAL_VALUE_CHUNK);
    isave->Write(&static_cast<TestLocalData*>(ld)->value, 4, &n);
    isave->EndChunk();
    return IO_OK;
}

IOResult TestModifier::LoadLocalData(ILoad* iload, LocalModData** pld) {
    // The local data exists, with value 0, even when no value chunk is found.
    TestLocalData* ld = new TestLocalData;
    *pld = ld;
    while (iload->OpenChunk() == IO_OK) {
        ULONG n;
        if (iload->CurChunkID() == LOCAL_VALUE_CHUNK)
            iload->Read(&ld->value, 4, &n);
        iload->CloseChunk();
    }
    return IO_OK;
}

IOResult TestModifier::Save(ISave* isave) {
    ULONG n;
    WriteString(isave, TAG_CHUNK, tag);
    isave->BeginChunk(OFFSET_CHUNK);
    // offset goes out as its raw bytes, sizeof(Point3) of them.
    isave->Write(&offset, sizeof(offset), &n);
    isave->EndChunk();
    return IO_OK;
}

IOResult TestModifier::Load(ILoad* iload) {
    while (iload->OpenChunk() == IO_OK) {
        ULONG n;
        // ReadString checks the id itself, so the tag and offset chunks load in either order.
        ReadString(iload, TAG_CHUNK, tag);
        if (iload->CurChunkID() == OFFSET_CHUNK)
            iload->Read(&offset, sizeof(offset), &n);
        iload->CloseChunk();
    }
    return IO_OK;
}

IOResult TestSceneObject::Save(ISave* isave) {
    WriteString(isave, TEXT_CHUNK, text);
    return IO_OK;
}

IOResult TestSceneObject::Load(ILoad* iload) {
    while (iload->OpenChunk() == IO_OK) {
        ReadString(iload, TEXT_CHUNK, text);
        iload->CloseChunk();
    }
    return IO_OK;
}

ClassDesc* TestModifierDesc() {
    static TestClassDesc<TestModifier> desc(OSM_CLASS_ID, TEST_MODIFIER_CLASS_ID, "Test Modifier");
    return &desc;
}

ClassDesc* TestSceneObjectDesc() {
    static TestClassDesc<TestSceneObject> desc(REF_TARGET_CLASS_ID, TEST_SCENE_OBJECT_CLASS_ID,
                                               "Test Scene Object");
    return &desc;
}
