// The host's value types and heap: strings, transforms in row-vector convention, the
// allocation failure switch, read-only files, and (natively) the recorded message boxes.
#include "hostapi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {
void ExpectNear(const Point3& a, const Point3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

void ExpectNear(const Matrix3& a, const Matrix3& b) {
    for (int i = 0; i < 4; i++)
        ExpectNear(a[i], b[i]);
}

Matrix3 Translation(float x, float y, float z) {
    Matrix3 m;
    m.SetTrans(Point3(x, y, z));
    return m;
}
} // namespace

TEST(HostCStr, CopiesAssignsAndAppends) {
    CStr a("Box01");
    CStr b = a;
    a = "changed";
    b += ".Material";
    EXPECT_STREQ(b.data(), "Box01.Material");
    EXPECT_EQ(b.Length(), 14);
    EXPECT_TRUE(a == "changed");
    CStr empty;
    EXPECT_STREQ(empty.data(), "");
    EXPECT_EQ(empty.Length(), 0);
    empty = static_cast<const char*>(nullptr);
    EXPECT_STREQ(empty, "");
    a = a; // self-assignment keeps the text
    EXPECT_STREQ(a.data(), "changed");
}

TEST(HostMatrix, PointsAreRowVectorsAndProductsApplyLeftFirst) {
    Matrix3 rotate;
    rotate.RotateZ(3.14159265f / 2); // x axis onto y
    Matrix3 move = Translation(10.0f, 0.0f, 0.0f);
    ExpectNear(rotate.PointTransform(Point3(1.0f, 0.0f, 0.0f)), Point3(0.0f, 1.0f, 0.0f));
    // rotate first, then move
    ExpectNear(Point3(1.0f, 0.0f, 0.0f) * (rotate * move), Point3(10.0f, 1.0f, 0.0f));
    // move first, then rotate
    ExpectNear(Point3(1.0f, 0.0f, 0.0f) * (move * rotate), Point3(0.0f, 11.0f, 0.0f));
    ExpectNear(move.VectorTransform(Point3(1.0f, 2.0f, 3.0f)), Point3(1.0f, 2.0f, 3.0f));
    Matrix3 scaled = move;
    scaled.Scale(Point3(2.0f, 3.0f, 4.0f));
    ExpectNear(Point3(1.0f, 1.0f, 1.0f) * scaled, Point3(22.0f, 3.0f, 4.0f));
    EXPECT_TRUE(Matrix3().IsIdentity());
    EXPECT_FALSE(move.IsIdentity());
}

TEST(HostMatrix, InverseUndoesAffineTransforms) {
    Matrix3 m(Point3(0.0f, 2.0f, 0.0f), Point3(-1.0f, 0.0f, 0.0f), Point3(0.0f, 0.0f, 3.0f),
              Point3(5.0f, -7.0f, 11.0f));
    ExpectNear(m * Inverse(m), Matrix3());
    ExpectNear(Inverse(m) * m, Matrix3());
    Point3 p(1.5f, -2.0f, 4.0f);
    ExpectNear((p * m) * Inverse(m), p);
    ExpectNear(Inverse(Translation(1.0f, 2.0f, 3.0f)), Translation(-1.0f, -2.0f, -3.0f));
    Matrix3 singular(Point3(1.0f, 0.0f, 0.0f), Point3(2.0f, 0.0f, 0.0f), Point3(0.0f, 0.0f, 1.0f), Point3());
    EXPECT_TRUE(Inverse(singular).IsIdentity());
}

TEST(HostHeap, AllocationFailureSwitchMakesHostObjectsNull) {
    SetHostAllocationFailure(true);
    Point3* points = new Point3[4];
    StdMat2* material = NewDefaultStdMat();
    GeomObject* box = NewBoxObject(1.0f, 1.0f, 1.0f);
    Mesh mesh;
    BOOL resized = mesh.setNumVerts(8);
    SetHostAllocationFailure(false);
    EXPECT_EQ(points, nullptr);
    EXPECT_EQ(material, nullptr);
    EXPECT_EQ(box, nullptr);
    EXPECT_FALSE(resized);
    EXPECT_EQ(mesh.numVerts, 0);
    StdMat2* later = NewDefaultStdMat();
    ASSERT_NE(later, nullptr);
    later->DeleteThis();
}

// Natively the stand-ins behave as Windows does here: whoever runs the test, a read-only file is not
// deleted until its attribute is cleared.
TEST(HostFiles, AReadOnlyFileIsDeletedOnlyOnceItsAttributeIsCleared) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "qhost_read_only.txt";
    std::ofstream(path) << "kept";
    using std::filesystem::perms;
    std::filesystem::permissions(path, perms::owner_write | perms::group_write | perms::others_write,
                                 std::filesystem::perm_options::remove);
    const std::string name = path.string();
    EXPECT_FALSE(DeleteFileA(name.c_str()));
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFileA(name.c_str()));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_NORMAL)) << "no such file";
}

#ifndef _WIN32
TEST(HostNativeShims, MessageBoxesAreRecordedAndAnswered) {
    ClearRecordedMessageBoxes();
    EXPECT_EQ(MessageBoxA(nullptr, "No Appropriate Object Found", "Quillmere 3D Exchange", MB_OK), IDOK);
    SetMessageBoxAnswer(IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "Cancel?", "Caption", MB_YESNO | MB_ICONQUESTION), IDNO);
    SetMessageBoxAnswer(IDOK);
    ASSERT_EQ(RecordedMessageBoxCount(), 2);
    EXPECT_STREQ(RecordedMessageBoxText(0), "No Appropriate Object Found");
    EXPECT_STREQ(RecordedMessageBoxCaption(0), "Quillmere 3D Exchange");
    EXPECT_EQ(RecordedMessageBoxType(1), MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(RecordedMessageBoxText(2), nullptr);
    ClearRecordedMessageBoxes();
    EXPECT_EQ(RecordedMessageBoxCount(), 0);
    char buffer[8] = "x";
    EXPECT_EQ(LoadStringA(nullptr, 30619, buffer, sizeof(buffer)), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_FALSE(DeleteFileA("/nonexistent/qhost/file"));
}
#endif
