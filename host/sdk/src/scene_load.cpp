// Reading the host's scene file into a new scene. Nothing of the current scene changes unless
// the whole file was read: on any refusal the partly built scene is thrown away and `error`
// says why.
#include "chunk_stream.h"
#include "host_internal.h"
#include "scene_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>

using namespace scenefile;

namespace {
// The super classes whose instances a scene file may hold.
bool StorableSuperClass(SClass_ID super) {
    // Only these ten super classes may appear in a file; for any other, Create refuses the file
    // without asking the class directory for the class at all.
    switch (super) {
    case GEN_DERIVOB_CLASS_ID:
    case GEOMOBJECT_CLASS_ID:
    case CAMERA_CLASS_ID:
    case LIGHT_CLASS_ID:
    case SHAPE_CLASS_ID:
    case HELPER_CLASS_ID:
    case OSM_CLASS_ID:
    case MATERIAL_CLASS_ID:
    case TEXMAP_CLASS_ID:
    case REF_TARGET_CLASS_ID:
        return true;
    default:
        return false;
    }
}

// Appends the whole file to bytes in 64 KiB pieces. A null path or a file that cannot be opened
// gives false, and so does a read error part way through. An empty file gives true with no bytes,
// which CheckHeader then rejects as not a scene file.
bool ReadFile(const char* path, std::vector<std::uint8_t>& bytes) {
    std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f)
        return false;
    std::uint8_t buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Thrown inside the loader with the message for the user; caught in LoadSceneFile.
struct Refusal {
    // The complete sentence for the user, already holding the quoted path.
    std::string message;
};

// Builds a new root and node tree and collects the targets in file order. Read parses, and Install
// moves the result into the interface. If a Refusal escapes Read, the destructor runs as
// LoadSceneFile's try block unwinds, deleting the partial tree and releasing every hold taken so
// far.
class SceneReader {
  public:
    SceneReader(Interface* ip, const std::vector<std::uint8_t>& bytes, const std::string& quotedPath)
        : ip(ip), r(bytes.data(), bytes.size(), headerSize), quoted(quotedPath) {
        root = new INode("Scene Root");
        if (!root)
            OutOfMemory();
        // Marked as root so that the saver's pre-order numbering skips it, as the loader's node
        // numbering does.
        HostAccess::Of(root).isRoot = true;
    }

    // Runs after success and after refusal alike. Each target was held once in Create, and that
    // hold is released here. After Install, root is null and sceneObjects is empty, so only a
    // refused load deletes a tree or drops scene-object holds here.
    ~SceneReader() {
        delete root;
        for (ReferenceTarget* t : targets)
            if (t)
                t->DropRef();
        for (ReferenceTarget* t : sceneObjects)
            t->DropRef();
    }

    // Top-level chunks may come in any order. Nodes are attached as they come, and their targets
    // are resolved only after the last chunk.
    void Read() {
        IOResult res;
        while ((res = r.OpenChunk()) == IO_OK) {
            switch (r.CurChunkID()) {
            case SCENE_INFO:
                ReadInfo();
                break;
            case TARGET:
                ReadTarget();
                break;
            case NODE:
                ReadNode(root, 1);
                break;
            case SCENE_OBJECTS:
                ReadSceneObjects();
                break;
            }
            // CloseChunk passes over whatever the handler left unread, so a chunk with an unknown
            // ID is skipped rather than refused.
            r.CloseChunk();
        }
        // Anything but IO_END here means a chunk header or length ran past the data.
        if (res != IO_END)
            Damaged();
        // A node names its target by pre-order number, and that number may belong to a node later
        // in the file. For example, node 0 aiming at node 3 can only be resolved once all nodes
        // exist. -1 means none; any other number outside the node list marks the file as damaged.
        for (auto& [node, ordinal] : pendingTargets) {
            if (ordinal < -1 || ordinal >= int(nodes.size()))
                Damaged();
            node->SetTarget(ordinal >= 0 ? nodes[ordinal] : nullptr);
        }
    }

