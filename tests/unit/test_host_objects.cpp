// Meshes and the built-in objects: map channels, primitives, render meshes, lights and cameras.
#include "hostapi.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
// The smallest View that GetRenderMesh accepts: it maps a point to the screen by dropping its z.
struct NoView : View {
    Point2 ViewToScreen(Point3 p) override { return Point2(p.x, p.y); }
};

// Deletes an object through the host's protocol.
struct Deleter {
    void operator()(Animatable* a) const { a->DeleteThis(); }
};
template <class T> using Owned = std::unique_ptr<T, Deleter>;

// Asks for a triObject at time 0 and owns whatever comes back, so each call's result is released
// when the returned pointer goes away; the static_cast takes the result to be a TriObject or null.
Owned<TriObject> ToMesh(Object* obj) {
    return Owned<TriObject>(static_cast<TriObject*>(obj->ConvertToType(0, triObjectClassID)));
}
} // namespace

// numTVerts, tVerts and tvFace are shorthands for map channel 1 and must follow it as it is
// created, resized and removed.
TEST(HostMesh, ChannelOneShorthandsFollowTheMapChannel) {
    Mesh mesh;
    mesh.setNumFaces(2);
    // A new mesh has no channel 1.
    EXPECT_FALSE(mesh.mapSupport(1));
    EXPECT_EQ(mesh.tVerts, nullptr);
    ASSERT_TRUE(mesh.setNumTVerts(6));
    ASSERT_TRUE(mesh.setNumTVFaces(2));
    EXPECT_TRUE(mesh.mapSupport(1));
    EXPECT_EQ(mesh.numTVerts, 6);
    // The shorthand and the channel accessor give the same array, so a write through one is seen
    // through the other, as the next lines check.
    EXPECT_EQ(mesh.tVerts, mesh.mapVerts(1));
    EXPECT_EQ(mesh.tvFace, mesh.mapFaces(1));
    mesh.tVerts[5] = UVVert(0.5f, 0.25f, 0.0f);
    EXPECT_EQ(mesh.mapVerts(1)[5], UVVert(0.5f, 0.25f, 0.0f));

    // Supported channels keep one texture face per face.
    mesh.setNumFaces(5, TRUE);
    // Growing the mesh to five faces, keeping the old ones, also grows channel 1 to five texture
    // faces.
    EXPECT_EQ(mesh.getNumMapFaces(1), 5);
    // The pointer is checked again because the resize can move the texture face array.
    EXPECT_EQ(mesh.tvFace, mesh.mapFaces(1));

    // Setting vertices on channel 3 turns that channel on. getNumMaps then gives 4, counting
    // channels 0 to 3, and channel 2 between them stays unsupported.
    ASSERT_TRUE(mesh.setNumMapVerts(3, 4));
    EXPECT_TRUE(mesh.mapSupport(3));
    EXPECT_FALSE(mesh.mapSupport(2));
    EXPECT_EQ(mesh.getNumMaps(), 4);
    // Turning channel 1 off empties all three shorthands.
    mesh.setMapSupport(1, FALSE);
    EXPECT_EQ(mesh.numTVerts, 0);
    EXPECT_EQ(mesh.tVerts, nullptr);
    EXPECT_EQ(mesh.tvFace, nullptr);
    // MAX_MESHMAPS is one past the last channel, so it has no vertices.
    EXPECT_EQ(mesh.mapVerts(MAX_MESHMAPS), nullptr);
    // A negative channel is refused.
    EXPECT_FALSE(mesh.setNumMapVerts(-1, 3));
}

