// Triangle meshes with per-face flags and texture map channels.
#pragma once

#include "max_types.h"

#define EDGE_A (1u << 0)
#define EDGE_B (1u << 1)
#define EDGE_C (1u << 2)
#define EDGE_ALL (EDGE_A | EDGE_B | EDGE_C)
#define FACE_HIDDEN (1u << 3)
#define FACE_MATID_SHIFT 16
#define FACE_MATID_MASK 0xFFFF0000u
#define MAX_MESHMAPS 100

class Face : public MaxHeapOperators {
  public:
    DWORD v[3] = {0, 0, 0};
    DWORD smGroup = 0;
    // bits 0-2 edge visibility a-b, b-c, c-a; bit 3 hidden; bits 16-31 material ID
    DWORD flags = 0;
    void setVerts(DWORD a, DWORD b, DWORD c) {
        v[0] = a;
        v[1] = b;
        v[2] = c;
    }
    void setEdgeVisFlags(int va, int vb, int vc) {
        flags = (flags & ~EDGE_ALL) | (va ? EDGE_A : 0) | (vb ? EDGE_B : 0) | (vc ? EDGE_C : 0);
    }
    void setMatID(USHORT id) { flags = (flags & ~FACE_MATID_MASK) | (DWORD(id) << FACE_MATID_SHIFT); }
    USHORT getMatID() const { return USHORT(flags >> FACE_MATID_SHIFT); }
    void SetHide(bool hide) { flags = hide ? (flags | FACE_HIDDEN) : (flags & ~FACE_HIDDEN); }
};

class TVFace : public MaxHeapOperators {
  public:
    DWORD t[3] = {0, 0, 0};
    void setTVerts(DWORD a, DWORD b, DWORD c) {
        t[0] = a;
        t[1] = b;
        t[2] = c;
    }
};

// One map channel: its own vertices, and one texture face per mesh face.
class HOSTCORE_API MeshMap : public MaxHeapOperators {
  public:
    MeshMap() {}
    ~MeshMap();
    MeshMap(const MeshMap&) = delete;
    MeshMap& operator=(const MeshMap&) = delete;
    int vnum = 0;
    int fnum = 0;
    UVVert* tv = nullptr;
    TVFace* tf = nullptr;
    bool supported = false;
};

// Vertices, faces and map channels 0 .. MAX_MESHMAPS-1; channel 1 is the default texture channel,
// also reachable as numTVerts / tVerts / tvFace.
class HOSTCORE_API Mesh : public MaxHeapOperators {
  public:
    Mesh();
    // A copy that cannot allocate its arrays leaves the mesh empty.
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh& other);
    ~Mesh();

    int numVerts = 0;
    int numFaces = 0;
    Point3* verts = nullptr;
    Face* faces = nullptr;
    // Channel 1, kept in step with mapVerts(1) / mapFaces(1).
    int numTVerts = 0;
    UVVert* tVerts = nullptr;
    TVFace* tvFace = nullptr;

    BOOL setNumVerts(int ct, BOOL keep = FALSE);
    BOOL setNumFaces(int ct, BOOL keep = FALSE, int oldCt = 0);
    Point3& getVert(int i) { return verts[i]; }
    void setVert(int i, const Point3& p) { verts[i] = p; }

    int getNumMaps() const { return numMaps; }
    void setNumMaps(int ct, BOOL keep = TRUE);
    BOOL mapSupport(int mp) const;
    void setMapSupport(int mp, BOOL support = TRUE);
    int getNumMapVerts(int mp) const;
    int getNumMapFaces(int mp) const;
    BOOL setNumMapVerts(int mp, int ct, BOOL keep = FALSE);
    BOOL setNumMapFaces(int mp, int ct, BOOL keep = FALSE, int oldCt = 0);
    UVVert* mapVerts(int mp) const;
    TVFace* mapFaces(int mp) const;

    // Channel 1 shorthands.
    BOOL setNumTVerts(int ct, BOOL keep = FALSE);
    BOOL setNumTVFaces(int ct, BOOL keep = FALSE, int oldCt = 0);

    Box3 getBoundingBox() const;
    void FreeAll();

  private:
    void syncChannelOne();
    int numMaps = 0;
    MeshMap* maps = nullptr;
};
