// Built-in objects that scenes are made of: parametric geometry that evaluates to triangle meshes
// (box, plane, sphere, bone, and the second never-painted class), a spline shape, and helpers.
#include "primitives.h"

#include <algorithm>
#include <cmath>

namespace {
const float pi = 3.14159265358979f;
// Largest size of a primitive, and the most segments of a plane side and around a sphere: 2,000,000
// faces for a plane, about 4,000,000 for a sphere.
const float maxSize = 1e7f;
const int maxPlaneSegments = 1000;
const int maxSphereSegments = 2000;

// A segment count from its parameter: the nearest count in [least, most] (least for NaN).
int Segments(float value, int least, int most) {
    // Values inside the range are truncated toward zero. For example, 0.5 gives 1, 2.7 gives 2,
    // and 5000 with most = 1000 gives 1000.
    if (!(value >= float(least)))
        return least;
    return value >= float(most) ? most : int(value);
}

// Builds quads as two triangles (a, b, c) and (c, d, a); the shared diagonal a-c is invisible.
struct MeshBuilder {
    Mesh& mesh;
    // Index of the next face to fill. The mesh must already have room for every face a builder
    // writes.
    int face = 0;
    void Quad(int a, int b, int c, int d, USHORT matID, DWORD smGroup) {
        Tri(a, b, c, matID, smGroup);
        Tri(c, d, a, matID, smGroup);
    }
    void Tri(int a, int b, int c, USHORT matID, DWORD smGroup) {
        Face& f = mesh.faces[face++];
        f.setVerts(a, b, c);
        // Edges a-b and b-c are shown and c-a is hidden; in both halves of a quad, c-a is the
        // diagonal.
        f.setEdgeVisFlags(1, 1, 0);
        f.setMatID(matID);
        f.smGroup = smGroup;
    }
};

bool Allocate(Mesh& mesh, int numVerts, int numFaces) {
    return mesh.setNumVerts(numVerts) && mesh.setNumFaces(numFaces);
}

// Channel 1 with one map vertex per mesh vertex and the same corner indices as the faces.
bool MapLikeFaces(Mesh& mesh, int numTVerts) {
    // Callers pass numVerts, so there are as many map vertices as mesh vertices and each face's
    // vertex indices double as its map indices.
    if (!mesh.setNumTVerts(numTVerts) || !mesh.setNumTVFaces(mesh.numFaces))
        return false;
    for (int i = 0; i < mesh.numFaces; i++)
        mesh.tvFace[i].setTVerts(mesh.faces[i].v[0], mesh.faces[i].v[1], mesh.faces[i].v[2]);
    return true;
}

// Planar coordinates over the mesh's bounding box in x and y.
bool MapPlanar(Mesh& mesh) {
    if (!MapLikeFaces(mesh, mesh.numVerts))
        return false;
    Box3 box = mesh.getBoundingBox();
    // A zero extent is raised to 1e-6 so a flat direction does not divide by zero. Coordinates
    // then run from 0 to 1 across the box.
    float sx = std::max(box.pmax.x - box.pmin.x, 1e-6f), sy = std::max(box.pmax.y - box.pmin.y, 1e-6f);
    for (int i = 0; i < mesh.numVerts; i++)
        mesh.tVerts[i] =
            UVVert((mesh.verts[i].x - box.pmin.x) / sx, (mesh.verts[i].y - box.pmin.y) / sy, 0.0f);
    return true;
}

// Box: width along x, length along y, height along z, centred in x and y, standing on z = 0.
// Every side maps the whole unit square.
bool BuildBox(Mesh& mesh, const float* p, bool uvw) {
    // p[0] (length) sets the y half-extent, p[1] (width) sets the x half-extent, and the height
    // rises from 0.
    float l = p[0] / 2, w = p[1] / 2, h = p[2];
    if (!Allocate(mesh, 8, 12))
        return false;
    for (int i = 0; i < 8; i++)
        mesh.verts[i] = Point3((i & 1) ? w : -w, (i & 2) ? l : -l, (i & 4) ? h : 0.0f);
    // Each row lists one side's corners in order around it: bottom, top, then the four walls.
    static const int sides[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                    {1, 3, 7, 5}, {3, 2, 6, 7}, {2, 0, 4, 6}};
    static const USHORT matIDs[6] = {1, 0, 4, 3, 5, 2};
    MeshBuilder b{mesh};
    for (int s = 0; s < 6; s++)
        b.Quad(sides[s][0], sides[s][1], sides[s][2], sides[s][3], matIDs[s], 2u << s);
    if (!uvw)
        return true;
    if (!mesh.setNumTVerts(4) || !mesh.setNumTVFaces(12))
        return false;
    // Map vertices 0 to 3 are the unit-square corners (0,0), (1,0), (0,1), (1,1).
    for (int i = 0; i < 4; i++)
        mesh.tVerts[i] = UVVert(float(i & 1), float(i >> 1), 0.0f);
    for (int s = 0; s < 6; s++) {
        // Quad corners a, b, c, d take map vertices 0, 1, 3, 2, matching the triangles (a, b, c)
        // and (c, d, a) built by Quad.
        mesh.tvFace[2 * s].setTVerts(0, 1, 3);
        mesh.tvFace[2 * s + 1].setTVerts(3, 2, 0);
    }
    return true;
}

// Plane: a grid of lengthSegs x widthSegs cells on z = 0, mapped as the unit square.
bool BuildPlane(Mesh& mesh, const float* p, bool uvw) {
    // Parameters 2 and 3 are the segment counts. Each is at least 1, so the divisions below are
    // never by zero.
    int ls = Segments(p[2], 1, maxPlaneSegments), ws = Segments(p[3], 1, maxPlaneSegments);
    // For example, 4 x 4 segments give 25 vertices and 32 faces.
    if (!Allocate(mesh, (ls + 1) * (ws + 1), 2 * ls * ws))
        return false;
    // Row j runs along y (length) and column i along x (width), both centred on the origin.
    for (int j = 0; j <= ls; j++)
        for (int i = 0; i <= ws; i++)
            mesh.verts[j * (ws + 1) + i] =
                Point3(p[1] * (float(i) / ws - 0.5f), p[0] * (float(j) / ls - 0.5f), 0.0f);
    MeshBuilder b{mesh};
    for (int j = 0; j < ls; j++)
        for (int i = 0; i < ws; i++) {
            // a is the cell's corner at the lower row and column. a + 1 is its neighbour in x, and
            // a + ws + 1 and a + ws + 2 are the corners one row up.
            int a = j * (ws + 1) + i;
            b.Quad(a, a + 1, a + ws + 2, a + ws + 1, 0, 1);
        }
    return !uvw || MapPlanar(mesh);
}

// Sphere: `segments` around, half as many from pole to pole; a map vertex grid with a seam column.
bool BuildSphere(Mesh& mesh, const float* p, bool uvw) {
    float r = p[0];
    // At least 4 segments guarantees at least two rings. An odd count rounds the rings down, so 5
    // segments give 2.
    int s = Segments(p[1], 4, maxSphereSegments), rings = s / 2;
    // For example, 16 segments give 8 rings: 7 inner rings of 16 vertices, 114 vertices with the
    // poles, and 2*16*7 = 224 faces.
    int ringVerts = (rings - 1) * s;
    if (!Allocate(mesh, ringVerts + 2, 2 * s * (rings - 1)))
        return false;
    mesh.verts[0] = Point3(0.0f, 0.0f, r);
    for (int k = 1; k < rings; k++)
        for (int i = 0; i < s; i++) {
            // theta runs from 0 at the top pole toward pi at the bottom; phi runs around the z
            // axis.
            float theta = pi * k / rings, phi = 2 * pi * i / s;
            mesh.verts[1 + (k - 1) * s + i] =
                Point3(r * std::sin(theta) * std::cos(phi), r * std::sin(theta) * std::sin(phi),
                       r * std::cos(theta));
        }
    int bottom = ringVerts + 1;
    mesh.verts[bottom] = Point3(0.0f, 0.0f, -r);
    // k = 0 and k = rings are the poles. i % s wraps the last column back to the first, so the
    // surface closes.
    auto ringVert = [&](int k, int i) { return k == 0 ? 0 : k == rings ? bottom : 1 + (k - 1) * s + i % s; };
    MeshBuilder b{mesh};
    // The top and bottom rings are fans of single triangles and each ring between is a band of
    // quads, giving the 2*s*(rings-1) faces allocated above.
    for (int k = 0; k < rings; k++)
        for (int i = 0; i < s; i++) {
            if (k == 0)
                b.Tri(0, ringVert(1, i), ringVert(1, i + 1), 0, 1);
            else if (k == rings - 1)
                b.Tri(ringVert(k, i), bottom, ringVert(k, i + 1), 0, 1);
            else
                b.Quad(ringVert(k, i), ringVert(k + 1, i), ringVert(k + 1, i + 1), ringVert(k, i + 1), 0, 1);
        }
    if (!uvw)
        return true;
    // An extra column (i = s, u = 1) duplicates the seam so coordinates do not wrap back to 0.
    // Each pole also gets one map vertex per column.
    if (!mesh.setNumTVerts((s + 1) * (rings + 1)) || !mesh.setNumTVFaces(mesh.numFaces))
        return false;
    for (int k = 0; k <= rings; k++)
        for (int i = 0; i <= s; i++)
            mesh.tVerts[k * (s + 1) + i] = UVVert(float(i) / s, 1.0f - float(k) / rings, 0.0f);
    auto tv = [&](int k, int i) { return DWORD(k * (s + 1) + i); };
    int f = 0;
    // Map faces follow the geometric faces above in the same order and corner order, so map face f
    // belongs to face f.
    for (int k = 0; k < rings; k++)
        for (int i = 0; i < s; i++) {
            if (k == 0)
                mesh.tvFace[f++].setTVerts(tv(0, i), tv(1, i), tv(1, i + 1));
            else if (k == rings - 1)
                mesh.tvFace[f++].setTVerts(tv(k, i), tv(k + 1, i), tv(k, i + 1));
            else {
                mesh.tvFace[f++].setTVerts(tv(k, i), tv(k + 1, i), tv(k + 1, i + 1));
                mesh.tvFace[f++].setTVerts(tv(k + 1, i + 1), tv(k, i + 1), tv(k, i));
            }
        }
    return true;
}

// Bone: a four-sided pyramid from a square base at the origin to its tip on +x.
bool BuildBone(Mesh& mesh, const float* p, bool uvw) {
    // p[0] and p[1] size the base in y and z; p[2] is the distance to the tip.
    float w = p[0] / 2, h = p[1] / 2, len = p[2];
    if (!Allocate(mesh, 5, 6))
        return false;
    mesh.verts[0] = Point3(0.0f, -w, -h);
    mesh.verts[1] = Point3(0.0f, w, -h);
    mesh.verts[2] = Point3(0.0f, w, h);
    mesh.verts[3] = Point3(0.0f, -w, h);
    mesh.verts[4] = Point3(len, 0.0f, 0.0f);
    MeshBuilder b{mesh};
    // The base is a quad at x = 0 whose diagonal stays hidden.
    b.Quad(0, 3, 2, 1, 0, 1);
    for (int i = 0; i < 4; i++)
        b.Tri(i, (i + 1) % 4, 4, 0, 2);
    // The side triangles (faces 2 to 5) show all three edges, since none of them is half of a
    // quad.
    for (int f = 2; f < 6; f++)
        mesh.faces[f].setEdgeVisFlags(1, 1, 1);
    return !uvw || MapPlanar(mesh);
}

// Each entry holds a class, a name, a builder, four defaults and four limits. A limit of 0 marks
// an unused parameter that must stay 0, and a limit below maxSize marks a segment count.
const PrimitiveKind kinds[] = {
    {Class_ID(BOXOBJ_CLASS_ID, 0),
     "Box",
     BuildBox,
     {25.0f, 25.0f, 25.0f, 0.0f},
     {maxSize, maxSize, maxSize, 0.0f}},
    {Class_ID(PLANE_CLASS_ID, 0),
     "Plane",
     BuildPlane,
     {25.0f, 25.0f, 4.0f, 4.0f},
     {maxSize, maxSize, maxPlaneSegments, maxPlaneSegments}},
    {Class_ID(SPHERE_CLASS_ID, 0),
     "Sphere",
     BuildSphere,
     {25.0f, 16.0f, 0.0f, 0.0f},
     {maxSize, maxSphereSegments, 0.0f, 0.0f}},
    {BONE_OBJ_CLASSID, "Bone", BuildBone, {10.0f, 10.0f, 40.0f, 0.0f}, {maxSize, maxSize, maxSize, 0.0f}},
    {NEVER_PAINTED_OBJ_CLASSID,
     "Never Painted",
     BuildBox,
     {10.0f, 10.0f, 10.0f, 0.0f},
     {maxSize, maxSize, maxSize, 0.0f}},
};
} // namespace