// Changing the source after the copy must not reach the copy's vertices or texture vertices.
TEST(HostMesh, CopiesAreDeep) {
    Mesh a;
    a.setNumVerts(3);
    a.setNumFaces(1);
    a.faces[0].setVerts(0, 1, 2);
    a.setNumTVerts(3);
    a.setNumTVFaces(1);
    a.tVerts[2] = UVVert(1.0f, 1.0f, 0.0f);
    Mesh b(a);
    a.verts[0] = Point3(9.0f, 9.0f, 9.0f);
    a.tVerts[2] = UVVert(0.0f, 0.0f, 0.0f);
    // The copy keeps the vertex as it was before the copy was made, still at the origin.
    EXPECT_EQ(b.verts[0], Point3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(b.tVerts[2], UVVert(1.0f, 1.0f, 0.0f));
    EXPECT_NE(b.tVerts, a.tVerts);
    // Face indices are unsigned, hence the 2u.
    EXPECT_EQ(b.faces[0].v[2], 2u);
    // Self-assignment must leave the mesh whole.
    b = b;
    EXPECT_EQ(b.numVerts, 3);
}

// Box arguments 20, 10, 30 give y from -10 to 10, x from -5 to 5 and z from 0 to 30, as the bounds
// below check.
TEST(HostPrimitives, BoxHasEightVerticesTwelveFacesAndChannelOne) {
    Owned<GeomObject> box(NewBoxObject(20.0f, 10.0f, 30.0f));
    EXPECT_TRUE(box->HasUVW());
    EXPECT_TRUE(box->IsRenderable());
    Owned<TriObject> tri = ToMesh(box.get());
    ASSERT_TRUE(tri);
    Mesh& mesh = tri->GetMesh();
    EXPECT_EQ(mesh.numVerts, 8);
    EXPECT_EQ(mesh.numFaces, 12);
    ASSERT_TRUE(mesh.mapSupport(1));
    EXPECT_EQ(mesh.getNumMapFaces(1), 12);
    Box3 bounds = mesh.getBoundingBox();
    EXPECT_EQ(bounds.pmin, Point3(-5.0f, -10.0f, 0.0f));
    EXPECT_EQ(bounds.pmax, Point3(5.0f, 10.0f, 30.0f));
    // Every geometry index must be below the 8 vertices, and every texture index below the texture
    // vertex count.
    for (int i = 0; i < mesh.numFaces; i++)
        for (int k = 0; k < 3; k++) {
            EXPECT_LT(mesh.faces[i].v[k], 8u);
            EXPECT_LT(mesh.tvFace[i].t[k], DWORD(mesh.numTVerts));
        }

    // With UVW generation off, the converted mesh has no channel 1.
    box->SetGenUVW(FALSE);
    EXPECT_FALSE(ToMesh(box.get())->GetMesh().mapSupport(1));
}

// The plane, sphere, bone and never-painted objects must each convert to a mesh with faces,
// channel 1, and indices that stay in range.
TEST(HostPrimitives, EveryGeometryKindEvaluatesToAConsistentMesh) {
    struct Case {
        const char* name;
        GeomObject* obj;
        Class_ID id;
    } cases[] = {
        {"plane", NewPlaneObject(10.0f, 20.0f, 2, 3), Class_ID(PLANE_CLASS_ID, 0)},
        {"sphere", NewSphereObject(5.0f, 8), Class_ID(SPHERE_CLASS_ID, 0)},
        {"bone", NewBoneObject(), BONE_OBJ_CLASSID},
        {"never painted", NewNeverPaintedObject(), NEVER_PAINTED_OBJ_CLASSID},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owned<GeomObject> obj(c.obj);
        EXPECT_EQ(obj->ClassID(), c.id);
        EXPECT_EQ(obj->SuperClassID(), SClass_ID(GEOMOBJECT_CLASS_ID));
        EXPECT_TRUE(obj->IsRenderable());
        Owned<TriObject> tri = ToMesh(obj.get());
        ASSERT_TRUE(tri);
        Mesh& mesh = tri->GetMesh();
        EXPECT_GT(mesh.numFaces, 0);
        ASSERT_TRUE(mesh.mapSupport(1));
        for (int i = 0; i < mesh.numFaces; i++)
            for (int k = 0; k < 3; k++) {
                EXPECT_LT(mesh.faces[i].v[k], DWORD(mesh.numVerts));
                EXPECT_LT(mesh.tvFace[i].t[k], DWORD(mesh.numTVerts));
            }
    }
    Owned<GeomObject> plane(NewPlaneObject(10.0f, 20.0f, 2, 3));
    // A plane of 2 by 3 segments has 6 quads, which gives 12 triangles.
    EXPECT_EQ(ToMesh(plane.get())->GetMesh().numFaces, 12);
}

TEST(HostPrimitives, ShapesAndHelpersAreNotGeometry) {
    Owned<ShapeObject> shape(NewSplineShape());
    Owned<HelperObject> dummy(NewDummyObject());
    Owned<HelperObject> target(NewTargetObject());
    EXPECT_EQ(shape->SuperClassID(), SClass_ID(SHAPE_CLASS_ID));
    EXPECT_EQ(dummy->ClassID(), Class_ID(DUMMY_CLASS_ID, 0));
    EXPECT_EQ(target->ClassID(), Class_ID(TARGET_CLASS_ID, 0));
    EXPECT_EQ(dummy->SuperClassID(), SClass_ID(HELPER_CLASS_ID));
    // A spline shape does not offer conversion to a triangle mesh.
    EXPECT_FALSE(shape->CanConvertToType(triObjectClassID));
}

TEST(HostRenderMesh, MeshObjectsLendTheirMeshOtherGeometryHandsOutACopy) {
    NoView view;
    // needDelete starts TRUE so that the TriObject call below can be seen to clear it.
    BOOL needDelete = TRUE;
    Owned<TriObject> tri(CreateNewTriObject());
    tri->GetMesh().setNumVerts(3);
    // A TriObject lends its own mesh, so the caller must not delete it.
    EXPECT_EQ(tri->GetRenderMesh(0, nullptr, view, needDelete), &tri->GetMesh());
    EXPECT_FALSE(needDelete);

    Owned<GeomObject> box(NewBoxObject(1.0f, 1.0f, 1.0f));
    // The box builds a new mesh and sets needDelete, so the caller deletes it, as the test does
    // below.
    Mesh* mesh = box->GetRenderMesh(0, nullptr, view, needDelete);
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(needDelete);
    EXPECT_EQ(mesh->numFaces, 12);
    delete mesh;

    // With allocation failing, the box returns null and clears needDelete; the failure switch is
    // turned off again straight away so that later allocations work.
    SetHostAllocationFailure(true);
    mesh = box->GetRenderMesh(0, nullptr, view, needDelete);
    SetHostAllocationFailure(false);
    EXPECT_EQ(mesh, nullptr);
    EXPECT_FALSE(needDelete);

    box->SetRenderable(FALSE);
    EXPECT_FALSE(box->IsRenderable());
}

// A shallow copy of a TriObject gets its own vertex array but keeps the vertex count and the UVW
// setting.
TEST(HostTriObject, CopiesOwnTheirMesh) {
    Owned<TriObject> tri(CreateNewTriObject());
    tri->GetMesh().setNumVerts(2);
    tri->SetGenUVW(TRUE);
    Owned<Object> copy(tri->MakeShallowCopy());
    ASSERT_TRUE(copy);
    TriObject* triCopy = static_cast<TriObject*>(copy.get());
    EXPECT_NE(triCopy->GetMesh().verts, tri->GetMesh().verts);
    EXPECT_EQ(triCopy->GetMesh().numVerts, 2);
    EXPECT_TRUE(triCopy->HasUVW());
    // Finds no mapping for any reference, so the clone is made without remapped references.
    struct NoRemap : RemapDir {
        ReferenceTarget* FindMapping(ReferenceTarget*) override { return nullptr; }
    } remap;
    Owned<ReferenceTarget> clone(tri->Clone(remap));
    EXPECT_EQ(clone->ClassID(), triObjectClassID);
}

// For each light type, the fields set on the object must come out of EvalLightState. intensity
// becomes intens, hotspot becomes hotsize and falloff becomes fallsize.
TEST(HostLights, EveryTypeEvaluatesItsStateAndClass) {
    struct Case {
        int type;
        ULONG classID;
    } cases[] = {{OMNI_LIGHT, OMNI_LIGHT_CLASS_ID},
                 {TSPOT_LIGHT, SPOT_LIGHT_CLASS_ID},
                 {DIR_LIGHT, DIR_LIGHT_CLASS_ID},
                 {FSPOT_LIGHT, FSPOT_LIGHT_CLASS_ID},
                 {TDIR_LIGHT, TDIR_LIGHT_CLASS_ID}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Owned<GenLight> light(NewDefaultLight(c.type));
        light->color = Color(1.0f, 0.5f, 0.25f);
        light->intensity = 2.0f;
        light->hotspot = 20.0f;
        light->falloff = 30.0f;
        light->aspect = 1.5f;
        light->coneShape = RECT_LIGHT;
        EXPECT_EQ(light->Type(), c.type);
        EXPECT_EQ(light->ClassID(), Class_ID(c.classID, 0));
        EXPECT_EQ(light->SuperClassID(), SClass_ID(LIGHT_CLASS_ID));
        LightState ls;
        // valid starts as FOREVER, and the evaluation may narrow it.
        Interval valid = FOREVER;
        light->EvalLightState(0, valid, &ls);
        EXPECT_EQ(ls.type, c.type);
        EXPECT_EQ(ls.color, Color(1.0f, 0.5f, 0.25f));
        EXPECT_EQ(ls.intens, 2.0f);
        EXPECT_EQ(ls.hotsize, 20.0f);
        EXPECT_EQ(ls.fallsize, 30.0f);
        EXPECT_EQ(ls.aspect, 1.5f);
        EXPECT_EQ(ls.shape, RECT_LIGHT);
    }
}

TEST(HostCameras, FreeAndTargetedCamerasEvaluateTheirFieldOfView) {
    // FALSE asks for a free camera and TRUE for a targeted one; the class checks below tell them
    // apart.
    Owned<GenCamera> freeCamera(NewDefaultCamera(FALSE));
    Owned<GenCamera> targeted(NewDefaultCamera(TRUE));
    EXPECT_EQ(freeCamera->ClassID(), Class_ID(SIMPLE_CAM_CLASS_ID, 0));
    EXPECT_EQ(targeted->ClassID(), Class_ID(LOOKAT_CAM_CLASS_ID, 0));
    EXPECT_EQ(freeCamera->SuperClassID(), SClass_ID(CAMERA_CLASS_ID));
    freeCamera->fov = 1.0f;
    CameraState cs;
    Interval valid = FOREVER;
    freeCamera->EvalCameraState(0, valid, &cs);
    // A perspective free camera passes its field of view through unchanged.
    EXPECT_EQ(cs.fov, 1.0f);
    EXPECT_FALSE(cs.isOrtho);
}
