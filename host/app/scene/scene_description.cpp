/*
 * Reads a JSON scene description into a pending SceneBuild and adds it to the scene only once the
 * whole file has been read. DescriptionReader::Read checks the root's keys and loads the material
 * and object tables. It then records every node name before creating any node, so that "instance"
 * and "target" can refer to nodes listed later. Next it creates the nodes with transforms composed
 * down the hierarchy, resolves targets once all nodes exist, and keeps time, background, ambient
 * and viewport in optionals. Commit applies the build first and then only the settings that were
 * given. ReadSceneDescription runs all of this inside RunReader, and ReadSceneInput picks a reader
 * by file extension.
 */
#include "scene_description.h"

#include <map>
#include <optional>
#include <vector>

#include "file_paths.h"
#include "material_description.h"
#include "object_description.h"
#include "scene_names.h"
#include "system_text.h"
#include "transforms.h"

namespace hostscene {

namespace {

// A transform from "matrix" (four rows) or from "position", "rotation" (three Euler angles in
// degrees or a quaternion x, y, z, w) and "scale" (three factors or one), all optional.
Matrix3 ReadTransform(const Value& v) {
    // A "matrix" excludes the other three keys, so a transform cannot be given twice in two forms.
    Value matrix = v["matrix"];
    if (matrix.Present()) {
        for (const char* part : {"position", "rotation", "scale"})
            if (v[part].Present())
                v[part].Fail("a transform is either a matrix or position, rotation and scale");
        return matrix.Rows4x3();
    }
    Point3 position = v["position"].Present() ? v["position"].Vec3() : Point3();
    Matrix3 rotation;
    if (Value r = v["rotation"]; r.Present()) {
        // Four numbers are read as a quaternion x, y, z, w; any other size goes to Vec3 as three
        // Euler angles in degrees.
        if (r.Size() == 4)
            rotation = QuaternionRotation(r.At(0).Float(), r.At(1).Float(), r.At(2).Float(), r.At(3).Float());
        else
            rotation = EulerRotation(r.Vec3());
    }
    Point3 scale(1.0f, 1.0f, 1.0f);
    if (Value s = v["scale"]; s.Present())
        scale = s.IsNumber() ? Point3(s.Float(), s.Float(), s.Float()) : s.Vec3();
    return ComposeTransform(position, rotation, scale);
}

// Each setting is optional, so Commit overwrites only what the description gave; type and camera
// are always written, and type defaults to a user perspective view with no camera.
struct PendingViewport {
    int type = VIEW_PERSP_USER;
    std::optional<Matrix3> affineTM;
    std::optional<float> fov;
    std::optional<float> orthoScale;
    INode* camera = nullptr;
};

class DescriptionReader {
  public:
    // Both table readers share the one build and the description's folder.
    DescriptionReader(const std::string& folder) : materials(build, folder), objects(build, folder) {}

    void Read(const Value& root) {
        // Any other root key is refused.
        root.OnlyKeys({"time", "background", "ambient", "materials", "objects", "nodes", "viewport"});
        materials.AddTable(root["materials"]);
        objects.AddTable(root["objects"]);
        if (Value list = root["nodes"]; list.Present()) {
            // Top-level nodes are at depth 1, and the walk starts from an identity parent
            // transform.
            AddNodeNames(list, 1);
            ReadNodes(list, nullptr, Matrix3());
        }
        materials.ReadUnused();
        objects.ReadUnused();
        // Targets are set only after all nodes exist, because a target may be listed after the
        // node that points at it.
        for (auto& [node, target] : targets) {
            INode* targetNode = NodeNamed(target);
            if (targetNode == node)
                target.Fail("a node cannot be its own target");
            node->SetTarget(targetNode);
        }
        if (root["time"].Present())
            time = int(root["time"].Int(TIME_NegInfinity, TIME_PosInfinity));
        if (root["background"].Present())
            background = root["background"].Colour();
        if (root["ambient"].Present())
            ambient = root["ambient"].Colour();
        if (root["viewport"].Present())
            ReadViewport(root["viewport"]);
    }

