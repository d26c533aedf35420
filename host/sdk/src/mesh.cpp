// Mesh storage: vertex, face and map arrays on the host heap. Resizing that cannot allocate
// reports FALSE and leaves the mesh as it was; a copy that cannot allocate leaves the mesh empty.
// Supported map channels keep one texture face per mesh face: resizing the faces resizes their face
// arrays too.
#include "host_internal.h"

#include <algorithm>

namespace {
// Resizes arr from count to ct entries, keeping the first entries when asked.
template <class T> bool Resize(T*& arr, int& count, int ct, bool keep) {
    // A negative count is refused and the array stays as it was.
    if (ct < 0)
        return false;
    // An unchanged count is a no-op even when keep is false, so the contents are not cleared.
    if (ct == count && (arr || ct == 0))
        return true;
    T* fresh = nullptr;
    if (ct > 0) {
        // The old array is freed only after the new one exists, so a failed allocation leaves arr
        // and count untouched.
        fresh = new T[ct];
        if (!fresh)
            return false;
        // For example, with count 4, ct 2 and keep set, entries 0 and 1 are copied and the rest
        // are dropped.
        if (keep)
            std::copy(arr, arr + std::min(count, ct), fresh);
    }
    delete[] arr;
    arr = fresh;
    count = ct;
    return true;
}

// Resizes without keeping, then overwrites every entry; a source count of 0 leaves a null array.
template <class T> bool CopyArray(T*& arr, int& count, const T* from, int fromCount) {
    if (!Resize(arr, count, fromCount, false))
        return false;
    std::copy(from, from + fromCount, arr);
    return true;
}

// Channels 0..MAX_MESHMAPS-1 are addressable.
bool ValidChannel(int mp) {
    return mp >= 0 && mp < MAX_MESHMAPS;
}
} // namespace

// Only counts are compared. A failed copy leaves the mesh empty, which differs from any non-empty
// original.
bool MeshCopied(const Mesh& copy, const Mesh& original) {
    return copy.numVerts == original.numVerts && copy.numFaces == original.numFaces &&
           copy.getNumMaps() == original.getNumMaps();
}

MeshMap::~MeshMap() {
    delete[] tv;
    delete[] tf;
}

Mesh::Mesh() {}

Mesh::Mesh(const Mesh& other) {
    *this = other;
}

Mesh::~Mesh() {
    FreeAll();
}

Mesh& Mesh::operator=(const Mesh& other) {
    // Without this guard, FreeAll would empty the source before it is read.
    if (this == &other)
        return *this;
    FreeAll();
    bool whole = CopyArray(verts, numVerts, other.verts, other.numVerts) &&
                 CopyArray(faces, numFaces, other.faces, other.numFaces);
    if (whole) {
        // setNumMaps reports nothing, so success is checked by comparing the resulting count.
        setNumMaps(other.numMaps, FALSE);
        whole = numMaps == other.numMaps;
    }
    for (int mp = 0; whole && mp < numMaps; mp++) {
        const MeshMap& from = other.maps[mp];
        MeshMap& to = maps[mp];
        to.supported = from.supported;
        whole =
            CopyArray(to.tv, to.vnum, from.tv, from.vnum) && CopyArray(to.tf, to.fnum, from.tf, from.fnum);
    }
    if (whole)
        syncChannelOne();
    else
        FreeAll();
    return *this;
}

BOOL Mesh::setNumVerts(int ct, BOOL keep) {
    return Resize(verts, numVerts, ct, keep);
}

BOOL Mesh::setNumFaces(int ct, BOOL keep, int) {
    if (!Resize(faces, numFaces, ct, keep))
        return FALSE;
    // The face arrays of supported channels follow the mesh's face count with the same keep. Their
    // failures are not reported.
    for (int mp = 0; mp < numMaps; mp++)
        if (maps[mp].supported)
            Resize(maps[mp].tf, maps[mp].fnum, ct, keep);
    syncChannelOne();
    return TRUE;
}

