// Writing the host's scene file: every reference target that the scene reaches is written once,
// after the targets it refers to, then the node tree and the scene-level objects.
#include "chunk_stream.h"
#include "host_internal.h"
#include "scene_file.h"

#include <cstdio>
#include <map>

using namespace scenefile;

namespace {
// Only targets of the derived-object super class are written with a modifier stack, even if
// another target casts to IDerivedObject.
IDerivedObject* AsDerived(ReferenceTarget* t) {
    return t->SuperClassID() == GEN_DERIVOB_CLASS_ID ? dynamic_cast<IDerivedObject*>(t) : nullptr;
}

// Builds the whole file in memory with a ChunkWriter. Write first visits the nodes' and scene
// objects' targets, writing each TARGET chunk, and then writes the node tree and SCENE_OBJECTS.
// Nothing reaches disk until SaveSceneFile copies Bytes.
class SceneWriter {
  public:
    SceneWriter(Interface* ip, CStr& error) : ip(ip), error(error) {}

    bool Write() {
        ULONG n;
        // The signature and version make up the 12 header bytes that the loader's reader skips.
        w.Write(signature, sizeof(signature), &n);
        WriteValue(&w, formatVersion);
        WriteInfo();
        Interface::State& s = *ip->state;
        // Every target is written before any NODE chunk, because the loader resolves only numbers
        // of targets it has already read. A failure stops before any node is written.
        bool ok = VisitNodes(s.root);
        for (ReferenceTarget* obj : s.sceneObjects)
            ok = ok && Visit(obj) != -2;
        if (!ok)
            return false;
        // The root itself is not written. Its children become top-level NODE chunks, which the
        // loader attaches to its own new root.
        for (INode* child : HostAccess::Of(s.root).children)
            WriteNode(child);
        w.BeginChunk(SCENE_OBJECTS);
        WriteValue(&w, int(s.sceneObjects.size()));
        for (ReferenceTarget* obj : s.sceneObjects)
            WriteValue(&w, IndexOf(obj));
        w.EndChunk();
        SetWriteError();
        return error.Length() == 0;
    }

    const std::vector<std::uint8_t>& Bytes() const { return w.Bytes(); }

  private:
    // The anonymous struct is written raw and must match the loader's Info: time, background,
    // ambient.
    void WriteInfo() {
        Interval valid;
        struct {
            TimeValue time;
            Point3 background, ambient;
        } info{ip->GetTime(), ip->GetBackGround(ip->GetTime(), valid), ip->GetAmbient(ip->GetTime(), valid)};
        WriteChunk(&w, SCENE_INFO, &info, sizeof(info));
    }

    // Writes the targets of the nodes below the root and numbers the nodes in pre-order.
    bool VisitNodes(INode* node) {
        // Numbers match the loader's pre-order: the root is skipped, and each node comes before
        // its children. With root→A→B and root→C, A is 0, B is 1 and C is 2.
        auto& d = HostAccess::Of(node);
        if (!d.isRoot) {
            int number = int(nodeOrder.size());
            nodeOrder[node] = number;
            if ((d.object && Visit(d.object) == -2) || (d.material && Visit(d.material) == -2))
                return false;
        }
        for (INode* child : d.children)
            if (!VisitNodes(child))
                return false;
        return true;
    }

    // The target's number, writing it (after what it refers to) when it has none yet; -1 for a
    // reference back into a target being written, which the file cannot hold; -2 on failure.
    int Visit(ReferenceTarget* t) {
        if (auto found = indices.find(t); found != indices.end())
            return found->second;
        if (!ip->FindClass(t->SuperClassID(), t->ClassID())) {
            CStr name;
            t->GetClassName(name);
            char text[160];
            std::snprintf(
                text, sizeof(text),
                "it holds an object of class \"%s\" (super class 0x%x) that no loaded module offers",
                name.data(), unsigned(t->SuperClassID()));
            error = text;
            return -2;
        }
        // -1 marks the target as in progress. A cycle that comes back to t gets -1 and is stored
        // as no reference, instead of recursing forever.
        indices[t] = -1;
        std::vector<int> refs;
        for (int i = 0; i < t->NumRefs(); i++) {
            ReferenceTarget* r = t->GetReference(i);
            // References to nodes are never written as targets; they are stored as -1.
            int index = r && !dynamic_cast<INode*>(r) ? Visit(r) : -1;
            if (index == -2)
                return -2;
            refs.push_back(index);
        }
        // The base object and the modifiers are numbered here so that WriteStack can find their
        // indices.
        IDerivedObject* derived = AsDerived(t);
        if (derived) {
            if (derived->GetObjRef() && Visit(derived->GetObjRef()) == -2)
                return -2;
            for (int i = 0; i < derived->NumModifiers(); i++)
                if (Visit(derived->GetModifier(i)) == -2)
                    return -2;
        }
        WriteTarget(t, refs, derived);
        // A number is given only after the chunk is written, so numbers run 0, 1, 2… in file
        // order, as the loader's target list expects.
        return indices[t] = next++;
    }

    // Notes an object whose Save (or SaveLocalData) did not succeed, the first one only; its data would
    // be missing from the file, which is then not written.
    void Refused(IOResult result, ReferenceTarget* t) {
        // Only the first failing object is kept. Writing carries on, and SetWriteError refuses the
        // whole save afterwards.
        if (result != IO_OK && !refused)
            refused = t;
    }

    // Why the save is refused when an object's save failed, or a write did; "" when neither.
    void SetWriteError() {
        if (refused) {
            CStr name;
            refused->GetClassName(name);
            char text[200];
            std::snprintf(text, sizeof(text),
                          "an object of class \"%s\" (class ID 0x%lx, 0x%lx) could not write its data",
                          name.data(), static_cast<unsigned long>(refused->ClassID().PartA()),
                          static_cast<unsigned long>(refused->ClassID().PartB()));
            error = text;
        } else if (w.Failed()) {
            error = "its data could not be written";
        }
    }

