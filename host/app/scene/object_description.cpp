/*
 * Turns the scene description's objects into host objects, whether they are named in the "objects"
 * table or written inline in a node. Read sends a name through the NamedTable, which builds each
 * entry once with ReadKind, and sends an inline value straight to ReadKind. ReadKind chooses by
 * "kind", gathers meshes as MeshData from inline arrays, OBJ files or glTF files, and gives each
 * created object to the SceneBuild to keep. A glTF model is loaded once per path and shared by
 * later meshes from the same file. Refusals name the offending value, and file errors are restated
 * with the file's path.
 */
#include "object_description.h"

#include <cmath>

#include "file_paths.h"
#include "gltf_model.h"
#include "hostapi.h"
#include "scene_names.h"

namespace hostscene {

namespace {

// Upper bound for every length, width, height and radius read below; all of them also refuse
// negatives.
constexpr float MaxSize = 1e7f;

// An index into `count` elements, from 0 to count-1. An empty array is refused first, since the
// range would otherwise run from 0 to -1.
DWORD Index(const Value& v, size_t count, const char* what) {
    if (count == 0)
        v.Fail(std::string("refers to a ") + what + ", but there are none");
    return DWORD(v.Int(0, (long long)count - 1));
}

std::array<DWORD, 3> Corners(const Value& v, size_t count, const char* what) {
    v.Size(3);
    return {Index(v.At(0), count, what), Index(v.At(1), count, what), Index(v.At(2), count, what)};
}

// A face is either a plain array of three vertex indices, which keeps every other field's default
// (material 0, all edges visible, shown), or an object whose optional keys override those
// defaults.
MeshFace InlineFace(const Value& v, size_t numVerts) {
    MeshFace face;
    if (v.IsArray()) {
        face.v = Corners(v, numVerts, "vertex");
        return face;
    }
    v.OnlyKeys({"verts", "matId", "edges", "hidden"});
    face.v = Corners(v.Require("verts"), numVerts, "vertex");
    if (v["matId"].Present())
        face.matId = USHORT(v["matId"].Int(0, 65535));
    if (Value edges = v["edges"]; edges.Present()) {
        edges.Size(3);
        // Each of the three booleans sets one edge bit, so [true, false, true] gives EDGE_A |
        // EDGE_C.
        face.edges = (edges.At(0).Bool() ? EDGE_A : 0) | (edges.At(1).Bool() ? EDGE_B : 0) |
                     (edges.At(2).Bool() ? EDGE_C : 0);
    }
    if (v["hidden"].Present())
        face.hidden = v["hidden"].Bool();
    return face;
}

GenLight* ReadLight(const Value& v, SceneBuild& build) {
    v.OnlyKeys({"kind", "name", "type", "shape", "color", "multiplier", "hotspot", "falloff", "aspect"});
    int type = OMNI_LIGHT;
    if (Value t = v["type"]; t.Present() && !ValueOf(lightTypeNames, t.String(), type))
        t.Fail("unknown light type \"" + t.String() + "\" (known types: " + NamesOf(lightTypeNames) + ")");
    // The light is kept before its other keys are read, so a refusal below still leaves it for the
    // build to release. The shape is written straight into coneShape.
    GenLight* light = build.Keep(NewDefaultLight(type));
    if (Value s = v["shape"]; s.Present() && !ValueOf(lightShapeNames, s.String(), light->coneShape))
        s.Fail("unknown light shape \"" + s.String() + "\" (known shapes: " + NamesOf(lightShapeNames) + ")");
    if (v["color"].Present())
        light->color = v["color"].Colour();
    if (v["multiplier"].Present())
        light->intensity = v["multiplier"].Float();
    if (v["hotspot"].Present())
        light->hotspot = v["hotspot"].Float(0.0f, 180.0f);
    if (v["falloff"].Present())
        light->falloff = v["falloff"].Float(0.0f, 180.0f);
    if (v["aspect"].Present())
        light->aspect = v["aspect"].Float(0.001f, 1000.0f);
    return light;
}

GenCamera* ReadCamera(const Value& v, SceneBuild& build) {
    v.OnlyKeys({"kind", "name", "type", "fov"});
    bool targeted = false;
    if (Value t = v["type"]; t.Present()) {
        if (t.String() != "free" && t.String() != "target")
            t.Fail("unknown camera type \"" + t.String() + "\" (known types: free, target)");
        targeted = t.String() == "target";
    }
    GenCamera* camera = build.Keep(NewDefaultCamera(targeted));
    if (v["fov"].Present())
        camera->fov = v["fov"].Float(0.01f, 179.0f) * 3.14159265358979f / 180.0f;
    return camera;
}

} // namespace

ObjectReader::ObjectReader(SceneBuild& build, std::string folder) : build(build), folder(std::move(folder)) {}

ObjectReader::~ObjectReader() = default;

void ObjectReader::AddTable(const Value& objects) {
    if (!objects.Present())
        return;
    for (size_t i = 0; i < objects.Size(); i++)
        table.Add(objects.At(i).Require("name").String(), objects.At(i));
}

// A string names a table entry, which is built on first use and shared afterwards; any other value
// is an inline object, read as unnamed.
Object* ObjectReader::Read(const Value& v) {
    if (v.IsString())
        return table.Get(v.String(), v, [this](const Value& entry) { return ReadKind(entry, true); });
    return ReadKind(v, false);
}

void ObjectReader::ReadUnused() {
    table.ReadAll([this](const Value& entry) { return ReadKind(entry, true); });
}

Object* ObjectReader::ReadKind(const Value& v, bool named) {
    std::string kind = v.Require("kind").String();
    // Only table entries may carry "name", so an inline object that has one is refused.
    if (!named && v["name"].Present())
        v["name"].Fail("only the entries of \"objects\" have names");
    Object* object = nullptr;
    if (kind == "mesh") {
        v.OnlyKeys({"kind", "name", "renderable", "verts", "faces", "uvs", "file", "mesh"});
        Value file = v["file"];
        // A mesh takes its geometry from exactly one source: a file, or any of verts, faces and
        // uvs.
        if (file.Present() && (v["verts"].Present() || v["faces"].Present() || v["uvs"].Present()))
            file.Fail("a mesh comes either from a file or from verts and faces");
        object = build.Keep(BuildTriObject(file.Present() ? FileMesh(file, v["mesh"]) : InlineMesh(v)));
    } else if (kind == "box") {
        v.OnlyKeys({"kind", "name", "renderable", "uvw", "length", "width", "height"});
        float length = v.Require("length").Float(0.0f, MaxSize);
        float width = v.Require("width").Float(0.0f, MaxSize);
        float height = v.Require("height").Float(0.0f, MaxSize);
        object = build.Keep(NewBoxObject(length, width, height));
    } else if (kind == "plane") {
        v.OnlyKeys({"kind", "name", "renderable", "uvw", "length", "width", "lengthSegs", "widthSegs"});
        float length = v.Require("length").Float(0.0f, MaxSize);
        float width = v.Require("width").Float(0.0f, MaxSize);
        int lengthSegs = v["lengthSegs"].Present() ? int(v["lengthSegs"].Int(1, 1000)) : 1;
        int widthSegs = v["widthSegs"].Present() ? int(v["widthSegs"].Int(1, 1000)) : 1;
        object = build.Keep(NewPlaneObject(length, width, lengthSegs, widthSegs));
    } else if (kind == "sphere") {
        v.OnlyKeys({"kind", "name", "renderable", "uvw", "radius", "segments"});
        float radius = v.Require("radius").Float(0.0f, MaxSize);
        int segments = v["segments"].Present() ? int(v["segments"].Int(4, 200)) : 32;
        object = build.Keep(NewSphereObject(radius, segments));
    } else if (kind == "bone" || kind == "neverPainted") {
        v.OnlyKeys({"kind", "name", "renderable"});
        object = build.Keep(kind == "bone" ? NewBoneObject() : NewNeverPaintedObject());
    } else if (kind == "shape" || kind == "dummy" || kind == "target") {
        v.OnlyKeys({"kind", "name"});
        // The cast gives both branches of the conditional one type.
        object = kind == "shape" ? static_cast<Object*>(build.Keep(NewSplineShape()))
                                 : build.Keep(kind == "dummy" ? NewDummyObject() : NewTargetObject());
    } else if (kind == "light") {
        object = ReadLight(v, build);
    } else if (kind == "camera") {
        object = ReadCamera(v, build);
    } else {
        v["kind"].Fail("unknown object kind \"" + kind +
                       "\" (known kinds: mesh, box, plane, sphere, bone, neverPainted, shape, dummy, target, "
                       "light, camera)");
    }
    // Each kind's key list above limits these keys. "uvw" passes only for box, plane and sphere,
    // and "renderable" only for mesh, box, plane, sphere, bone and neverPainted, so the cast to
    // GeomObject meets only those kinds.
    if (v["uvw"].Present())
        object->SetGenUVW(v["uvw"].Bool());
    if (v["renderable"].Present())
        static_cast<GeomObject*>(object)->SetRenderable(v["renderable"].Bool());
    return object;
}

// Vertices are read before faces, and map vertices before map faces, so every corner index is
// checked against a count already known; uvs must give exactly one map face per face.
MeshData ObjectReader::InlineMesh(const Value& v) {
    MeshData mesh;
    if (Value verts = v["verts"]; verts.Present())
        for (size_t i = 0; i < verts.Size(); i++)
            mesh.verts.push_back(verts.At(i).Vec3());
    if (Value faces = v["faces"]; faces.Present())
        for (size_t i = 0; i < faces.Size(); i++)
            mesh.faces.push_back(InlineFace(faces.At(i), mesh.verts.size()));
    if (Value uvs = v["uvs"]; uvs.Present()) {
        uvs.OnlyKeys({"verts", "faces"});
        Value verts = uvs.Require("verts"), faces = uvs.Require("faces");
        for (size_t i = 0; i < verts.Size(); i++)
            mesh.mapVerts.push_back(verts.At(i).Vec2or3());
        if (faces.Size() != mesh.faces.size())
            faces.Fail("has " + std::to_string(faces.Size()) + " map faces for " +
                       std::to_string(mesh.faces.size()) + " faces");
        for (size_t i = 0; i < faces.Size(); i++)
            mesh.mapFaces.push_back(Corners(faces.At(i), mesh.mapVerts.size(), "map vertex"));
    }
    return mesh;
}

MeshData ObjectReader::FileMesh(const Value& file, const Value& mesh) {
    std::string path = ResolvePath(folder, file.String());
    std::string ext = ExtensionOf(path);
    try {
        if (ext == "obj") {
            if (mesh.Present())
                mesh.Fail("an OBJ file gives one mesh; \"mesh\" chooses among the meshes of a glTF file");
            return ReadObjMesh(path);
        }
        if (ext != "gltf" && ext != "glb")
            file.Fail("a mesh file must be .obj, .gltf or .glb");
        const tinygltf::Model& model = GltfFile(path);
        // Without "mesh" the file's first mesh is used; a string picks the first mesh with that
        // name, and a number picks by position.
        int index = 0;
        if (mesh.Present() && mesh.IsString()) {
            index = -1;
            for (size_t i = 0; i < model.meshes.size() && index < 0; i++)
                if (model.meshes[i].name == mesh.String())
                    index = int(i);
            if (index < 0)
                mesh.Fail(path + " has no mesh named \"" + mesh.String() + "\"");
        } else if (mesh.Present()) {
            index = int(mesh.Int(0, (long long)model.meshes.size() - 1));
        }
        std::vector<int> materials;
        return GltfMesh(model, index, materials);
    } catch (const ReadError& e) {
        if (e.place.size() > 0 && e.place[0] == '/')
            throw; // a place in the description itself
        file.Fail(path + ": " + (e.place.empty() ? "" : e.place + ": ") + e.message);
    }
}

// The model is stored only after LoadGltfModel returns, so a load that throws leaves the entry
// null, and a later reference to that path loads it again.
const tinygltf::Model& ObjectReader::GltfFile(const std::string& path) {
    std::unique_ptr<tinygltf::Model>& model = gltfFiles[path];
    if (!model) {
        auto loaded = std::make_unique<tinygltf::Model>();
        LoadGltfModel(path, *loaded);
        model = std::move(loaded);
    }
    return *model;
}

} // namespace hostscene
