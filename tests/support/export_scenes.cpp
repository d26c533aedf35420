/*
 * Builds scenes on the host for export tests and runs exports into files of a shared temporary
 * folder. NewSceneRecord resets the one host of the program, so each test starts from an empty
 * scene, and AddNode attaches under the root of the host GetCOREInterface returns. The mesh
 * helpers fill TriObjects directly, optionally adding map channel 1 texture faces that reuse the
 * geometry indices. ExportAndRead and WriteAndRead both write a file under TempFilePath and parse
 * it back with ReadExchangeFile. ByteWriter builds the little-endian bytes a test expects to find
 * in a payload.
 */
#include "export_scenes.h"

#include "quillex/export/export_driver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <system_error>

UtilityRecord NewSceneRecord() {
    // The host of the test program, created at first use: the most recent live interface, which
    // GetCOREInterface answers.
    static Interface host;
    Interface* ip = &host;
    // The host is shared by every test in the program, so resetting here clears what earlier tests
    // added.
    ip->ResetScene();
    // A default-constructed ViewExp keeps viewport state from earlier tests from carrying over.
    ip->ActiveViewportSetup() = ViewExp();
    UtilityRecord record;
    record.hostInterface = ip;
    record.rootNode = ip->GetRootNode();
    return record;
}

// With a null parent the node goes under the root of GetCOREInterface()'s host; a null object
// leaves the node without an object reference.
INode* AddNode(const char* name, Object* object, INode* parent) {
    INode* node = new INode(name);
    (parent ? parent : GetCOREInterface()->GetRootNode())->AttachChild(node);
    if (object)
        node->SetObjectRef(object);
    return node;
}

StdMat2* NewStandardMaterial(const char* name) {
    StdMat2* material = NewDefaultStdMat();
    material->SetName(CStr(name));
    return material;
}

INode* AddBox(const char* name, INode* parent) {
    // A 10 by 20 by 30 box whose material is named after the node: "Box01" gets "Box01Mtl".
    INode* node = AddNode(name, NewBoxObject(10.0f, 20.0f, 30.0f), parent);
    std::string materialName = std::string(name) + "Mtl";
    node->SetMtl(NewStandardMaterial(materialName.c_str()));
    return node;
}

TriObject* NewMeshObject(const std::vector<Point3>& vertices, const std::vector<std::array<DWORD, 3>>& faces,
                         const std::vector<Point3>* uvs) {
    TriObject* object = CreateNewTriObject();
    Mesh& mesh = object->GetMesh();
    // Precondition: every face index must be below vertices.size().
    mesh.setNumVerts(static_cast<int>(vertices.size()));
    for (size_t i = 0; i < vertices.size(); ++i)
        mesh.verts[i] = vertices[i];
    mesh.setNumFaces(static_cast<int>(faces.size()));
    for (size_t i = 0; i < faces.size(); ++i) {
        mesh.faces[i].setVerts(faces[i][0], faces[i][1], faces[i][2]);
        // Flags (1, 1, 0) show a face's first two edges and hide the third.
        mesh.faces[i].setEdgeVisFlags(1, 1, 0);
    }
    if (uvs) {
        // The texture faces take the geometry faces' indices, so uvs needs an entry for every
        // vertex index the faces use.
        mesh.setMapSupport(1, TRUE);
        mesh.setNumMapVerts(1, static_cast<int>(uvs->size()));
        mesh.setNumMapFaces(1, static_cast<int>(faces.size()));
        for (size_t i = 0; i < uvs->size(); ++i)
            mesh.mapVerts(1)[i] = (*uvs)[i];
        for (size_t i = 0; i < faces.size(); ++i)
            mesh.mapFaces(1)[i].setTVerts(faces[i][0], faces[i][1], faces[i][2]);
    }
    return object;
}

Mesh HostRenderMesh(INode* node) {
    // A minimal view whose projection keeps x and y, enough to satisfy GetRenderMesh's view
    // argument.
    class PlainView : public View {
        Point2 ViewToScreen(Point3 p) override { return Point2(p.x, p.y); }
    } view;
    // The node must evaluate to geometry, since the result is used as a GeomObject.
    GeomObject* object = static_cast<GeomObject*>(node->EvalWorldState(0, TRUE).obj);
    BOOL needDelete = FALSE;
    Mesh* mesh = object->GetRenderMesh(0, node, view, needDelete);
    // Copied before the possible delete, because needDelete means the caller owns the mesh the
    // host handed out.
    Mesh copy(*mesh);
    if (needDelete)
        delete mesh;
    return copy;
}