const PrimitiveKind* FindPrimitiveKind(Class_ID id) {
    for (const PrimitiveKind& kind : kinds)
        if (kind.classID == id)
            return &kind;
    return nullptr;
}

bool PrimitiveParamsValid(const PrimitiveKind& kind, const float* params) {
    for (int i = 0; i < 4; i++) {
        const float limit = kind.limits[i];
        // Limits below maxSize are segment counts and start at 0. Size limits also allow negative
        // values down to -limit, and a limit of 0 admits only 0.
        const float least = limit < maxSize ? 0.0f : -limit;
        // The negated test rejects NaN. For the plane, a length of -5 passes but 1001 segments
        // does not.
        if (!(params[i] >= least && params[i] <= limit))
            return false;
    }
    return true;
}

int NumPrimitiveKinds() {
    return int(sizeof(kinds) / sizeof(kinds[0]));
}
const PrimitiveKind& GetPrimitiveKind(int i) {
    // i must lie in [0, NumPrimitiveKinds()).
    return kinds[i];
}

PrimitiveObject::PrimitiveObject(const PrimitiveKind& k) : kind(k) {
    std::copy(k.defaults, k.defaults + 4, params);
    // New primitives generate mapping coordinates unless this flag is changed.
    genUVW = TRUE;
}