    // Replaces the interface's scene with what was read.
    void Install() {
        Interface::State& s = *ip->state;
        theHold.Reset(); // the undo steps point into the scene that goes
        // The old tree is deleted and the new root passes to the interface. Clearing root keeps
        // the destructor from deleting it again.
        delete s.root;
        s.root = root;
        root = nullptr;
        // The old scene objects' holds are released, and the holds taken in ReadSceneObjects move
        // over. The emptied list leaves the destructor nothing to drop.
        for (ReferenceTarget* t : s.sceneObjects)
            t->DropRef();
        s.sceneObjects = std::move(sceneObjects);
        sceneObjects.clear();
        s.time = info.time;
        s.background = info.background;
        s.ambient = info.ambient;
        // Both pointed into the tree that was just deleted.
        s.viewport.camera = nullptr;
        s.viewport.closestHit = nullptr;
    }

  private:
    // One message covers every structural fault; Create and OutOfMemory give their own.
    [[noreturn]] void Damaged() { throw Refusal{"The scene file " + quoted + " is damaged or incomplete."}; }

    // Reads T's raw bytes. Running out of chunk data is treated as damage.
    template <class T> void Get(T& value) {
        if (!ReadValue(&r, value))
            Damaged();
    }

    // A missing or unreadable string becomes "", not a refusal.
    std::string String() {
        char* text = nullptr;
        r.ReadCStringChunk(&text);
        return text ? text : "";
    }

    // A colour that is not a number would reach every renderer and report: such a file is damaged.
    void ReadInfo() {
        // Info is read as raw bytes, so its layout must match the SCENE_INFO record: time, then
        // background, then ambient.
        Get(info);
        for (const Point3* colour : {&info.background, &info.ambient})
            if (!std::isfinite(colour->x) || !std::isfinite(colour->y) || !std::isfinite(colour->z))
                Damaged();
    }

    // Only targets already read can be named. For example, the third TARGET chunk naming index 5
    // is refused, because only indices 0 to 2 exist at that point.
    ReferenceTarget* TargetAt(int index) {
        if (index == -1)
            return nullptr;
        if (index < 0 || index >= int(targets.size()))
            Damaged();
        return targets[index];
    }

    // A null target is allowed, but one of the wrong kind is damage, such as a node's material
    // number that names a texmap.
    template <class T> T* TargetAs(int index) {
        ReferenceTarget* t = TargetAt(index);
        T* typed = dynamic_cast<T*>(t);
        if (t && !typed)
            Damaged();
        return typed;
    }

    // The class record must be the first subchunk. The target is pushed before its other subchunks
    // are read, so its number is its position in the file, and its hold is still released if a
    // later subchunk refuses the file.
    void ReadTarget() {
        if (r.OpenChunk() != IO_OK || r.CurChunkID() != TARGET_CLASS)
            Damaged();
        ReferenceTarget* t = Create();
        targets.push_back(t);
        r.CloseChunk();
        IOResult res;
        while ((res = r.OpenChunk()) == IO_OK) {
            switch (r.CurChunkID()) {
            case TARGET_NAME:
                // Only materials and texmaps keep a name; for other targets the chunk is skipped.
                if (MtlBase* mb = dynamic_cast<MtlBase*>(t))
                    mb->SetName(String().c_str());
                break;
            case TARGET_DATA:
                ReadData(t);
                break;
            case TARGET_REFS:
                ReadRefs(t);
                break;
            case TARGET_DERIVED:
                ReadStack(t);
                break;
            }
            r.CloseChunk();
        }
        if (res != IO_END)
            Damaged();
    }

