/*
 * Writes a JSON report of the scene at the current time: time, background, ambient, the nodes, the
 * materials, lights and cameras they use, the active viewport, and the scene objects.
 * ReportWriter::Write walks the nodes depth first. Each node fills the materials, lights and
 * cameras arrays as a side effect, so those arrays follow the node order. Each material appears
 * once, listed where it is first met. The caller's vector receives the same materials in the same
 * order, so index i of that vector is entry i of "materials". Numbers are rounded to six
 * significant digits, and Print lays out the result with compact lines for plain values.
 */
#include "scene_report.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include <nlohmann/json.hpp>

#include "scene_names.h"
#include "system_text.h"

namespace hostscene {

namespace {

using ojson = nlohmann::ordered_json;

constexpr double RadiansToDegrees = 180.0 / 3.14159265358979;

// Six significant digits: enough to read, and stable against the last bits of float arithmetic.
double Rounded(double v) {
    char text[32];
    // The value is printed with %.6g and parsed back. The float 0.1 (0.100000001490116 as a
    // double) becomes 0.1, and 1234567 becomes 1234570.
    std::snprintf(text, sizeof text, "%.6g", v);
    double r = std::strtod(text, nullptr);
    return r == 0.0 ? 0.0 : r; // no "-0.0"
}

ojson Vec(const Point3& p) {
    return ojson::array({Rounded(p.x), Rounded(p.y), Rounded(p.z)});
}

ojson Rows(const Matrix3& m) {
    return ojson::array({Vec(m[0]), Vec(m[1]), Vec(m[2]), Vec(m[3])});
}

// The host's 8-bit text as a JSON string.
ojson Text(const char* text) {
    return SystemTextToUtf8(text);
}

std::string Hex(ULONG v) {
    char text[16];
    // Always eight upper-case hex digits: 0x1F gives "0x0000001F".
    std::snprintf(text, sizeof text, "0x%08X", unsigned(v));
    return text;
}

void ClassIdentity(Animatable* a, ojson& into) {
    CStr name;
    a->GetClassName(name);
    into["class"] = Text(name.data());
    Class_ID id = a->ClassID();
    into["classId"] = ojson::array({Hex(id.PartA()), Hex(id.PartB())});
    into["superClass"] = Hex(a->SuperClassID());
}

// The name that the descriptions give value, or the number itself when it has none.
template <size_t N> ojson NameOrNumber(const NamedValue (&table)[N], int value) {
    const char* name = NameOf(table, value);
    return name ? ojson(name) : ojson(value);
}

ojson NameOf(INode* node) {
    return node ? Text(node->GetName()) : ojson(nullptr);
}

const char* ObjectKind(SClass_ID superClass) {
    switch (superClass) {
    case GEOMOBJECT_CLASS_ID:
        return "geometry";
    case SHAPE_CLASS_ID:
        return "shape";
    case HELPER_CLASS_ID:
        return "helper";
    case LIGHT_CLASS_ID:
        return "light";
    case CAMERA_CLASS_ID:
        return "camera";
    default:
        return "other";
    }
}

const char* MaterialKind(Mtl* mtl) {
    Class_ID id = mtl->ClassID();
    if (id == Class_ID(DMTL_CLASS_ID, 0))
        return "standard";
    if (id == Class_ID(MULTI_CLASS_ID, 0))
        return "multi";
    if (id == Class_ID(DOUBLESIDED_CLASS_ID, 0))
        return "doubleSided";
    if (id == Class_ID(BLEND_CLASS_ID, 0))
        return "blend";
    return "other";
}

// Channel 1 of a mesh: counts, bounds and an FNV-1a checksum of the coordinates and map faces.
ojson ChannelOne(Mesh& mesh) {
    if (!mesh.mapSupport(1))
        return nullptr;
    int numVerts = mesh.getNumMapVerts(1);
    int numFaces = mesh.getNumMapFaces(1);
    // FNV-1a: 2166136261 is the 32-bit offset basis and 16777619 the prime. Each word is fed low
    // byte first.
    uint32_t hash = 2166136261u;
    auto mix = [&hash](uint32_t word) {
        for (int b = 0; b < 4; b++) {
            hash ^= (word >> (8 * b)) & 0xFF;
            hash *= 16777619u;
        }
    };
    Box3 bounds;
    for (int i = 0; i < numVerts; i++) {
        const UVVert& uv = mesh.mapVerts(1)[i];
        bounds += uv;
        for (int c = 0; c < 3; c++) {
            uint32_t bits;
            // The float's bit pattern is hashed, not its value, so 0.0 and -0.0 give different
            // checksums.
            std::memcpy(&bits, &uv[c], 4);
            mix(bits);
        }
    }
    for (int f = 0; f < numFaces; f++)
        for (int c = 0; c < 3; c++)
            mix(mesh.mapFaces(1)[f].t[c]);
    ojson summary;
    summary["verts"] = numVerts;
    summary["faces"] = numFaces;
    // With no texture vertices the bounds are empty, so min and max are written as null.
    summary["min"] = numVerts ? Vec(bounds.pmin) : ojson(nullptr);
    summary["max"] = numVerts ? Vec(bounds.pmax) : ojson(nullptr);
    summary["checksum"] = Hex(hash);
    return summary;
}

// The mesh that the evaluated object renders, or null for objects that are not geometry.
ojson EvaluatedMesh(Object* evaluated, TimeValue t) {
    // Only geometry that can become a triangle mesh is summarised; shapes, lights and cameras give
    // null.
    if (!evaluated || evaluated->SuperClassID() != GEOMOBJECT_CLASS_ID ||
        !evaluated->CanConvertToType(triObjectClassID))
        return nullptr;
    Object* converted = evaluated->ConvertToType(t, triObjectClassID);
    if (!converted)
        return nullptr;
    Mesh& mesh = static_cast<TriObject*>(converted)->GetMesh();
    ojson summary;
    summary["verts"] = mesh.numVerts;
    summary["faces"] = mesh.numFaces;
    summary["channel1"] = ChannelOne(mesh);
    // ConvertToType may return the evaluated object itself. Only a new object made for the
    // conversion is deleted here.
    if (converted != evaluated)
        converted->DeleteThis();
    return summary;
}

// JSON text with two-space indentation. Arrays of plain values, and objects of plain values inside
// arrays, stay on one line.
void Print(const ojson& v, int indent, bool inArray, std::string& out) {
    // A value is plain when none of its elements is an array or object. Scalars and empty
    // containers are dumped as they are.
    bool plain = std::none_of(v.begin(), v.end(), [](const ojson& e) { return e.is_structured(); });
    if (!v.is_structured() || v.empty()) {
        out += v.dump();
    } else if (plain && (v.is_array() || inArray)) {
        out += v.is_object() ? "{" : "[";
        size_t i = 0;
        for (auto it = v.begin(); it != v.end(); ++it, ++i) {
            out += i ? ", " : "";
            if (v.is_object())
                out += ojson(it.key()).dump() + ": ";
            out += it->dump();
        }
        out += v.is_object() ? "}" : "]";
    } else {
        std::string pad(size_t(indent + 2), ' ');
        out += v.is_object() ? "{\n" : "[\n";
        size_t i = 0;
        for (auto it = v.begin(); it != v.end(); ++it, ++i) {
            out += pad;
            if (v.is_object())
                out += ojson(it.key()).dump() + ": ";
            Print(*it, indent + 2, v.is_array(), out);
            // Every element but the last is followed by a comma.
            out += i + 1 < v.size() ? ",\n" : "\n";
        }
        out += std::string(size_t(indent), ' ') + (v.is_object() ? "}" : "]");
    }
}

class ReportWriter {
  public:
    ReportWriter(Interface* ip, std::vector<Mtl*>& listedOrder)
        : ip(ip), t(ip->GetTime()), order(listedOrder) {}

