#include "uvw_modifier.h"

#include "record/host_allocator.h"
#include "resources/resource.h"
#include "resources/resource_strings.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace {

const ULONG bytesPerFace = 3 * sizeof(Point3);
static_assert(sizeof(Point3) == 12, "a stored coordinate is three 32-bit floats");

// Channel 1 of the mesh gets three map vertices of its own per face, taken from the stored coordinates
// in order and repeated from the start when the mesh has more faces than the data. The map faces are
// sized first, keeping what they held: a channel whose faces already match the mesh (the usual case)
// needs no allocation there. False, the channel not written, when the host cannot allocate.
bool LayCoordinates(Mesh& mesh, const UVWLocalModData& data) {
    const int faceCount = mesh.numFaces;
    if (!mesh.setNumTVFaces(faceCount, TRUE, mesh.getNumMapFaces(1)))
        return false;
    if (mesh.numTVerts != 3 * faceCount && !mesh.setNumTVerts(3 * faceCount, FALSE))
        return false;
    TVFace* mapFaces = mesh.mapFaces(1);
    UVVert* mapVerts = mesh.mapVerts(1);
    const int stored = 3 * data.numFaces;
    int source = 0;
    for (int i = 0; i < faceCount; ++i) {
        for (int k = 0; k < 3; ++k) {
            const DWORD corner = DWORD(3 * i + k);
            mapVerts[corner] = data.uvw[source];
            mapFaces[i].t[k] = corner;
            if (++source == stored)
                source = 0;
        }
    }
    return true;
}

// The rest of the open chunk, read in blocks: its length is known only once it has been read. Throws
// std::bad_alloc when the host's heap cannot hold it.
HostVector<unsigned char> ReadRestOfChunk(ILoad& iload) {
    const ULONG block = 1 << 16;
    HostVector<unsigned char> bytes;
    for (;;) {
        const size_t filled = bytes.size();
        bytes.resize(filled + block);
        ULONG read = 0;
        iload.Read(bytes.data() + filled, block, &read);
        bytes.resize(filled + std::min(read, block));
        if (read < block)
            return bytes;
    }
}

// A UVW_DATA_CHUNK replaces the data: the face count, then 36 bytes per face. A count that is negative
// or does not match the chunk's length leaves the data empty; nothing is allocated before the length of
// the chunk has confirmed the count. 0 when the coordinates could not be allocated.
int ReadCoordinates(ILoad& iload, UVWLocalModData& data) {
    data.SetCoordinates(nullptr, 0);
    int faceCount = 0;
    ULONG read = 0;
    iload.Read(&faceCount, sizeof faceCount, &read);
    if (read != sizeof faceCount || faceCount <= 0)
        return 1;
    HostVector<unsigned char> bytes;
    try {
        bytes = ReadRestOfChunk(iload);
    } catch (const std::bad_alloc&) {
        return 0; // the host's loader must not see the exception
    }
    if (bytes.size() / bytesPerFace != size_t(faceCount) || bytes.size() % bytesPerFace != 0)
        return 1;
    Coordinates uvw = NewCoordinates(3 * size_t(faceCount));
    if (!uvw)
        return 0;
    std::memcpy(uvw.get(), bytes.data(), bytes.size());
    data.SetCoordinates(std::move(uvw), faceCount);
    return 1;
}

} // namespace

void CoordinatesDeleter::operator()(const Point3* coordinates) const {
    Point3::operator delete[](const_cast<Point3*>(coordinates));
}

// Point3 is trivially copyable and destructible, so the host heap's allocation function gives an array
// of coordinates that only needs its values written.
Coordinates NewCoordinates(size_t count) {
    static_assert(std::is_trivially_copyable_v<Point3> && std::is_trivially_destructible_v<Point3>);
    return Coordinates(static_cast<Point3*>(Point3::operator new[](count * sizeof(Point3))));
}

LocalModData* UVWLocalModData::Clone() {
    auto* copy = new UVWLocalModData;
    if (copy) {
        copy->owner = owner;
        copy->uvw = uvw;
        copy->numFaces = numFaces;
    }
    return copy;
}

void UVWLocalModData::SetCoordinates(Coordinates coordinates, int faceCount) {
    if (!coordinates || faceCount < 1) {
        coordinates.reset();
        faceCount = 0;
    }
    uvw = coordinates.get();
    owner = std::move(coordinates);
    numFaces = faceCount;
}

void QuillmereExchangeUVModifier::GetClassName(CStr& s) {
    const char* name = LoadResourceString(IDS_UVW_CLASS_NAME);
    s = name ? name : "";
}

const char* QuillmereExchangeUVModifier::GetObjectName() {
    return LoadResourceString(IDS_UVW_CLASS_NAME);
}

void QuillmereExchangeUVModifier::ModifyObject(TimeValue, ModContext& mc, ObjectState* os, INode*) {
    Object* obj = os->obj;
    if (!obj->IsSubClassOf(triObjectClassID))
        return;
    const auto* data = static_cast<const UVWLocalModData*>(mc.localData);
    const bool laid = !data || !data->uvw || data->numFaces <= 0 ||
                      LayCoordinates(static_cast<TriObject*>(obj)->GetMesh(), *data);
    obj->UpdateValidity(GEOM_CHAN_NUM, FOREVER);
    obj->PointsWereChanged();
    // Memory ran out: the evaluation gives no object rather than a mesh without the coordinates.
    if (!laid)
        os->obj = nullptr;
}

IOResult QuillmereExchangeUVModifier::SaveLocalData(ISave* isave, LocalModData* ld) {
    const auto* data = static_cast<const UVWLocalModData*>(ld);
    if (!data || data->numFaces <= 0 || !data->uvw)
        return IO_OK;
    ULONG written = 0;
    isave->BeginChunk(UVW_DATA_CHUNK);
    isave->Write(&data->numFaces, sizeof data->numFaces, &written);
    isave->Write(data->uvw, ULONG(data->numFaces) * bytesPerFace, &written);
    isave->EndChunk();
    return IO_OK;
}

// Memory that runs out while the data is read fails the load (IO_ERROR): a scene must not load without
// the coordinates it saved.
IOResult QuillmereExchangeUVModifier::LoadLocalData(ILoad* iload, LocalModData** pld) {
    auto* data = new UVWLocalModData;
    *pld = data;
    if (!data)
        return IO_ERROR;
    IOResult result = IO_OK;
    while (iload->OpenChunk() == IO_OK) {
        if (iload->CurChunkID() == UVW_DATA_CHUNK && !ReadCoordinates(*iload, *data))
            result = IO_ERROR;
        iload->CloseChunk();
    }
    return result;
}