    // Creates the object that a class record names, through the class directory.
    ReferenceTarget* Create() {
        ULONG super, a, b;
        Get(super);
        Get(a);
        Get(b);
        std::string name = String();
        Class_ID id(a, b);
        // snprintf cuts the description at 200 bytes if a class name is very long.
        char what[200];
        std::snprintf(what, sizeof(what),
                      "an object of class \"%s\" (Class_ID(0x%x, 0x%x), super class 0x%x)", name.c_str(),
                      unsigned(a), unsigned(b), unsigned(super));
        ClassDesc* cd = StorableSuperClass(super) ? ip->FindClass(super, id) : nullptr;
        if (!cd)
            throw Refusal{"The scene file " + quoted + " contains " + what +
                          " that no loaded module offers."};
        // The hold is taken before the class is compared, so that the DropRef on a mismatch
        // balances it. Success leaves exactly one hold, which the destructor drops.
        ReferenceTarget* t = static_cast<ReferenceTarget*>(cd->Create(TRUE));
        if (!t)
            throw Refusal{"Cannot load the scene file " + quoted + ": " + what + " could not be created."};
        t->HoldRef();
        // Refuses when the module builds a different class from the one named, whose data the
        // object's Load would otherwise read.
        if (t->SuperClassID() != super || t->ClassID() != id) {
            t->DropRef();
            throw Refusal{"Cannot load the scene file " + quoted + ": the module that offers " + what +
                          " created an object of another class."};
        }
        return t;
    }

    // The object's Load reads inside TARGET_DATA under a ReaderScope. A result other than IO_OK,
    // or the reader reporting damage once the scope has ended, refuses the file.
    void ReadData(ReferenceTarget* t) {
        IOResult res;
        {
            ReaderScope scope(r);
            res = t->Load(&r);
        }
        if (res != IO_OK || r.Damaged())
            Damaged();
    }

    // A count and that many target numbers: the targets (null for -1).
    std::vector<ReferenceTarget*> ReadTargetList() {
        // Each number takes 4 bytes, so a count that cannot fit in the remaining data is refused
        // before anything is read. For example, 10 remaining bytes allow a count of at most 2.
        int count;
        Get(count);
        if (count < 0 || std::size_t(count) > r.Remaining() / 4)
            Damaged();
        std::vector<ReferenceTarget*> list;
        for (int i = 0; i < count; i++) {
            int index;
            Get(index);
            list.push_back(TargetAt(index));
        }
        return list;
    }

    // Reference slot i is set for each non-null entry; -1 leaves the slot untouched. A material's
    // depth is noted after its references are set.
    void ReadRefs(ReferenceTarget* t) {
        std::vector<ReferenceTarget*> refs = ReadTargetList();
        for (int i = 0; i < int(refs.size()); i++)
            if (refs[i])
                t->SetReference(i, refs[i]);
        if (dynamic_cast<Mtl*>(t))
            NoteMaterialDepth(t, refs);
    }

    // A material refers only to targets read before it, so its depth follows from theirs.
    void NoteMaterialDepth(ReferenceTarget* mtl, const std::vector<ReferenceTarget*>& refs) {
        // A material that refers to no material has depth 1, and one that refers to a material of
        // depth 3 has depth 4. Non-material references are not in the map and add nothing. A depth
        // of 65 refuses the file.
        int depth = 1;
        for (ReferenceTarget* ref : refs)
            if (auto it = materialDepths.find(ref); it != materialDepths.end())
                depth = std::max(depth, it->second + 1);
        if (depth > maxMaterialDepth)
            Damaged();
        materialDepths[mtl] = depth;
    }

    // TARGET_DERIVED is valid only on a derived object. A base of -1 gives a null base object, and
    // a base that is not an Object is damage.
    void ReadStack(ReferenceTarget* t) {
        IDerivedObject* derived = dynamic_cast<IDerivedObject*>(t);
        if (!derived)
            Damaged();
        int base;
        Get(base);
        derived->ReferenceObject(TargetAs<Object>(base));
        IOResult res;
        while ((res = r.OpenChunk()) == IO_OK) {
            if (r.CurChunkID() == MODIFIER)
                ReadModifier(derived);
            r.CloseChunk();
        }
        if (res != IO_END)
            Damaged();
    }