void Mesh::setNumMaps(int ct, BOOL keep) {
    // The count is clamped to 0..MAX_MESHMAPS, and an unchanged count returns early.
    ct = std::clamp(ct, 0, MAX_MESHMAPS);
    if (ct == numMaps)
        return;
    MeshMap* fresh = nullptr;
    if (ct > 0) {
        fresh = new MeshMap[ct];
        // On failure the old channels stay as they were.
        if (!fresh)
            return;
    }
    // Swapping hands each kept channel's arrays to the new record, so deleting the old records
    // does not free them. Without keep, every channel starts over.
    for (int mp = 0; keep && mp < std::min(ct, numMaps); mp++) {
        std::swap(fresh[mp].tv, maps[mp].tv);
        std::swap(fresh[mp].tf, maps[mp].tf);
        fresh[mp].vnum = maps[mp].vnum;
        fresh[mp].fnum = maps[mp].fnum;
        fresh[mp].supported = maps[mp].supported;
    }
    delete[] maps;
    maps = fresh;
    numMaps = ct;
    // The channel-one aliases pointed into the old channel array and must be refreshed.
    syncChannelOne();
}

BOOL Mesh::mapSupport(int mp) const {
    return mp >= 0 && mp < numMaps && maps[mp].supported;
}

void Mesh::setMapSupport(int mp, BOOL support) {
    if (!ValidChannel(mp))
        return;
    // Turning a channel off frees its arrays but keeps its place in the channel array.
    if (!support) {
        if (mp < numMaps) {
            MeshMap& map = maps[mp];
            Resize(map.tv, map.vnum, 0, false);
            Resize(map.tf, map.fnum, 0, false);
            map.supported = false;
            syncChannelOne();
        }
        return;
    }
    // Grows the channel array to mp + 1 while keeping the existing channels. For example, numMaps
    // 1 and mp 3 give 4 channels.
    if (mp >= numMaps)
        setNumMaps(mp + 1, TRUE);
    // Growing may have failed.
    if (mp >= numMaps)
        return;
    MeshMap& map = maps[mp];
    // A newly supported channel gets one texture face per mesh face and no vertices. A channel
    // that is already supported is left alone. If the allocation fails, support stays off.
    if (!map.supported && Resize(map.tf, map.fnum, numFaces, false))
        map.supported = true;
    syncChannelOne();
}

int Mesh::getNumMapVerts(int mp) const {
    return mapSupport(mp) ? maps[mp].vnum : 0;
}

int Mesh::getNumMapFaces(int mp) const {
    return mapSupport(mp) ? maps[mp].fnum : 0;
}

BOOL Mesh::setNumMapVerts(int mp, int ct, BOOL keep) {
    // The channel is enabled first; FALSE when that could not be done.
    setMapSupport(mp, TRUE);
    if (!mapSupport(mp))
        return FALSE;
    BOOL done = Resize(maps[mp].tv, maps[mp].vnum, ct, keep);
    syncChannelOne();
    return done;
}

BOOL Mesh::setNumMapFaces(int mp, int ct, BOOL keep, int) {
    setMapSupport(mp, TRUE);
    if (!mapSupport(mp))
        return FALSE;
    BOOL done = Resize(maps[mp].tf, maps[mp].fnum, ct, keep);
    syncChannelOne();
    return done;
}

UVVert* Mesh::mapVerts(int mp) const {
    return mapSupport(mp) ? maps[mp].tv : nullptr;
}

TVFace* Mesh::mapFaces(int mp) const {
    return mapSupport(mp) ? maps[mp].tf : nullptr;
}

BOOL Mesh::setNumTVerts(int ct, BOOL keep) {
    // Channel 1 is the one the tVerts, tvFace and numTVerts members mirror.
    return setNumMapVerts(1, ct, keep);
}

BOOL Mesh::setNumTVFaces(int ct, BOOL keep, int oldCt) {
    return setNumMapFaces(1, ct, keep, oldCt);
}

Box3 Mesh::getBoundingBox() const {
    Box3 box;
    // With no vertices, the box is returned as it was default-constructed.
    for (int i = 0; i < numVerts; i++)
        box += verts[i];
    return box;
}

void Mesh::FreeAll() {
    Resize(verts, numVerts, 0, false);
    Resize(faces, numFaces, 0, false);
    // Deleting the channel records frees each channel's arrays through the MeshMap destructor.
    delete[] maps;
    maps = nullptr;
    numMaps = 0;
    syncChannelOne();
}

// Keeps numTVerts, tVerts and tvFace aliasing channel 1, or empty when it is unsupported. Every
// call that replaces the channel array or channel 1's arrays ends here.
void Mesh::syncChannelOne() {
    bool present = mapSupport(1);
    numTVerts = present ? maps[1].vnum : 0;
    tVerts = present ? maps[1].tv : nullptr;
    tvFace = present ? maps[1].tf : nullptr;
}