int PrimitiveObject::CanConvertToType(Class_ID classID) {
    // Converts only to a triangle mesh or to a copy of its own class.
    return classID == triObjectClassID || classID == ClassID();
}

Object* PrimitiveObject::ConvertToType(TimeValue, Class_ID classID) {
    if (classID != triObjectClassID)
        return classID == ClassID() ? MakeShallowCopy() : nullptr;
    TriObject* tri = CreateNewTriObject();
    if (!tri)
        return nullptr;
    // If the builder fails, the mesh may be partly filled, so the whole object is discarded.
    if (!kind.build(tri->mesh, params, genUVW != FALSE)) {
        tri->DeleteThis();
        return nullptr;
    }
    tri->SetGenUVW(genUVW);
    tri->SetRenderable(renderable);
    return tri;
}

Object* PrimitiveObject::MakeShallowCopy() {
    PrimitiveObject* copy = new PrimitiveObject(kind);
    if (!copy)
        return nullptr;
    std::copy(params, params + 4, copy->params);
    copy->genUVW = genUVW;
    copy->renderable = renderable;
    return copy;
}

ReferenceTarget* PrimitiveObject::Clone(RemapDir&) {
    return MakeShallowCopy();
}

namespace {
GeomObject* NewPrimitive(Class_ID id, float a, float b, float c, float d) {
    // Every class id passed here is an entry of kinds, so the lookup finds a kind.
    PrimitiveObject* obj = new PrimitiveObject(*FindPrimitiveKind(id));
    if (obj) {
        const float values[4] = {a, b, c, d};
        // The caller's values replace the kind's defaults without being checked against the
        // limits.
        std::copy(values, values + 4, obj->params);
    }
    return obj;
}
} // namespace

