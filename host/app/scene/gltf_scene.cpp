// A whole glTF 2.0 scene as host nodes. glTF's up axis (y) becomes the host's (z) through the root's
// rotation; units are taken as they are; texture coordinates turn v upward as the host has them.
#include <cmath>

#include "gltf_model.h"
#include "read_error.h"
#include "scene_build.h"
#include "scene_description.h"
#include "system_text.h"
#include "transforms.h"

namespace hostscene {

namespace {

constexpr double RadiansToDegrees = 180.0 / 3.14159265358979;

std::string Place(const char* table, long long index) {
    return std::string(table) + "[" + std::to_string(index) + "]";
}

// The host's name (system text) for a glTF name (UTF-8), or "kind #index" for none.
std::string NameOr(const std::string& name, const char* kind, size_t index) {
    return name.empty() ? std::string(kind) + " #" + std::to_string(index) : Utf8ToSystemText(name);
}

class GltfImporter {
  public:
    GltfImporter(const tinygltf::Model& model, std::string path)
        : model(model), path(std::move(path)), materials(model.materials.size()),
          meshObjects(model.meshes.size()), meshMaterials(model.meshes.size()), cameras(model.cameras.size()),
          lights(model.lights.size()), visited(model.nodes.size()) {}

    // glTF is Y-up, the host Z-up: the scene's root turns +90 degrees about x (glTF's y becomes the
    // host's z, its z the host's -y), as hosts import it, so that models stand upright.
    void Import() {
        const Matrix3 yUpToZUp(Point3(1.0f, 0.0f, 0.0f), Point3(0.0f, 0.0f, 1.0f), Point3(0.0f, -1.0f, 0.0f),
                               Point3(0.0f, 0.0f, 0.0f));
        for (int root : RootNodes())
            AddNode(root, nullptr, yUpToZUp, 1);
    }

    void Commit(Interface* ip) { build.Commit(ip); }

  private:
    // The default scene's nodes, or every node that is nobody's child when the file has no scene.
    std::vector<int> RootNodes() {
        if (!model.scenes.empty()) {
            size_t scene = model.defaultScene >= 0 ? size_t(model.defaultScene) : 0;
            if (scene >= model.scenes.size())
                Fail("scene", "the default scene " + std::to_string(scene) + " does not exist");
            return model.scenes[scene].nodes;
        }
        std::vector<bool> child(model.nodes.size());
        for (const tinygltf::Node& node : model.nodes)
            for (int c : node.children)
                if (c >= 0 && size_t(c) < child.size())
                    child[size_t(c)] = true;
        std::vector<int> roots;
        for (size_t i = 0; i < child.size(); i++)
            if (!child[i])
                roots.push_back(int(i));
        return roots;
    }

    void AddNode(int index, INode* parent, const Matrix3& parentTM, int depth) {
        if (index < 0 || size_t(index) >= model.nodes.size())
            Fail(Place("nodes", index), "does not exist");
        size_t i = size_t(index);
        std::string place = Place("nodes", index);
        if (visited[i])
            Fail(place, "is reached twice: a node has one parent and no node is its own ancestor");
        visited[i] = true;
        if (depth > MaxNodeDepth)
            Fail(place, "lies deeper than " + std::to_string(MaxNodeDepth) + " levels in the node tree");
        const tinygltf::Node& gn = model.nodes[i];
        std::string name = NameOr(gn.name, "Node", i);
        INode* node = build.NewNode(name.c_str(), parent);
        Matrix3 tm = LocalTransform(gn, place) * parentTM;
        node->SetNodeTM(0, tm);

        // A host node carries one object: a camera or light beside a mesh gets a child node of its own.
        INode* holder = node;
        if (gn.mesh >= 0) {
            if (size_t(gn.mesh) >= model.meshes.size())
                Fail(place, "refers to mesh " + std::to_string(gn.mesh) + ", which does not exist");
            node->SetObjectRef(MeshObject(size_t(gn.mesh)));
            node->SetMtl(meshMaterials[size_t(gn.mesh)]);
            holder = nullptr;
        }
        if (gn.camera >= 0) {
            if (size_t(gn.camera) >= model.cameras.size())
                Fail(place, "refers to camera " + std::to_string(gn.camera) + ", which does not exist");
            ObjectHolder(holder, node, name + " Camera", tm)->SetObjectRef(Camera(size_t(gn.camera)));
        }
        int light = LightIndex(gn, place);
        if (light >= 0)
            ObjectHolder(holder, node, name + " Light", tm)->SetObjectRef(Light(size_t(light)));
        for (int child : gn.children)
            AddNode(child, node, tm, depth + 1);
    }

    // holder itself when it is still free (then it is taken), otherwise a new child of node.
    INode* ObjectHolder(INode*& holder, INode* node, const std::string& childName, const Matrix3& tm) {
        INode* taken = holder;
        holder = nullptr;
        if (taken)
            return taken;
        INode* child = build.NewNode(childName.c_str(), node);
        child->SetNodeTM(0, tm);
        return child;
    }

    static Matrix3 LocalTransform(const tinygltf::Node& gn, const std::string& place) {
        if (gn.matrix.size() == 16)
            return FromColumnMajor4x4(gn.matrix.data());
        if (!gn.matrix.empty() || (gn.translation.size() != 0 && gn.translation.size() != 3) ||
            (gn.rotation.size() != 0 && gn.rotation.size() != 4) ||
            (gn.scale.size() != 0 && gn.scale.size() != 3))
            Fail(place, "has a matrix, translation, rotation or scale with the wrong number of elements");
        Point3 t, s(1.0f, 1.0f, 1.0f);
        if (gn.translation.size() == 3)
            t = Point3(gn.translation[0], gn.translation[1], gn.translation[2]);
        if (gn.scale.size() == 3)
            s = Point3(gn.scale[0], gn.scale[1], gn.scale[2]);
        Matrix3 r;
        if (gn.rotation.size() == 4)
            r = QuaternionRotation(float(gn.rotation[0]), float(gn.rotation[1]), float(gn.rotation[2]),
                                   float(gn.rotation[3]));
        return ComposeTransform(t, r, s);
    }