    ojson Write() {
        ojson report;
        Interval valid;
        report["time"] = t;
        report["background"] = Vec(ip->GetBackGround(t, valid));
        report["ambient"] = Vec(ip->GetAmbient(t, valid));
        ojson nodes = ojson::array();
        INode* root = ip->GetRootNode();
        // Only the root's children are walked; the root node itself is not reported.
        for (int i = 0; i < root->NumberOfChildren(); i++)
            AddNode(root->GetChildNode(i), nullptr, nodes);
        report["nodes"] = nodes;
        report["materials"] = materials;
        report["lights"] = lights;
        report["cameras"] = cameras;
        report["viewport"] = Viewport();
        ojson sceneObjects = ojson::array();
        for (int i = 0; i < ip->NumSceneObjects(); i++) {
            ojson object;
            ClassIdentity(ip->GetSceneObject(i), object);
            sceneObjects.push_back(object);
        }
        report["sceneObjects"] = sceneObjects;
        return report;
    }

  private:
    // Each node is added before its children, so the list is depth-first preorder and a parent
    // always comes before its children.
    void AddNode(INode* node, INode* parent, ojson& nodes) {
        ojson n;
        n["name"] = Text(node->GetName());
        n["parent"] = NameOf(parent);
        ojson flags = ojson::array();
        for (const NodeFlag& flag : nodeFlags)
            if (flag.isSet(node))
                flags.push_back(flag.name);
        // "isTarget" is appended after the table's flags; it is not one of nodeFlags.
        if (node->IsTarget())
            flags.push_back("isTarget");
        n["flags"] = flags;
        n["transform"] = Rows(node->GetNodeTM(t));
        n["offset"] = Rows(node->GetObjOffset());
        n["target"] = NameOf(node->GetTarget());
        // MaterialName both returns the name and, the first time a material is met, lists it in
        // materials.
        n["material"] = MaterialName(node->GetMtl());
        AddObject(node, n);
        nodes.push_back(n);
        for (int i = 0; i < node->NumberOfChildren(); i++)
            AddNode(node->GetChildNode(i), node, nodes);
    }