    // Null or never-visited targets give -1.
    int IndexOf(ReferenceTarget* t) {
        auto found = t ? indices.find(t) : indices.end();
        return found == indices.end() ? -1 : found->second;
    }

    // TARGET_CLASS must come first, since the loader refuses a TARGET chunk that starts with
    // anything else.
    void WriteTarget(ReferenceTarget* t, const std::vector<int>& refs, IDerivedObject* derived) {
        w.BeginChunk(TARGET);
        w.BeginChunk(TARGET_CLASS);
        WriteValue(&w, ULONG(t->SuperClassID()));
        WriteValue(&w, t->ClassID().PartA());
        WriteValue(&w, t->ClassID().PartB());
        CStr name;
        t->GetClassName(name);
        w.WriteCString(name);
        w.EndChunk();
        if (MtlBase* mb = dynamic_cast<MtlBase*>(t)) {
            w.BeginChunk(TARGET_NAME);
            w.WriteCString(mb->GetName());
            w.EndChunk();
        }
        w.BeginChunk(TARGET_DATA);
        {
            WriterScope scope(w);
            Refused(t->Save(&w), t);
        }
        w.EndChunk();
        w.BeginChunk(TARGET_REFS);
        WriteValue(&w, int(refs.size()));
        for (int r : refs)
            WriteValue(&w, r);
        w.EndChunk();
        if (derived)
            WriteStack(derived);
        w.EndChunk();
    }

    void WriteStack(IDerivedObject* derived) {
        w.BeginChunk(TARGET_DERIVED);
        WriteValue(&w, IndexOf(derived->GetObjRef()));
        for (int i = 0; i < derived->NumModifiers(); i++) {
            Modifier* mod = derived->GetModifier(i);
            ModContext* mc = derived->GetModContext(i);
            w.BeginChunk(MODIFIER);
            // The modifier was visited with its derived object, so its index exists.
            int info[2] = {IndexOf(mod), mod->IsEnabled() ? 1 : 0};
            WriteChunk(&w, MODIFIER_INFO, info, sizeof(info));
            if (mc && mc->tm) {
                MatrixRecord tm = MatrixRecord::Of(*mc->tm);
                WriteChunk(&w, MODIFIER_TM, &tm, sizeof(tm));
            }
            if (mc && mc->box) {
                BoxRecord box{mc->box->pmin, mc->box->pmax};
                WriteChunk(&w, MODIFIER_BOX, &box, sizeof(box));
            }
            if (mc && mc->localData) {
                w.BeginChunk(LOCAL_DATA);
                {
                    WriterScope scope(w);
                    Refused(mod->SaveLocalData(&w, mc->localData), mod);
                }
                w.EndChunk();
            }
            w.EndChunk();
        }
        w.EndChunk();
    }

    void WriteNode(INode* node) {
        auto& d = HostAccess::Of(node);
        w.BeginChunk(NODE);
        w.BeginChunk(NODE_NAME);
        w.WriteCString(d.name.c_str());
        w.EndChunk();
        std::uint32_t flags = 0;
        const std::pair<bool, std::uint32_t> bits[] = {{d.hidden, NODE_HIDDEN},
                                                       {d.frozen, NODE_FROZEN},
                                                       {d.selected, NODE_SELECTED},
                                                       {d.groupHead, NODE_GROUP_HEAD},
                                                       {d.groupHeadOpen, NODE_GROUP_HEAD_OPEN},
                                                       {d.groupMember, NODE_GROUP_MEMBER},
                                                       {d.groupMemberOpen, NODE_GROUP_MEMBER_OPEN}};
        for (auto [on, bit] : bits)
            flags |= on ? bit : 0u;
        NodeStateRecord r{MatrixRecord::Of(d.localTM),
                          MatrixRecord::Of(d.objOffset),
                          IndexOf(d.object),
                          IndexOf(d.material),
                          d.target && nodeOrder.count(d.target) ? nodeOrder[d.target] : -1,
                          flags};
        WriteChunk(&w, NODE_STATE, &r, sizeof(r));
        for (INode* child : d.children)
            WriteNode(child);
        w.EndChunk();
    }

    Interface* ip;
    CStr& error;
    ChunkWriter w;
    std::map<ReferenceTarget*, int> indices;
    // Pre-order numbers of non-root nodes, used for node targets.
    std::map<INode*, int> nodeOrder;
    // Next target number; equals the count of TARGET chunks written so far.
    int next = 0;
    // The first object whose save failed; null while every save succeeded.
    ReferenceTarget* refused = nullptr;
};

std::string Quoted(const char* path) {
    return std::string("\"") + (path ? path : "") + "\"";
}
} // namespace

// The file is opened only after the whole scene has been built in memory, so a refused save never
// touches the path. A failed write or close removes the partly written file.
int SaveSceneFile(Interface* ip, const char* path, CStr& error) {
    error = "";
    CStr why;
    SceneWriter writer(ip, why);
    if (!writer.Write()) {
        error = ("Cannot save the scene to " + Quoted(path) + ": " + why.data() + ".").c_str();
        return 0;
    }
    std::FILE* f = path ? std::fopen(path, "wb") : nullptr;
    const std::vector<std::uint8_t>& bytes = writer.Bytes();
    bool written = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered data is flushed at close, so a failing fclose also means the file is incomplete.
    if (f && std::fclose(f) != 0)
        written = false;
    if (!written) {
        if (f)
            std::remove(path);
        error = ("Cannot write the scene file " + Quoted(path) + ".").c_str();
        return 0;
    }
    return 1;
}
