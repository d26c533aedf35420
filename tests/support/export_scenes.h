// Building scenes on the stand-in host for tests and benchmarks of the export, and running an export
// into a file of the temporary folder.
#pragma once

#include "exchange_reader.h"
#include "hostapi.h"
#include "quillex/exchange/chunk_file.h"
#include "quillex/materials/export_lists.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

// Empties the scene of the test program's host (created at the first call), makes its active viewport a
// default perspective view, and returns a utility record for it: the host interface, the scene root,
// empty lists.
UtilityRecord NewSceneRecord();

// A new node with the object under parent (the scene root when parent is null).
INode* AddNode(const char* name, Object* object, INode* parent = nullptr);
// A box node (8 vertices, 12 faces, map channel 1) with a Standard material named after it + "Mtl".
INode* AddBox(const char* name, INode* parent = nullptr);
StdMat2* NewStandardMaterial(const char* name);

// A triangle mesh object. With uvs, map channel 1 gets one map vertex per entry and texture faces that
// repeat the geometry faces' indices.
TriObject* NewMeshObject(const std::vector<Point3>& vertices, const std::vector<std::array<DWORD, 3>>& faces,
                         const std::vector<Point3>* uvs = nullptr);

// A copy of the render mesh that the host hands out for the node at time 0 (the one the export writes).
Mesh HostRenderMesh(INode* node);

// A wavy grid of quads (1000 columns, z between 0 and 10), two triangles each, with at least faceCount
// faces; with uvs, map channel 1 holds one map vertex per vertex, spanning 0..1.
TriObject* NewGridMesh(int faceCount, bool uvs);

// A transform that moves by (x, y, z).
Matrix3 Translation(float x, float y, float z);

// A path in a folder of the temporary folder shared by all tests: callers choose names of their own.
std::string TempFilePath(const std::string& name);
bool FileExists(const std::string& path);

// Runs ExportScene into the temporary file `name` and parses what it left; result gets ExportScene's
// result. A missing file parses as an empty file with an error.
ExchangeFile ExportAndRead(UtilityRecord& record, const std::string& name, INode* pickedNode,
                           NodeChoice nodes, int* result = nullptr);
// Runs `write` on a chunk file open for writing on the temporary file `name`, closes it and parses it.
ExchangeFile WriteAndRead(const std::string& name, const std::function<void(ChunkFile&)>& write);

// Builds the bytes a payload is expected to hold, little-endian, field by field.
class ByteWriter {
  public:
    ByteWriter& U32(uint32_t value);
    ByteWriter& I32(int32_t value) { return U32(static_cast<uint32_t>(value)); }
    ByteWriter& F32(float value);
    ByteWriter& Vec3(const Point3& p) { return F32(p.x).F32(p.y).F32(p.z); }
    ByteWriter& Transform(const Matrix3& tm);
    ByteWriter& String(const std::string& text);
    // The low 32 bits of an address, as chunks refer to nodes and materials.
    ByteWriter& Ref(const void* object) {
        return U32(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object)));
    }
    const Bytes& bytes() const { return data; }

  private:
    Bytes data;
};