// A wavy grid of quads, two triangles each, with at least faceCount faces; with uvs, map channel 1
// holds one map vertex per vertex.
TriObject* NewGridMesh(int faceCount, bool uvs) {
    const int columns = 1000;
    // Quads needed, rounded up to whole rows of 1000: faceCount 2500 needs 1250 quads, so 2 rows
    // and 4000 faces.
    const int rows = (faceCount / 2 + columns - 1) / columns;
    TriObject* tri = CreateNewTriObject();
    Mesh& mesh = tri->mesh;
    // One more vertex than cells in each direction: 2 rows give 3 × 1001 = 3003 vertices.
    const int vertexCount = (rows + 1) * (columns + 1);
    mesh.setNumVerts(vertexCount);
    mesh.setNumFaces(2 * rows * columns);
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c)
            mesh.setVert(r * (columns + 1) + c, Point3(float(c), float(r), float((r * 7 + c * 3) % 11)));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // a and b are neighbours in row r, and d and e are the same columns in row r+1, so
            // each quad's corners run a, b, e, d.
            const DWORD a = DWORD(r * (columns + 1) + c), b = a + 1, d = a + DWORD(columns) + 1, e = d + 1;
            Face* pair = &mesh.faces[2 * (r * columns + c)];
            pair[0].setVerts(a, b, e);
            pair[1].setVerts(a, e, d);
            // Both triangles share the diagonal a–e, and their flags hide it (third edge of the
            // first, first edge of the second), so the quad shows as one.
            pair[0].setEdgeVisFlags(1, 1, 0);
            pair[1].setEdgeVisFlags(0, 1, 1);
        }
    if (uvs) {
        mesh.setMapSupport(1, TRUE);
        mesh.setNumMapVerts(1, vertexCount);
        mesh.setNumMapFaces(1, mesh.numFaces);
        for (int i = 0; i < vertexCount; ++i)
            mesh.mapVerts(1)[i] = UVVert(mesh.verts[i].x / columns, mesh.verts[i].y / rows, 0.0f);
        for (int i = 0; i < mesh.numFaces; ++i)
            mesh.mapFaces(1)[i].setTVerts(mesh.faces[i].v[0], mesh.faces[i].v[1], mesh.faces[i].v[2]);
    }
    return tri;
}

Matrix3 Translation(float x, float y, float z) {
    Matrix3 tm;
    tm.SetTrans(Point3(x, y, z));
    return tm;
}

std::string TempFilePath(const std::string& name) {
    // The folder is made once, at first use; creation errors are ignored, so they surface only
    // when a file is written there.
    static const std::string folder = [] {
        std::filesystem::path path = std::filesystem::temp_directory_path() / "quillex-tests";
        std::error_code ignored;
        std::filesystem::create_directories(path, ignored);
        return path.string();
    }();
    return (std::filesystem::path(folder) / name).string();
}

bool FileExists(const std::string& path) {
    return std::filesystem::exists(path);
}

ExchangeFile ExportAndRead(UtilityRecord& record, const std::string& name, INode* pickedNode,
                           NodeChoice nodes, int* result) {
    const std::string path = TempFilePath(name);
    // The file is parsed whatever ExportScene returned, so a test can check what a failed export
    // left.
    const int exported = ExportScene(record, path.c_str(), pickedNode, nodes);
    if (result)
        *result = exported;
    return ReadExchangeFile(path);
}

ExchangeFile WriteAndRead(const std::string& name, const std::function<void(ChunkFile&)>& write) {
    const std::string path = TempFilePath(name);
    ChunkFile chunkFile;
    // An open failure returns an empty file carrying the error, without calling write.
    if (!chunkFile.Open(path.c_str(), ChunkFile::ForWriting))
        return ExchangeFile{{}, "cannot open " + path};
    write(chunkFile);
    // Closing before the read lets the parse see everything write produced.
    chunkFile.Close();
    return ReadExchangeFile(path);
}

ByteWriter& ByteWriter::U32(uint32_t value) {
    for (int i = 0; i < 4; ++i)
        data.push_back(static_cast<unsigned char>(value >> (8 * i)));
    return *this;
}

ByteWriter& ByteWriter::F32(float value) {
    uint32_t bits;
    // Appends the float's bit pattern, as PayloadReader::F32 reads it back.
    memcpy(&bits, &value, 4);
    return U32(bits);
}

ByteWriter& ByteWriter::Transform(const Matrix3& tm) {
    // Four rows of three floats, the last row being the translation, twelve values in the order
    // PayloadReader::Transform reads them.
    for (int row = 0; row < 4; ++row)
        Vec3(tm[row]);
    return *this;
}

ByteWriter& ByteWriter::String(const std::string& text) {
    data.insert(data.end(), text.begin(), text.end());
    // The terminating zero is appended as PayloadReader::String expects.
    data.push_back(0);
    return *this;
}