    // One modifier of a stack with its context; stacks are stored top first.
    void ReadModifier(IDerivedObject* derived) {
        // The context is assembled from optional chunks. unique_ptr frees it if a refusal comes
        // before AddModifier takes it.
        std::unique_ptr<ModContext> mc(new ModContext);
        if (!mc)
            OutOfMemory();
        Modifier* mod = nullptr;
        int enabled = 1;
        IOResult res;
        while ((res = r.OpenChunk()) == IO_OK) {
            switch (r.CurChunkID()) {
            case MODIFIER_INFO: {
                int info[2];
                Get(info);
                mod = TargetAs<Modifier>(info[0]);
                enabled = info[1];
                break;
            }
            case MODIFIER_TM: {
                MatrixRecord tm;
                Get(tm);
                Replace(mc->tm, tm.ToMatrix());
                break;
            }
            case MODIFIER_BOX: {
                BoxRecord box;
                Get(box);
                Replace(mc->box, Box3(box.pmin, box.pmax));
                break;
            }
            // Local data needs its modifier, so MODIFIER_INFO must come before LOCAL_DATA in the
            // chunk.
            case LOCAL_DATA:
                if (!mod)
                    Damaged();
                ReadLocalData(mod, *mc);
                break;
            }
            r.CloseChunk();
        }
        // A MODIFIER chunk without MODIFIER_INFO is damage.
        if (res != IO_END || !mod)
            Damaged();
        if (enabled)
            mod->EnableMod();
        else
            mod->DisableMod();
        // Inserted at index NumModifiers(), after those already added, so the stack keeps the
        // order stored in the file.
        derived->AddModifier(mod, mc.release(), derived->NumModifiers());
    }

    // The new value is allocated before the old one is deleted. A repeated MODIFIER_TM or
    // MODIFIER_BOX chunk replaces the earlier one.
    template <class T> void Replace(T*& slot, const T& value) {
        T* replacement = new T(value);
        if (!replacement)
            OutOfMemory();
        delete slot;
        slot = replacement;
    }

    // Whatever LoadLocalData produced is put into the context before its result is checked. A
    // second LOCAL_DATA chunk replaces the first.
    void ReadLocalData(Modifier* mod, ModContext& mc) {
        LocalModData* ld = nullptr;
        IOResult res;
        {
            ReaderScope scope(r);
            res = mod->LoadLocalData(&r, &ld);
        }
        delete mc.localData;
        mc.localData = ld;
        if (res != IO_OK || r.Damaged())
            Damaged();
    }

    // The root's children have depth 1, and depth 513 refuses the file, which bounds the
    // recursion. The node is numbered before its children are read, which gives the same pre-order
    // numbering the saver uses.
    void ReadNode(INode* parent, int depth) {
        if (depth > maxNodeDepth)
            Damaged();
        INode* node = new INode;
        if (!node)
            OutOfMemory();
        parent->AttachChild(node);
        nodes.push_back(node);
        auto& d = HostAccess::Of(node);
        IOResult res;
        while ((res = r.OpenChunk()) == IO_OK) {
            switch (r.CurChunkID()) {
            case NODE_NAME:
                d.name = String();
                break;
            case NODE_STATE:
                ReadNodeState(node);
                break;
            case NODE:
                ReadNode(node, depth + 1);
                break;
            }
            r.CloseChunk();
        }
        if (res != IO_END)
            Damaged();
    }

    // The record is read raw (112 bytes). The target number is kept until every node exists.
    void ReadNodeState(INode* node) {
        NodeStateRecord rec;
        Get(rec);
        auto& d = HostAccess::Of(node);
        d.localTM = rec.localTM.ToMatrix();
        d.objOffset = rec.offset.ToMatrix();
        node->SetObjectRef(TargetAs<Object>(rec.object));
        node->SetMtl(TargetAs<Mtl>(rec.material));
        pendingTargets.emplace_back(node, rec.target);
        // Flag bits outside the seven known ones are ignored.
        d.hidden = rec.flags & NODE_HIDDEN;
        d.frozen = rec.flags & NODE_FROZEN;
        d.selected = rec.flags & NODE_SELECTED;
        d.groupHead = rec.flags & NODE_GROUP_HEAD;
        d.groupHeadOpen = rec.flags & NODE_GROUP_HEAD_OPEN;
        d.groupMember = rec.flags & NODE_GROUP_MEMBER;
        d.groupMemberOpen = rec.flags & NODE_GROUP_MEMBER_OPEN;
    }