GeomObject* NewBoxObject(float length, float width, float height) {
    return NewPrimitive(Class_ID(BOXOBJ_CLASS_ID, 0), length, width, height, 0.0f);
}

GeomObject* NewPlaneObject(float length, float width, int lengthSegs, int widthSegs) {
    // Segment counts are carried as floats in params[2] and params[3].
    return NewPrimitive(Class_ID(PLANE_CLASS_ID, 0), length, width, float(lengthSegs), float(widthSegs));
}

GeomObject* NewSphereObject(float radius, int segments) {
    return NewPrimitive(Class_ID(SPHERE_CLASS_ID, 0), radius, float(segments), 0.0f, 0.0f);
}

GeomObject* NewBoneObject() {
    // The bone and the never-painted object keep their kind's defaults.
    return new PrimitiveObject(*FindPrimitiveKind(BONE_OBJ_CLASSID));
}

GeomObject* NewNeverPaintedObject() {
    return new PrimitiveObject(*FindPrimitiveKind(NEVER_PAINTED_OBJ_CLASSID));
}

ShapeObject* NewSplineShape() {
    return new PlainObject<ShapeObject>(Class_ID(SPLINESHAPE_CLASS_ID, 0), "Line");
}

HelperObject* NewDummyObject() {
    return new PlainObject<HelperObject>(Class_ID(DUMMY_CLASS_ID, 0), "Dummy");
}

HelperObject* NewTargetObject() {
    return new PlainObject<HelperObject>(Class_ID(TARGET_CLASS_ID, 0), "Target");
}