    void Commit(Interface* ip) {
        // The build is committed first, so the nodes it made (the viewport's camera among them)
        // are in the scene before the settings refer to them.
        build.Commit(ip);
        if (time)
            ip->SetTime(*time);
        if (background)
            ip->SetBackGround(ip->GetTime(), *background);
        if (ambient)
            ip->SetAmbient(ip->GetTime(), *ambient);
        if (viewport) {
            ViewExp& vp = ip->ActiveViewportSetup();
            vp.viewType = viewport->type;
            vp.camera = viewport->camera;
            if (viewport->affineTM)
                vp.affineTM = *viewport->affineTM;
            if (viewport->fov)
                vp.fov = *viewport->fov;
            if (viewport->orthoScale)
                vp.orthoScale = *viewport->orthoScale;
        }
    }

  private:
    // Every node's name, before any node is read, so that references may point forward.
    void AddNodeNames(const Value& list, int depth) {
        for (size_t i = 0; i < list.Size(); i++) {
            Value node = list.At(i);
            // With depth starting at 1, a node at depth MaxNodeDepth + 1 is refused before its
            // name is added.
            if (depth > MaxNodeDepth)
                node.Fail("nodes nest deeper than " + std::to_string(MaxNodeDepth) + " levels");
            nodeEntries.Add(node.Require("name").String(), node);
            if (node["children"].Present())
                AddNodeNames(node["children"], depth + 1);
        }
    }

    void ReadNodes(const Value& list, INode* parent, const Matrix3& parentTM) {
        for (size_t i = 0; i < list.Size(); i++) {
            Value v = list.At(i);
            v.OnlyKeys({"name", "children", "matrix", "position", "rotation", "scale", "offset", "flags",
                        "object", "instance", "material", "target"});
            std::string name = v["name"].String();
            INode* node = build.NewNode(Utf8ToSystemText(name).c_str(), parent);
            created[name] = node;
            // The local transform is multiplied by the parent's world transform, so a child's
            // position is relative to its parent; the result is the node's world transform at time
            // 0.
            Matrix3 tm = ReadTransform(v) * parentTM;
            node->SetNodeTM(0, tm);
            if (Value offset = v["offset"]; offset.Present()) {
                offset.OnlyKeys({"matrix", "position", "rotation", "scale"});
                node->SetObjOffset(ReadTransform(offset));
            }
            if (Value flags = v["flags"]; flags.Present())
                for (size_t f = 0; f < flags.Size(); f++)
                    SetFlag(node, flags.At(f));
            // The node's object comes through its name entry, so the same entry read by another
            // node's "instance" gives the same object.
            node->SetObjectRef(NodeObject(name, v));
            if (v["material"].Present())
                node->SetMtl(materials.Named(v["material"]));
            if (v["target"].Present())
                targets.emplace_back(node, v["target"]);
            if (v["children"].Present())
                ReadNodes(v["children"], node, tm);
        }
    }

    static void SetFlag(INode* node, const Value& flag) {
        std::string name = flag.String();
        for (const NodeFlag& known : nodeFlags)
            if (name == known.name) {
                known.set(node);
                return;
            }
        // For an unknown flag, the message lists every known flag name, comma separated.
        std::string names;
        for (const NodeFlag& known : nodeFlags)
            names += std::string(names.empty() ? "" : ", ") + known.name;
        flag.Fail("unknown flag \"" + name + "\" (known flags: " + names + ")");
    }