    // The node's object (by its base object's class), its modifier stack, and what it evaluates to.
    void AddObject(INode* node, ojson& n) {
        Object* ref = node->GetObjectRef();
        ojson modifiers = ojson::array();
        Object* base = ref;
        // Derived objects are peeled one by one down to the base object. Each one's modifiers are
        // added in the order it stores them, the outermost derived object first.
        while (base && base->SuperClassID() == GEN_DERIVOB_CLASS_ID) {
            IDerivedObject* derived = static_cast<IDerivedObject*>(base);
            for (int i = 0; i < derived->NumModifiers(); i++) {
                CStr name;
                derived->GetModifier(i)->GetClassName(name);
                modifiers.push_back(Text(name.data()));
            }
            base = derived->GetObjRef();
        }
        if (!base) {
            n["object"] = nullptr;
            n["modifiers"] = modifiers;
            n["mesh"] = nullptr;
            return;
        }
        ojson object;
        // Nodes that share one object reference (instances) show the same id.
        auto id = objectIds.emplace(ref, int(objectIds.size())).first->second;
        object["id"] = id;
        object["kind"] = ObjectKind(base->SuperClassID());
        ClassIdentity(base, object);
        if (base->SuperClassID() == GEOMOBJECT_CLASS_ID)
            object["renderable"] = base->IsRenderable() != 0;
        n["object"] = object;
        n["modifiers"] = modifiers;
        Object* evaluated = node->EvalWorldState(t).obj;
        n["mesh"] = EvaluatedMesh(evaluated, t);
        // The type of light or camera is taken from the evaluated object, so a modified object is
        // reported by what it evaluates to.
        if (evaluated && evaluated->SuperClassID() == LIGHT_CLASS_ID)
            AddLight(node, static_cast<LightObject*>(evaluated));
        if (evaluated && evaluated->SuperClassID() == CAMERA_CLASS_ID)
            AddCamera(node, static_cast<CameraObject*>(evaluated));
    }

    void AddLight(INode* node, LightObject* light) {
        LightState ls;
        Interval valid;
        light->EvalLightState(t, valid, &ls);
        ojson l;
        l["node"] = Text(node->GetName());
        l["type"] = NameOrNumber(lightTypeNames, ls.type);
        l["shape"] = NameOrNumber(lightShapeNames, ls.shape);
        l["color"] = Vec(ls.color);
        l["multiplier"] = Rounded(ls.intens);
        l["hotspot"] = Rounded(ls.hotsize);
        l["falloff"] = Rounded(ls.fallsize);
        l["aspect"] = Rounded(ls.aspect);
        l["target"] = NameOf(node->GetTarget());
        lights.push_back(l);
    }

    void AddCamera(INode* node, CameraObject* camera) {
        CameraState cs;
        Interval valid;
        camera->EvalCameraState(t, valid, &cs);
        ojson c;
        c["node"] = Text(node->GetName());
        // A camera of the look-at class is "target"; any other camera is "free". The field of view
        // is converted from radians to degrees.
        c["type"] = camera->ClassID() == Class_ID(LOOKAT_CAM_CLASS_ID, 0) ? "target" : "free";
        c["fov"] = Rounded(cs.fov * RadiansToDegrees);
        c["target"] = NameOf(node->GetTarget());
        cameras.push_back(c);
    }

    // Lists mtl and its sub-materials the first time they are met; their names.
    ojson MaterialName(Mtl* mtl) {
        if (!mtl)
            return nullptr;
        // emplace succeeds only the first time, so a material met again (for example as a shared
        // sub-material) gives only its name.
        if (listed.emplace(mtl, true).second) {
            ojson m;
            m["name"] = Text(mtl->GetName().data());
            m["kind"] = MaterialKind(mtl);
            ClassIdentity(mtl, m);
            // Reserve the place before the sub-materials, so that a material precedes its parts.
            size_t at = materials.size();
            // A multi-material M with subs A and B is listed as M, A, B in both materials and
            // order. Order gets M in the same step as its reserved slot, so the two stay
            // index-aligned.
            materials.push_back(nullptr);
            order.push_back(mtl);
            ojson subs = ojson::array();
            for (int i = 0; i < mtl->NumSubMtls(); i++)
                subs.push_back(MaterialName(mtl->GetSubMtl(i)));
            m["subs"] = subs;
            if (mtl->ClassID() == Class_ID(DMTL_CLASS_ID, 0))
                AddStandard(static_cast<StdMat2*>(mtl), m);
            materials[at] = m;
        }
        // The name alone is returned, so two materials with one name look the same in a node's
        // "material" field.
        return Text(mtl->GetName().data());
    }