    static int LightIndex(const tinygltf::Node& gn, const std::string& place) {
        auto ext = gn.extensions.find("KHR_lights_punctual");
        if (ext == gn.extensions.end())
            return -1;
        if (!ext->second.Has("light") || !ext->second.Get("light").IsNumber())
            Fail(place, "KHR_lights_punctual has no light index");
        return ext->second.Get("light").GetNumberAsInt();
    }

    Object* MeshObject(size_t index) {
        if (!meshObjects[index]) {
            std::vector<int> slots;
            meshObjects[index] = build.Keep(BuildTriObject(GltfMesh(model, int(index), slots)));
            meshMaterials[index] = MeshMaterial(index, slots);
        }
        return meshObjects[index];
    }

    // One material for one slot; a Multi/Sub-Object material when the primitives use several.
    Mtl* MeshMaterial(size_t meshIndex, const std::vector<int>& slots) {
        if (slots.size() == 1)
            return Material(slots[0]);
        if (slots.empty())
            return nullptr;
        Mtl* multi = build.Keep(NewMultiMtl(int(slots.size())));
        multi->SetName(
            CStr((NameOr(model.meshes[meshIndex].name, "Mesh", meshIndex) + " Materials").c_str()));
        for (size_t s = 0; s < slots.size(); s++)
            multi->SetSubMtl(int(s), Material(slots[s]));
        return multi;
    }

    // A Standard material with the base colour as diffuse colour and the base colour texture, when it
    // is a file, as diffuse bitmap.
    Mtl* Material(int index) {
        if (index < 0)
            return nullptr;
        size_t i = size_t(index);
        if (materials[i])
            return materials[i];
        const tinygltf::Material& gm = model.materials[i];
        StdMat2* mtl = build.Keep(NewDefaultStdMat());
        mtl->SetName(CStr(NameOr(gm.name, "Material", i).c_str()));
        const std::vector<double>& base = gm.pbrMetallicRoughness.baseColorFactor;
        if (base.size() >= 3)
            mtl->SetDiffuse(Color(float(base[0]), float(base[1]), float(base[2])), 0);
        int texture = gm.pbrMetallicRoughness.baseColorTexture.index;
        if (texture >= 0 && size_t(texture) < model.textures.size()) {
            std::string file = GltfImageFile(model, model.textures[size_t(texture)].source, path);
            if (!file.empty()) {
                BitmapTex* bitmap = build.Keep(NewDefaultBitmapTex());
                bitmap->SetMapName(file.c_str());
                int channel = mtl->StdIDToChannel(ID_DI);
                mtl->SetSubTexmap(channel, bitmap);
                mtl->EnableMap(channel, TRUE);
            }
        }
        materials[i] = mtl;
        return mtl;
    }

    Object* Camera(size_t index) {
        if (!cameras[index]) {
            const tinygltf::Camera& gc = model.cameras[index];
            GenCamera* camera = build.Keep(NewDefaultCamera(FALSE));
            // The host's field of view is horizontal; glTF gives the vertical one and the aspect ratio.
            // An orthographic camera keeps the default field of view.
            if (gc.type == "perspective" && gc.perspective.yfov > 0.0) {
                double aspect = gc.perspective.aspectRatio > 0.0 ? gc.perspective.aspectRatio : 1.0;
                camera->fov = float(2.0 * std::atan(std::tan(gc.perspective.yfov / 2.0) * aspect));
            }
            cameras[index] = camera;
        }
        return cameras[index];
    }

    Object* Light(size_t index) {
        if (index >= lights.size())
            Fail(Place("lights", (long long)index), "does not exist");
        if (!lights[index]) {
            const tinygltf::Light& gl = model.lights[index];
            int type = gl.type == "directional" ? DIR_LIGHT : gl.type == "spot" ? FSPOT_LIGHT : OMNI_LIGHT;
            GenLight* light = build.Keep(NewDefaultLight(type));
            if (gl.color.size() >= 3)
                light->color = Color(float(gl.color[0]), float(gl.color[1]), float(gl.color[2]));
            light->intensity = float(gl.intensity);
            if (type == FSPOT_LIGHT) {
                light->hotspot = float(2.0 * gl.spot.innerConeAngle * RadiansToDegrees);
                light->falloff = float(2.0 * gl.spot.outerConeAngle * RadiansToDegrees);
            }
            lights[index] = light;
        }
        return lights[index];
    }

    const tinygltf::Model& model;
    std::string path; // of the glTF file
    SceneBuild build;
    std::vector<Mtl*> materials;
    std::vector<Object*> meshObjects;
    std::vector<Mtl*> meshMaterials;
    std::vector<Object*> cameras;
    std::vector<Object*> lights;
    std::vector<bool> visited;
};

} // namespace

} // namespace hostscene

int ImportGltfScene(Interface* ip, const char* path, CStr& error) {
    using namespace hostscene;
    return RunReader(path, error, [&] {
        tinygltf::Model model;
        LoadGltfModel(path, model);
        GltfImporter importer(model, path);
        importer.Import();
        importer.Commit(ip);
    });
}