    // The object of the node `name`: its own, a named one, or another node's ("instance").
    Object* NodeObject(const std::string& name, const Value& ref) {
        // An "instance" is resolved by recursing on the named node. A chain a→b→c therefore gives
        // c's object, and a node with neither key gives null.
        return nodeEntries.Get(name, ref, [this](const Value& v) -> Object* {
            Value object = v["object"], instance = v["instance"];
            if (object.Present() && instance.Present())
                instance.Fail("a node has either an object or an instance");
            if (instance.Present()) {
                Object* shared = NodeObject(instance.String(), instance);
                if (!shared)
                    instance.Fail("node \"" + instance.String() + "\" has no object to share");
                return shared;
            }
            return object.Present() ? objects.Read(object) : nullptr;
        });
    }

    INode* NodeNamed(const Value& ref) {
        // This looks only at nodes already created. Targets and the viewport camera are both
        // resolved after all nodes are read, so any node name is found.
        auto it = created.find(ref.String());
        if (it == created.end())
            ref.Fail("there is no node named \"" + ref.String() + "\"");
        return it->second;
    }

    void ReadViewport(const Value& v) {
        v.OnlyKeys({"type", "affineTM", "fov", "camera", "orthoScale"});
        PendingViewport vp;
        if (Value type = v["type"]; type.Present()) {
            // A number is taken as a raw view type between 0 and 0xFFFF; otherwise the name must
            // be in viewTypeNames.
            if (type.IsNumber())
                vp.type = int(type.Int(0, 0xFFFF));
            else if (!ValueOf(viewTypeNames, type.String(), vp.type))
                type.Fail("unknown viewport type \"" + type.String() +
                          "\" (known types: " + NamesOf(viewTypeNames) + ", or a number)");
        }
        if (v["affineTM"].Present())
            vp.affineTM = v["affineTM"].Rows4x3();
        if (v["fov"].Present())
            vp.fov = v["fov"].Float(0.01f, 179.0f) * 3.14159265358979f / 180.0f;
        if (v["orthoScale"].Present())
            vp.orthoScale = v["orthoScale"].Float(0.0f, 1e30f);
        if (Value camera = v["camera"]; camera.Present()) {
            if (vp.type != VIEW_CAMERA)
                camera.Fail("only a camera view has a camera");
            vp.camera = NodeNamed(camera);
            // The camera node's object is evaluated at time 0 and must be of the camera
            // superclass.
            Object* object = vp.camera->EvalWorldState(0).obj;
            if (!object || object->SuperClassID() != CAMERA_CLASS_ID)
                camera.Fail("node \"" + camera.String() + "\" is not a camera");
        } else if (vp.type == VIEW_CAMERA) {
            v.Fail("a camera view needs \"camera\", the name of its camera node");
        }
        viewport = vp;
    }

    SceneBuild build;
    MaterialReader materials;
    ObjectReader objects;
    NamedTable<Object> nodeEntries{"node"};
    // Maps node names to the nodes created; NodeNamed uses it for targets and the viewport camera.
    std::map<std::string, INode*> created;
    // Pairs each node with the Value naming its target, held until all nodes exist.
    std::vector<std::pair<INode*, Value>> targets;
    std::optional<TimeValue> time;
    std::optional<Color> background;
    std::optional<Color> ambient;
    std::optional<PendingViewport> viewport;
};

} // namespace

} // namespace hostscene

int ReadSceneDescription(Interface* ip, const char* path, CStr& error) {
    using namespace hostscene;
    // The scene is changed only by Commit, after Read has finished, so a file refused during
    // parsing or reading adds nothing.
    return RunReader(path, error, [&] {
        std::string text;
        if (!ReadWholeFile(path, text))
            Fail("", "cannot be read");
        json document = ParseJsonText(text);
        DescriptionReader reader(FolderOf(path));
        reader.Read(Value(document, ""));
        reader.Commit(ip);
    });
}

int ReadSceneInput(Interface* ip, const char* path, CStr& error) {
    std::string ext = hostscene::ExtensionOf(path);
    // Only the extensions "gltf" and "glb" go to the glTF importer; every other file is read as a
    // JSON description.
    return ext == "gltf" || ext == "glb" ? ImportGltfScene(ip, path, error)
                                         : ReadSceneDescription(ip, path, error);
}
