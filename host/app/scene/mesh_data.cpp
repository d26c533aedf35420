/*
 * Copies a MeshData into a new editable mesh object: vertices, then faces with corners, visible
 * edges, material ID and hidden flag, then map channel 1 if map faces exist.
 */
#include "mesh_data.h"

namespace hostscene {

TriObject* BuildTriObject(const MeshData& data) {
    TriObject* object = CreateNewTriObject();
    Mesh& mesh = object->GetMesh();
    mesh.setNumVerts(int(data.verts.size()));
    for (size_t i = 0; i < data.verts.size(); i++)
        mesh.setVert(int(i), data.verts[i]);
    mesh.setNumFaces(int(data.faces.size()));
    for (size_t i = 0; i < data.faces.size(); i++) {
        const MeshFace& in = data.faces[i];
        Face& face = mesh.faces[i];
        face.setVerts(in.v[0], in.v[1], in.v[2]);
        face.setEdgeVisFlags(in.edges & EDGE_A, in.edges & EDGE_B, in.edges & EDGE_C);
        face.setMatID(in.matId);
        face.SetHide(in.hidden);
    }
    // Channel 1 is switched on only when map faces exist, and MeshData then holds one map face per
    // face, so the two face counts match.
    if (!data.mapFaces.empty()) {
        mesh.setMapSupport(1, TRUE);
        mesh.setNumMapVerts(1, int(data.mapVerts.size()));
        mesh.setNumMapFaces(1, int(data.mapFaces.size()));
        UVVert* tv = mesh.mapVerts(1);
        for (size_t i = 0; i < data.mapVerts.size(); i++)
            tv[i] = data.mapVerts[i];
        TVFace* tf = mesh.mapFaces(1);
        for (size_t i = 0; i < data.mapFaces.size(); i++)
            tf[i].setTVerts(data.mapFaces[i][0], data.mapFaces[i][1], data.mapFaces[i][2]);
    }
    return object;
}

} // namespace hostscene