    // Entries of -1 are skipped. Each object gets its own hold, which Install hands to the scene.
    void ReadSceneObjects() {
        for (ReferenceTarget* t : ReadTargetList())
            if (t) {
                t->HoldRef();
                sceneObjects.push_back(t);
            }
    }

    [[noreturn]] void OutOfMemory() {
        throw Refusal{"Cannot load the scene file " + quoted + ": out of memory."};
    }

    struct Info {
        TimeValue time = 0;
        Point3 background, ambient;
    };

    Interface* ip;
    ChunkReader r;
    std::string quoted;
    INode* root = nullptr;
    Info info;
    // Position is target number.
    std::vector<ReferenceTarget*> targets; // held while loading
    // Index is the number NODE_STATE uses for a node's target.
    std::vector<INode*> nodes;             // in pre-order
    // Node and the target number it named, resolved at the end of Read.
    std::vector<std::pair<INode*, int>> pendingTargets;
    std::vector<ReferenceTarget*> sceneObjects; // held
    // Only materials, mapped to their nesting depth.
    std::map<ReferenceTarget*, int> materialDepths;
};

// A null path gives two quotes with nothing between them.
std::string Quoted(const char* path) {
    return std::string("\"") + (path ? path : "") + "\"";
}

// Whether the bytes start like a scene file of a version this host reads; the refusal if not.
std::string CheckHeader(const std::vector<std::uint8_t>& bytes, const std::string& quoted) {
    // Only as many signature bytes as the file holds are compared. A 5-byte file that matches the
    // first 5 bytes is reported as damaged, not as a foreign file.
    std::size_t n = std::min<std::size_t>(bytes.size(), sizeof(signature));
    if (n == 0 || std::memcmp(bytes.data(), signature, n) != 0)
        return quoted + " is not a scene file of this host.";
    if (bytes.size() < std::size_t(headerSize))
        return "The scene file " + quoted + " is damaged or incomplete.";
    std::uint32_t version = 0;
    // Little-endian: bytes 01 00 00 00 give version 1.
    for (int i = 0; i < 4; i++)
        version |= std::uint32_t(bytes[8 + i]) << (8 * i);
    // Version 0 is never valid. A higher version than this host's gets its own message naming both
    // numbers.
    if (version == 0)
        return "The scene file " + quoted + " is damaged or incomplete.";
    if (version > formatVersion)
        return "The scene file " + quoted + " was saved by a newer version of the host (scene format " +
               std::to_string(version) + "); this host reads scene format " + std::to_string(formatVersion) +
               ".";
    return "";
}
} // namespace

// Returns 1 with an empty error on success, and 0 with the message otherwise. The whole file is
// read and its header checked before any scene object is touched.
int LoadSceneFile(Interface* ip, const char* path, CStr& error) {
    error = "";
    std::string quoted = Quoted(path);
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(path, bytes)) {
        error = ("Cannot open the scene file " + quoted + ".").c_str();
        return 0;
    }
    std::string refusal = CheckHeader(bytes, quoted);
    if (refusal.empty()) {
        try {
            // Constructed inside try, so a Refusal or bad_alloc from the constructor, Read or
            // Install runs the destructor on whatever was built.
            SceneReader reader(ip, bytes, quoted);
            reader.Read();
            reader.Install();
        } catch (const Refusal& r) {
            refusal = r.message;
        } catch (const std::bad_alloc&) {
            refusal = "Cannot load the scene file " + quoted + ": out of memory.";
        }
    }
    error = refusal.c_str();
    return refusal.empty() ? 1 : 0;
}