    void AddStandard(StdMat2* mtl, ojson& m) {
        Shader* shader = mtl->GetShader();
        // A Standard material's shader is reported as "metal" only for the metal shader class; any
        // other shader, or no shader, is reported as "blinn".
        m["shader"] = shader && shader->ClassID() == Class_ID(METAL_SHADER_CLASS_ID, 0) ? "metal" : "blinn";
        m["diffuse"] = Vec(mtl->GetDiffuse(t));
        m["specular"] = Vec(mtl->GetSpecular(t));
        m["ambient"] = Vec(mtl->GetAmbient(t));
        m["selfIllum"] = Rounded(mtl->GetSelfIllum(t));
        m["selfIllumColor"] =
            shader && shader->IsSelfIllumClrOn() ? Vec(shader->GetSelfIllumClr(t)) : ojson(nullptr);
        m["specularLevel"] = shader ? ojson(Rounded(shader->GetSpecularLevel(t))) : ojson(nullptr);
        m["glossiness"] = shader ? ojson(Rounded(shader->GetGlossiness(t))) : ojson(nullptr);
        ojson maps = ojson::array();
        for (const NamedValue& channel : mapChannelNames)
            maps.push_back(MapEntry(mtl, channel));
        m["maps"] = maps;
    }

    ojson MapEntry(StdMat2* mtl, const NamedValue& channel) {
        ojson e;
        // StdIDToChannel gives a negative index when the material has no slot for that map ID;
        // state and amount are then null.
        int index = mtl->StdIDToChannel(channel.value);
        e["channel"] = channel.name;
        e["index"] = index;
        Texmap* map = index >= 0 ? mtl->GetSubTexmap(index) : nullptr;
        e["state"] = index >= 0 ? ojson(mtl->GetMapState(index)) : ojson(nullptr);
        e["amount"] = index >= 0 ? ojson(Rounded(mtl->GetTexmapAmt(index, t))) : ojson(nullptr);
        e["texture"] = nullptr;
        e["file"] = nullptr;
        if (map) {
            Class_ID id = map->ClassID();
            bool bitmap = id == Class_ID(BMTEX_CLASS_ID, 0);
            // Only bitmap textures report a file; a checker or any other map has "file" null.
            e["texture"] = bitmap ? "bitmap" : id == Class_ID(CHECKER_CLASS_ID, 0) ? "checker" : "other";
            if (bitmap)
                e["file"] = Text(static_cast<BitmapTex*>(map)->GetMapName());
        }
        return e;
    }

    ojson Viewport() {
        ViewExp& vp = ip->ActiveViewportSetup();
        ojson v;
        v["type"] = NameOrNumber(viewTypeNames, vp.viewType);
        Matrix3 tm;
        vp.GetAffineTM(tm);
        v["affineTM"] = Rows(tm);
        // The viewport's field of view is reported in degrees, the unit descriptions read it in.
        v["fov"] = Rounded(vp.GetFOV() * RadiansToDegrees);
        v["orthoScale"] = Rounded(vp.orthoScale);
        v["camera"] = NameOf(vp.GetViewCamera());
        return v;
    }

    Interface* ip;
    TimeValue t;
    std::map<Object*, int> objectIds;
    std::map<Mtl*, bool> listed;
    // Refers to the caller's vector, which must outlive the writer; materials are appended to it
    // in the same order as the materials array.
    std::vector<Mtl*>& order; // the materials as listed
    ojson materials = ojson::array();
    ojson lights = ojson::array();
    ojson cameras = ojson::array();
};

} // namespace

} // namespace hostscene

std::string SceneReport(Interface* ip, std::vector<Mtl*>& materials) {
    // The vector is cleared first, so it holds only this report's materials, aligned with the
    // report's "materials" array.
    materials.clear();
    std::string text;
    hostscene::Print(hostscene::ReportWriter(ip, materials).Write(), 0, false, text);
    return text + "\n";
}

std::string SceneReport(Interface* ip) {
    std::vector<Mtl*> materials;
    // Builds the same report and discards the material order.
    return SceneReport(ip, materials);
}
