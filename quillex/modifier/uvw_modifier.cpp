#include "uvw_modifier.h"

#include "resources/resource.h"
#include "resources/resource_strings.h"

#include <algorithm>
#include <cstring>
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

// Reads the coordinates of faceCount faces from the rest of the open chunk, which must hold exactly
// their bytes, into an array that doubles as the chunk proves to hold more, up to the size the count
// asks for: a count that the chunk does not back costs at most twice the bytes that were there, and a
// chunk that does costs no copy of the whole. uvw is left null when the chunk's length does not match
// the count. 0 when the host's heap cannot hold the array.
int ReadCoordinateArray(ILoad& iload, int faceCount, Coordinates& uvw) {
    const size_t wanted = 3 * size_t(faceCount);
    size_t capacity = std::min<size_t>(wanted, 1 << 14), filled = 0;
    uvw = NewCoordinates(capacity);
    for (;;) {
        if (!uvw)
            return 0;
        // Whole coordinates, at most a gibibyte at a time: the host's reader counts in 32 bits.
        const ULONG asked =
            ULONG(std::min<size_t>(capacity - filled, (size_t(1) << 30) / sizeof(Point3)) * sizeof(Point3));
        ULONG read = 0;
        iload.Read(uvw.get() + filled, asked, &read);
        if (read != asked) { // the chunk ended before the count's coordinates
            uvw.reset();
            return 1;
        }
        filled += asked / sizeof(Point3);
        if (filled == wanted) {
            unsigned char beyond = 0;
            iload.Read(&beyond, 1, &read);
            if (read != 0) // the chunk holds more than the count's coordinates
                uvw.reset();
            return 1;
        }
        if (filled == capacity) {
            capacity = std::min(wanted, 2 * capacity);
            Coordinates larger = NewCoordinates(capacity);
            if (larger)
                std::memcpy(larger.get(), uvw.get(), filled * sizeof(Point3));
            uvw = std::move(larger);
        }
    }
}

// A UVW_DATA_CHUNK replaces the data: the face count, then 36 bytes per face. A count that is negative
// or does not match the chunk's length leaves the data empty. 0 when the coordinates could not be
// allocated.
int ReadCoordinates(ILoad& iload, UVWLocalModData& data) {
    data.SetCoordinates(nullptr, 0);
    int faceCount = 0;
    ULONG read = 0;
    iload.Read(&faceCount, sizeof faceCount, &read);
    if (read != sizeof faceCount || faceCount <= 0)
        return 1;
    Coordinates uvw;
    if (!ReadCoordinateArray(iload, faceCount, uvw))
        return 0;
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
    const ULONG countBytes = sizeof data->numFaces, coordinateBytes = ULONG(data->numFaces) * bytesPerFace;
    ULONG countWritten = 0, coordinatesWritten = 0;
    isave->BeginChunk(UVW_DATA_CHUNK);
    const bool written = isave->Write(&data->numFaces, countBytes, &countWritten) == IO_OK &&
                         countWritten == countBytes &&
                         isave->Write(data->uvw, coordinateBytes, &coordinatesWritten) == IO_OK &&
                         coordinatesWritten == coordinateBytes;
    isave->EndChunk();
    // A scene file without the coordinates must not pass for a saved one: the host hears of the failure.
    return written ? IO_OK : IO_ERROR;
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
