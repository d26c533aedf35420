// The host's renderer: colours under known lights and views, textures through channel 1, which views
// agree, what is not drawn, and the hit test on what was drawn.
#include "export_scenes.h"
#include "host_render.h"
#include "hostapi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace {

// Renders small scenes into a RenderFrame and checks single pixels against colours worked out from
// the lights, materials and view. It also checks the frame's node hit test and ParseFrameSize.
// Most tests use the Renderer fixture, whose Interface starts with a black background and ambient;
// several tests instead build their own Interface per case and set its viewport themselves.
// Colours are packed 0xRRGGBB by Rgb and compared exactly, or with Near where a fraction of 255
// must be rounded. Textures are first written as PNG files, then named on a bitmap in the diffuse
// channel.
constexpr float pi = 3.14159265f;

// Packs 8-bit channels as 0xRRGGBB, the layout Pixel returns and Near unpacks; e.g. Rgb(255, 0,
// 255) is 0xFF00FF. Nothing is clamped, so each value must lie in 0..255.
DWORD Rgb(int r, int g, int b) {
    return (DWORD(r) << 16) | (DWORD(g) << 8) | DWORD(b);
}

// Each channel within one step of the expected colour.
::testing::AssertionResult Near(DWORD actual, DWORD expected) {
    // Checks red, green and blue by shifting 16, 8 and 0; the tolerance of one absorbs rounding of
    // levels such as 0.1 * 255 = 25.5, which may land on 25 or 26.
    for (int shift : {16, 8, 0})
        if (std::abs(int((actual >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > 1)
            return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not 0x" << expected;
    return ::testing::AssertionSuccess();
}

// Rotation about x by an angle in degrees; the rows are the turned x, y and z axes and the
// translation is zero, so RotationX(0) is the identity.
Matrix3 RotationX(float degrees) {
    float a = degrees * pi / 180.0f;
    return Matrix3(Point3(1.0f, 0.0f, 0.0f), Point3(0.0f, std::cos(a), std::sin(a)),
                   Point3(0.0f, -std::sin(a), std::cos(a)), Point3(0.0f, 0.0f, 0.0f));
}

// Takes the transform by value and overwrites only its translation, so Placed(Matrix3(), p) is an
// unrotated transform moved to p.
Matrix3 Placed(Matrix3 tm, const Point3& position) {
    tm.SetTrans(position);
    return tm;
}

// Writes a PNG of width x height texels given row by row from the top as 0xRRGGBB.
std::string WriteTexture(const std::string& name, int width, int height, const std::vector<DWORD>& texels) {
    std::vector<unsigned char> rgb;
    for (DWORD texel : texels)
        rgb.insert(rgb.end(), {BYTE(texel >> 16), BYTE(texel >> 8), BYTE(texel)});
    std::string path = TempFilePath(name);
    // The row stride is width * 3 bytes for three channels. A failed write is only an EXPECT
    // failure, so the path is still returned and the test goes on.
    EXPECT_TRUE(stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3));
    return path;
}

// Gives each test its own Interface ip and RenderFrame frame; the helpers add lights and
// materials, and Render draws ip's active viewport into frame.
class Renderer : public ::testing::Test {
  protected:
    void SetUp() override {
        // With a black background and ambient, a pixel that no light reaches reads exactly 0,
        // which several checks compare against.
        ip.SetBackGround(0, Point3(0.0f, 0.0f, 0.0f));
        ip.SetAmbient(0, Point3(0.0f, 0.0f, 0.0f));
    }

    // A top view: looking down -z, 100 world units across the frame.
    void TopView() {
        ViewExp& view = ip.ActiveViewportSetup();
        view.viewType = VIEW_TOP;
        // At orthoScale 100 in the default 100 x 100 frame one pixel spans one world unit, so
        // pixel x lies at world x + 0.5 - 50, and row 5 at world y 44.5.
        view.orthoScale = 100.0f;
    }

    // The default colour is white; with the identity transform a directional light shines straight
    // down, as the first test's zero tilt shows.
    INode* AddLight(int type, const Matrix3& tm, Color color = Color(1.0f, 1.0f, 1.0f)) {
        GenLight* light = NewDefaultLight(type);
        light->color = color;
        INode* node = AddNode("Light", light);
        node->SetNodeTM(0, tm);
        return node;
    }

    StdMat2* Material(const Color& diffuse) {
        StdMat2* material = NewStandardMaterial("Material");
        material->SetDiffuse(diffuse, 0);
        return material;
    }

    // The diffuse map slot is found through StdIDToChannel(ID_DI) rather than a fixed index.
    void SetBitmap(StdMat2* material, const std::string& file) {
        BitmapTex* bitmap = NewDefaultBitmapTex();
        bitmap->SetMapName(file.c_str());
        material->SetSubTexmap(material->StdIDToChannel(ID_DI), bitmap);
    }

    // The returned reference is the fixture's frame, overwritten by the next call, so pixels
    // needed across renders must be copied out first.
    const RenderFrame& Render(int width = 100, int height = 100) {
        RenderActiveView(&ip, width, height, frame);
        return frame;
    }

    Interface ip;
    RenderFrame frame;
};

// Each expected top colour is diffuse times (light colour times the cosine of the tilt, floored at
// zero, plus ambient), scaled to 255: e.g. 0.8 * 255 = 204 and 0.4 * 0.5 * 255 = 51 in the first
// case, 0.2 * cos 60 * 255 = 25.5 in the second.
TEST_F(Renderer, ABoxSeenThroughACameraTakesItsDiffuseColourTimesTheLambertTermPlusAmbient) {
    struct Case {
        const char* what;
        float lightTilt; // degrees from straight down
        Color lightColor;
        Point3 ambient;
        DWORD top; // the box's top face at the middle of the frame
    } cases[] = {
        {"light from above", 0.0f, Color(1.0f, 0.5f, 1.0f), Point3(0.0f, 0.0f, 0.0f), Rgb(204, 51, 51)},
        {"light at 60 degrees", 60.0f, Color(1.0f, 1.0f, 1.0f), Point3(0.0f, 0.0f, 0.0f), Rgb(102, 51, 26)},
        {"ambient only", 120.0f, Color(1.0f, 1.0f, 1.0f), Point3(0.5f, 0.5f, 0.5f), Rgb(102, 51, 26)},
        {"light and ambient", 0.0f, Color(0.5f, 0.5f, 0.5f), Point3(0.25f, 0.25f, 0.25f), Rgb(153, 77, 38)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Interface scene;
        scene.SetBackGround(0, Point3(0.0f, 0.0f, 0.0f));
        // Each case uses its own Interface, black like the fixture's, but with the case's ambient.
        scene.SetAmbient(0, test.ambient);
        INode* box = AddNode("Box", NewBoxObject(40.0f, 40.0f, 40.0f));
        box->SetMtl(Material(Color(0.8f, 0.4f, 0.2f)));
        GenLight* light = NewDefaultLight(DIR_LIGHT);
        light->color = test.lightColor;
        // At 120 degrees the light points past the horizontal, so its cosine of -0.5 adds nothing
        // and the third case is lit by ambient alone: 0.8 * 0.5 * 255 = 102.
        AddNode("Sun", light)->SetNodeTM(0, RotationX(test.lightTilt));
        GenCamera* lens = NewDefaultCamera(FALSE);
        lens->fov = pi / 2;
        INode* camera = AddNode("Camera", lens);
        camera->SetNodeTM(0, Placed(Matrix3(), Point3(0.0f, 0.0f, 100.0f))); // looking straight down
        ViewExp& view = scene.ActiveViewportSetup();
        view.viewType = VIEW_CAMERA;
        view.camera = camera;

        RenderFrame picture;
        // An odd width of 101 gives an exact middle pixel, 50.
        RenderActiveView(&scene, 101, 101, picture);
        EXPECT_TRUE(Near(picture.Pixel(50, 50), test.top));
        // The top face (40 wide, 60 below the eye, a 90 degree lens) covers the middle third of the frame.
        EXPECT_TRUE(Near(picture.Pixel(50 + 15, 50), test.top));
        EXPECT_EQ(picture.Pixel(50 + 19, 50), 0u) << "beyond the box: background";
        EXPECT_EQ(picture.NodeAt(50, 50), box);
    }
}

TEST_F(Renderer, ASpotLightIsFullInsideItsHotspotFadesToItsFalloffAndLeavesTheRestDark) {
    TopView();
    AddNode("Floor", NewPlaneObject(100.0f, 100.0f, 50, 50))->SetMtl(Material(Color(1.0f, 1.0f, 1.0f)));
    GenLight* spot = NewDefaultLight(FSPOT_LIGHT);
    spot->hotspot = 40.0f; // cone half-angles 20 and 30 degrees
    spot->falloff = 60.0f;
    // The spot hangs 50 above the floor's middle with no rotation, pointing straight down at pixel
    // (50, 50).
    AddNode("Spot", spot)->SetNodeTM(0, Placed(Matrix3(), Point3(0.0f, 0.0f, 50.0f)));
    Render();
    // Expected grey for a floor point x from the middle: the Lambert cosine of its angle off the
    // axis times a share that is 1 inside 20 degrees (pi / 9), 0 beyond 30 degrees (pi / 6), and
    // linear in the cosine between.
    auto expected = [](float x) {
        float angle = std::atan2(x, 50.0f);
        float cosine = std::cos(angle);
        float share =
            std::clamp((cosine - std::cos(pi / 6)) / (std::cos(pi / 9) - std::cos(pi / 6)), 0.0f, 1.0f);
        // For x = 22.5 (pixel 72) the angle is about 24.2 degrees, cosine 0.912, share (0.912 -
        // 0.866) / (0.940 - 0.866) = 0.62, giving about 145.
        int level = int(cosine * share * 255.0f + 0.5f);
        return Rgb(level, level, level);
    };
    for (int x : {50, 60, 66, 72, 76, 90}) {
        SCOPED_TRACE(x);
        // Pixel centres: pixel 60 is world 10.5, under 12 degrees off the axis, so it is fully lit
        // at about 250.
        float worldX = x + 0.5f - 50.0f;
        EXPECT_TRUE(Near(frame.Pixel(x, 50), expected(worldX)));
    }
    // At world 0.5 the cosine is 0.99995, and 255 * 0.99995 + 0.5 truncates to exactly 255, so
    // this check need not use Near.
    EXPECT_EQ(frame.Pixel(50, 50), Rgb(255, 255, 255)) << "straight below the spot";
    // Pixel 90 is world 40.5, about 39 degrees off the axis.
    EXPECT_EQ(frame.Pixel(90, 50), 0u) << "outside the falloff cone";
}

TEST_F(Renderer, ABitmapIsDrawnThroughChannelOneWithItsTexelsAtTheirPlaces) {
    TopView();
    AddLight(DIR_LIGHT, Matrix3());
    const DWORD red = Rgb(255, 0, 0), green = Rgb(0, 255, 0), blue = Rgb(0, 0, 255),
                white = Rgb(255, 255, 255);
    // Two-by-two quadrants: the sampled quadrant centres lie between equal texels, and only pixel
    // 50 falls on a colour boundary.
    std::string file = WriteTexture("render-quadrants.png", 4, 4,
                                    {red, red, green, green, red, red, green, green, //
                                     blue, blue, white, white, blue, blue, white, white});
    StdMat2* material = Material(Color(0.2f, 0.2f, 0.2f));
    SetBitmap(material, file);
    AddNode("Quad", NewPlaneObject(100.0f, 100.0f, 1, 1))->SetMtl(material);
    Render();
    EXPECT_EQ(frame.Pixel(25, 25), Rgb(255, 0, 0)) << "top left";
    EXPECT_EQ(frame.Pixel(75, 25), Rgb(0, 255, 0)) << "top right";
    EXPECT_EQ(frame.Pixel(25, 75), Rgb(0, 0, 255)) << "bottom left";
    EXPECT_EQ(frame.Pixel(75, 75), Rgb(255, 255, 255)) << "bottom right";
    // Pixel 50 is u = 0.505, 2.02 texels in; between the centres of texel 1 (red, 1.5) and texel 2
    // (green, 2.5) that is 52% green: 0.48 * 255 = 122 red, 0.52 * 255 = 133 green.
    EXPECT_TRUE(Near(frame.Pixel(50, 25), Rgb(122, 133, 0))) << "between two texels: 48% red, 52% green";

    // A map amount of 0.5 blends the bitmap with the diffuse colour: red 0.5 * 255 + 0.5 * 0.2 *
    // 255 = 153; green and blue 0 + 25.5, within one of 26.
    material->SetTexmapAmt(material->StdIDToChannel(ID_DI), 0.5f, 0);
    Render();
    EXPECT_TRUE(Near(frame.Pixel(25, 25), Rgb(153, 26, 26))) << "half bitmap, half diffuse colour";
}

TEST_F(Renderer, EachBitmapIsKeptOnceAtNoMoreTexelsThanTheFrameNeedsAndReadAgainWhenItChanges) {
    TopView();
    AddLight(DIR_LIGHT, Matrix3());
    // 256 x 256 texels: the left half red, the right half green.
    std::vector<DWORD> halves;
    for (int i = 0; i < 256 * 256; ++i)
        halves.push_back(i % 256 < 128 ? Rgb(255, 0, 0) : Rgb(0, 255, 0));
    const std::string file = WriteTexture("render-halves.png", 256, 256, halves);
    // Two 50 unit quads at x = -25 and 25 fill the frame, each with its own material and bitmap
    // texture on the same file; the expected byte counts hold that file once.
    for (float x : {-25.0f, 25.0f}) {
        StdMat2* material = Material(Color(0.2f, 0.2f, 0.2f));
        SetBitmap(material, file);
        INode* quad = AddNode("Quad", NewPlaneObject(50.0f, 50.0f, 1, 1));
        quad->SetMtl(material);
        quad->SetNodeTM(0, Placed(Matrix3(), Point3(x, 0.0f, 0.0f)));
    }
    const struct {
        int width, height;
        size_t held; // the bitmap once, reduced to the power of two that spans the frame
    } frames[] = {
        {64, 64, 64 * 64 * 3}, {64, 64, 64 * 64 * 3}, {200, 100, 256 * 256 * 3}, {32, 16, 32 * 32 * 3}};
    // Sizes are 64 for 64, 256 for 200 (no larger than the file's 256) and 32 for 32 x 16;
    // rendering 64 x 64 twice shows that a second render adds no copy. Counts are three bytes per
    // texel.
    for (const auto& f : frames) {
        Render(f.width, f.height);
        EXPECT_EQ(RenderTextureBytes(), f.held) << f.width << " x " << f.height;
        // At 1/8, 3/8 and 5/8 of the width the pixels lie in the middle of the left quad's two
        // halves and the right quad's red half, whatever the frame size.
        EXPECT_EQ(frame.Pixel(f.width / 8, f.height / 2), Rgb(255, 0, 0)) << "the left quad's red half";
        EXPECT_EQ(frame.Pixel(3 * f.width / 8, f.height / 2), Rgb(0, 255, 0)) << "its green half";
        EXPECT_EQ(frame.Pixel(5 * f.width / 8, f.height / 2), Rgb(255, 0, 0)) << "the right quad";
    }
    // Another picture in the same file: read again.
    WriteTexture("render-halves.png", 8, 8, std::vector<DWORD>(64, Rgb(0, 0, 255)));
    // The rewritten 8 x 8 picture must be seen on the next render; it is smaller than the 64 pixel
    // frame, so it is held at its own size, 192 bytes.
    Render(64, 64);
    EXPECT_EQ(frame.Pixel(20, 32), Rgb(0, 0, 255));
    EXPECT_EQ(RenderTextureBytes(), 8u * 8 * 3);
    // No node uses it any more: forgotten.
    for (int i = 0; i < ip.GetRootNode()->NumberOfChildren(); ++i)
        ip.GetRootNode()->GetChildNode(i)->SetMtl(nullptr);
    // With every material cleared no node uses the bitmap, and this render releases its texels.
    Render(64, 64);
    EXPECT_EQ(RenderTextureBytes(), 0u);
}

TEST_F(Renderer, TextureCoordinatesFollowThePerspective) {
    // The far half of a floor seen at a low angle is green, the near half red. Its middle (y = 0)
    // lies far above the middle of its picture; interpolating on the screen would paint the near
    // half's far end green.
    std::vector<DWORD> texels(8 * 8, Rgb(255, 0, 0));
    std::fill(texels.begin(), texels.begin() + 32, Rgb(0, 255, 0)); // top rows: v above 0.5
    StdMat2* material = Material(Color(0.0f, 0.0f, 0.0f));
    SetBitmap(material, WriteTexture("render-halves.png", 8, 8, texels));
    AddNode("Floor", NewPlaneObject(100.0f, 100.0f, 1, 1))->SetMtl(material);
    AddLight(DIR_LIGHT, Matrix3());
    ViewExp& view = ip.ActiveViewportSetup();
    view.viewType = VIEW_PERSP_USER;
    view.fov = pi / 2;
    Matrix3 eye = RotationX(75.0f); // looking along +y, slightly down
    eye.SetTrans(Point3(0.0f, -60.0f, 15.0f));
    // affineTM maps world to view space, hence the inverse of the eye's placement.
    view.affineTM = Inverse(eye);
    Render(200, 200);
    // p.y / -p.z is the tangent above the view axis; with a 90 degree lens a tangent of 1 reaches
    // the top edge, 100 rows above the middle row.
    auto rowOf = [&](float y) { // the frame row where the floor's line at y shows
        Point3 p = view.affineTM.PointTransform(Point3(0.0f, y, 0.0f));
        return int(100.0f - p.y / -p.z * 100.0f);
    };
    // Traced through rowOf: y = -15 lands near row 106, y = 15 near row 93 and y = 0 near 98,
    // while the floor spans about rows 87 to 188. Interpolating on the screen would put the colour
    // change near row 138 and paint row 106 green.
    EXPECT_EQ(frame.Pixel(100, rowOf(-15.0f)), Rgb(255, 0, 0)) << "near half";
    EXPECT_EQ(frame.Pixel(100, rowOf(15.0f)), Rgb(0, 255, 0)) << "far half";
}

// A face with a corner far outside the view is drawn where it shows, however far the corner lies:
// in a top view, and through a camera looking down.
TEST_F(Renderer, AFaceWithACornerFarOutsideTheViewIsDrawnWhereItShows) {
    struct Case {
        const char* what;
        Point3 distant;
        IPoint2 inside, outside; // pixels inside and outside the face
    } cases[] = {
        {"far right", Point3(1e12f, 0.0f, 0.0f), IPoint2(90, 50), IPoint2(50, 5)},
        {"far left", Point3(-4e9f, 0.0f, 0.0f), IPoint2(5, 50), IPoint2(50, 95)},
        {"far below", Point3(0.0f, -1e30f, 0.0f), IPoint2(50, 95), IPoint2(5, 50)},
        {"far above, a little right", Point3(3e6f, 2e10f, 0.0f), IPoint2(50, 5), IPoint2(95, 95)},
    };
    // A camera 50 above the origin with a 90 degree lens sees 100 units across the ground, as the
    // top view does, so one set of pixels serves both.
    for (bool throughCamera : {false, true}) {
        for (const Case& test : cases) {
            SCOPED_TRACE(::testing::Message() << test.what << (throughCamera ? ", camera" : ", top view"));
            Interface scene;
            scene.SetBackGround(0, Point3(0.0f, 0.0f, 0.0f));
            scene.SetAmbient(0, Point3(0.0f, 0.0f, 0.0f));
            // A face from the middle's two near corners to the far one.
            const bool sideways = test.distant.x != 0.0f && test.distant.y == 0.0f;
            std::vector<Point3> corners = {sideways ? Point3(0.0f, -20.0f, 0.0f) : Point3(-20.0f, 0.0f, 0.0f),
                                           sideways ? Point3(0.0f, 20.0f, 0.0f) : Point3(20.0f, 0.0f, 0.0f),
                                           test.distant};
            INode* face = AddNode("Face", NewMeshObject(corners, {{0, 1, 2}}));
            face->SetMtl(Material(Color(1.0f, 0.0f, 0.0f)));
            AddNode("Sun", NewDefaultLight(DIR_LIGHT));
            ViewExp& view = scene.ActiveViewportSetup();
            if (throughCamera) {
                GenCamera* lens = NewDefaultCamera(FALSE);
                lens->fov = pi / 2;
                INode* camera = AddNode("Camera", lens);
                camera->SetNodeTM(0, Placed(Matrix3(), Point3(0.0f, 0.0f, 50.0f)));
                view.viewType = VIEW_CAMERA;
                view.camera = camera;
            } else {
                view.viewType = VIEW_TOP;
                view.orthoScale = 100.0f;
            }
            RenderFrame picture;
            RenderActiveView(&scene, 100, 100, picture);
            // For the far right case, (90, 50) is world (40.5, -0.5), inside the narrowing face,
            // and (50, 5) is world (0.5, 44.5), past the near edge's end at y = 20.
            EXPECT_EQ(picture.Pixel(test.inside.x, test.inside.y), Rgb(255, 0, 0));
            EXPECT_EQ(picture.Pixel(test.outside.x, test.outside.y), 0u);
        }
    }
}

// Texture coordinates that stay the same along one direction of a face: each pixel shows the texel
// at its place on that line of the texture, also along the texture's top and bottom edges (no mix
// with the opposite edge), and up to the left and right edges.
TEST_F(Renderer, AFaceWhoseCoordinatesDoNotVaryInOneDirectionShowsTheTexelsItCovers) {
    TopView();
    AddLight(DIR_LIGHT, Matrix3());
    const DWORD red = Rgb(255, 0, 0), green = Rgb(0, 255, 0), blue = Rgb(0, 0, 255),
                white = Rgb(255, 255, 255), cyan = Rgb(0, 255, 255), magenta = Rgb(255, 0, 255),
                yellow = Rgb(255, 255, 0), grey = Rgb(128, 128, 128), black = 0;
    // Rows are listed top first. The black row sits between the top row and row 2, so a sample
    // that mixed in a neighbouring row would not match exactly.
    const std::vector<DWORD> rows[4] = {{cyan, magenta, yellow, grey},
                                        {black, black, black, black},
                                        {red, green, blue, white},
                                        {white, blue, green, red}};
    std::vector<DWORD> texels;
    for (const std::vector<DWORD>& row : rows)
        texels.insert(texels.end(), row.begin(), row.end());
    const std::string texture = WriteTexture("render-rows.png", 4, 4, texels);
    const std::vector<Point3> corners = {Point3(-50.0f, -50.0f, 0.0f), Point3(50.0f, -50.0f, 0.0f),
                                         Point3(50.0f, 50.0f, 0.0f), Point3(-50.0f, 50.0f, 0.0f)};
    // v counts from the texture's bottom: 0.375 is the middle of the second row from the bottom
    // (row 2 from the top), 1 and 0 are the top and bottom edges, and 2 is expected to show the
    // top row, as 1 does.
    struct Case {
        float v;
        int row; // from the top
    } cases[] = {{0.375f, 2}, {1.0f, 0}, {0.0f, 3}, {2.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        Interface scene;
        scene.SetBackGround(0, Point3(0.0f, 0.0f, 0.0f));
        scene.SetAmbient(0, Point3(0.0f, 0.0f, 0.0f));
        ViewExp& view = scene.ActiveViewportSetup();
        view.viewType = VIEW_TOP;
        view.orthoScale = 100.0f;
        AddNode("Sun", NewDefaultLight(DIR_LIGHT));
        StdMat2* material = Material(Color(0.2f, 0.2f, 0.2f));
        SetBitmap(material, texture);
        // u runs from 0 to 1 across x and v is the same at every corner, so each pixel's texel
        // depends only on its column.
        const std::vector<Point3> uvs = {Point3(0.0f, c.v, 0.0f), Point3(1.0f, c.v, 0.0f),
                                         Point3(1.0f, c.v, 0.0f), Point3(0.0f, c.v, 0.0f)};
        AddNode("Strip", NewMeshObject(corners, {{0, 1, 2}, {0, 2, 3}}, &uvs))->SetMtl(material);
        RenderFrame picture;
        RenderActiveView(&scene, 100, 100, picture);
        const std::vector<DWORD>& row = rows[c.row];
        // Pixels 12, 37, 62 and 87 are the centres of the four texel columns (u = 0.125, 0.375,
        // 0.625, 0.875); 1 and 98 are one pixel inside the face's edges.
        for (int y : {10, 50, 90}) {
            SCOPED_TRACE(y);
            EXPECT_EQ(picture.Pixel(1, y), row[0]) << "at the left edge";
            EXPECT_EQ(picture.Pixel(12, y), row[0]);
            EXPECT_EQ(picture.Pixel(37, y), row[1]);
            EXPECT_EQ(picture.Pixel(62, y), row[2]);
            EXPECT_EQ(picture.Pixel(87, y), row[3]);
            EXPECT_EQ(picture.Pixel(98, y), row[3]) << "at the right edge";
        }
    }
}

// One camera placement and field of view, once as a camera node and once as affineTM plus fov,
// must give byte-identical frames.
TEST_F(Renderer, ACameraViewAndAPerspectiveViewFromTheSamePlaceAgree) {
    AddNode("Box", NewBoxObject(30.0f, 20.0f, 10.0f))->SetMtl(Material(Color(0.3f, 0.6f, 0.9f)));
    AddNode("Ball", NewSphereObject(8.0f, 16))->SetNodeTM(0, Placed(Matrix3(), Point3(20.0f, 10.0f, 5.0f)));
    AddLight(OMNI_LIGHT, Placed(Matrix3(), Point3(-30.0f, -40.0f, 60.0f)));
    Matrix3 placement = RotationX(60.0f);
    placement.SetTrans(Point3(0.0f, -80.0f, 50.0f));
    GenCamera* lens = NewDefaultCamera(FALSE);
    lens->fov = 0.9f;
    INode* camera = AddNode("Camera", lens);
    camera->SetNodeTM(0, placement);

    ViewExp& view = ip.ActiveViewportSetup();
    view.viewType = VIEW_CAMERA;
    view.camera = camera;
    Render(160, 120);
    // Copies the 160 * 120 RGB bytes before the next Render overwrites frame.
    std::vector<BYTE> throughCamera(frame.Pixels(), frame.Pixels() + 160 * 120 * 3);
    view.viewType = VIEW_PERSP_USER;
    view.affineTM = Inverse(placement);
    view.fov = 0.9f;
    Render(160, 120);
    std::vector<BYTE> perspective(frame.Pixels(), frame.Pixels() + 160 * 120 * 3);
    EXPECT_TRUE(throughCamera == perspective);
    // Keeps the views from agreeing only because nothing was drawn: not every byte may be zero.
    EXPECT_NE(std::count(perspective.begin(), perspective.end(), 0), long(perspective.size())) << "not empty";
}

TEST_F(Renderer, HiddenAndNonRenderableNodesAreNotDrawnAndHideNothing) {
    TopView();
    AddLight(DIR_LIGHT, Matrix3());
    INode* floor = AddNode("Floor", NewPlaneObject(100.0f, 100.0f, 1, 1));
    INode* hidden = AddNode("Hidden", NewBoxObject(20.0f, 20.0f, 20.0f));
    hidden->Hide(TRUE);
    GeomObject* unrendered = NewBoxObject(20.0f, 20.0f, 20.0f);
    unrendered->SetRenderable(FALSE);
    AddNode("NotRenderable", unrendered);
    AddNode("Helper", NewDummyObject());
    Render();
    // The hidden box and the non-renderable box both stand at the middle; neither may cover the
    // floor there.
    EXPECT_EQ(frame.NodeAt(50, 50), floor);
    // The corner pixel, far from both boxes, gives the floor's plain colour, so a match shows they
    // leave no mark on it.
    EXPECT_EQ(frame.Pixel(50, 50), frame.Pixel(5, 5)) << "the floor's colour, as at its edge";

    hidden->Hide(FALSE);
    Render();
    EXPECT_EQ(frame.NodeAt(50, 50), hidden) << "shown again, it is drawn over the floor";
}

TEST_F(Renderer, ABitmapThatCannotBeReadDrawsMagentaAndTheRestOfTheSceneStillRenders) {
    std::string garbage = TempFilePath("render-not-an-image.png");
    std::FILE* out = std::fopen(garbage.c_str(), "wb");
    std::fputs("not an image", out);
    std::fclose(out);
    // A missing file and a file holding text instead of an image must both fall back to magenta.
    for (std::string file : {TempFilePath("render-missing.png"), garbage}) {
        SCOPED_TRACE(file);
        Interface scene;
        scene.ActiveViewportSetup().viewType = VIEW_TOP;
        scene.ActiveViewportSetup().orthoScale = 100.0f;
        AddLight(DIR_LIGHT, Matrix3());
        StdMat2* material = Material(Color(0.1f, 0.2f, 0.3f));
        SetBitmap(material, file);
        AddNode("Textured", NewBoxObject(20.0f, 20.0f, 20.0f))->SetMtl(material);
        INode* plain = AddNode("Plain", NewBoxObject(20.0f, 20.0f, 20.0f));
        plain->SetNodeTM(0, Placed(Matrix3(), Point3(30.0f, 0.0f, 0.0f)));
        plain->SetMtl(Material(Color(1.0f, 1.0f, 1.0f)));
        RenderFrame picture;
        RenderActiveView(&scene, 100, 100, picture);
        // The textured box is at the origin, under pixel 50; the plain one at x = 30 lies under
        // pixel 80 (world 30.5) and keeps its own white.
        EXPECT_EQ(picture.Pixel(50, 50), Rgb(255, 0, 255));
        EXPECT_EQ(picture.Pixel(80, 50), Rgb(255, 255, 255));
    }
}

TEST_F(Renderer, EachFaceOfAMultiSubObjectMaterialTakesTheSubMaterialOfItsId) {
    TopView();
    AddLight(DIR_LIGHT, Matrix3());
    // Three strips across the frame with material IDs 0, 1 and 6.
    std::vector<Point3> verts;
    std::vector<std::array<DWORD, 3>> faces;
    for (int strip = 0; strip < 3; ++strip) {
        // The strip edges are at -50, -16.7, 16.7 and 50; pixels 16, 50 and 83 (world -33.5, 0.5
        // and 33.5) fall inside each strip in turn.
        float x0 = -50.0f + strip * 100.0f / 3, x1 = x0 + 100.0f / 3;
        DWORD base = DWORD(verts.size());
        verts.insert(verts.end(), {Point3(x0, -50.0f, 0.0f), Point3(x1, -50.0f, 0.0f),
                                   Point3(x1, 50.0f, 0.0f), Point3(x0, 50.0f, 0.0f)});
        faces.push_back({base, base + 1, base + 2});
        faces.push_back({base, base + 2, base + 3});
    }
    TriObject* strips = NewMeshObject(verts, faces);
    const USHORT ids[] = {0, 0, 1, 1, 6, 6};
    // Faces were pushed two per strip, so faces 2s and 2s + 1 both belong to strip s.
    for (int f = 0; f < 6; ++f)
        strips->mesh.faces[f].setMatID(ids[f]);
    // Four slots; face ID 6 wraps to 6 % 4 = 2.
    Mtl* multi = NewMultiMtl(4);
    multi->SetSubMtl(0, Material(Color(1.0f, 0.0f, 0.0f)));
    multi->SetSubMtl(1, Material(Color(0.0f, 1.0f, 0.0f)));
    multi->SetSubMtl(2, Material(Color(0.0f, 0.0f, 1.0f)));
    AddNode("Strips", strips)->SetMtl(multi);
    Render();
    EXPECT_EQ(frame.Pixel(16, 50), Rgb(255, 0, 0));
    EXPECT_EQ(frame.Pixel(50, 50), Rgb(0, 255, 0));
    EXPECT_EQ(frame.Pixel(83, 50), Rgb(0, 0, 255)) << "ID 6 of four slots is slot 2";

    multi->SetSubMtl(2, nullptr);
    Render();
    // 153 is 0.6 * 255.
    EXPECT_TRUE(Near(frame.Pixel(83, 50), Rgb(153, 153, 153))) << "an empty slot draws grey";
}

TEST_F(Renderer, TheHitTestNamesTheNodeInFrontAndFindsAPointOfEachNodeThatShows) {
    TopView();
    AddLight(DIR_LIGHT, Matrix3());
    INode* floor = AddNode("Floor", NewPlaneObject(100.0f, 100.0f, 1, 1));
    INode* box = AddNode("Box", NewBoxObject(20.0f, 20.0f, 20.0f));
    // A 10 unit box inside the 20 unit one, both at the origin, so no pixel of it shows from
    // above.
    INode* covered = AddNode("Covered", NewBoxObject(10.0f, 10.0f, 10.0f));
    Render();
    EXPECT_EQ(frame.NodeAt(50, 50), box);
    EXPECT_EQ(frame.NodeAt(10, 10), floor);
    // Column -1 lies outside the frame, and the hit test answers nullptr.
    EXPECT_EQ(frame.NodeAt(-1, 10), nullptr);
    IPoint2 point;
    // ASSERT because point is read next; the pixel NodePoint finds must itself hit the box and lie
    // within one pixel of its middle.
    ASSERT_TRUE(frame.NodePoint(box, point));
    EXPECT_EQ(frame.NodeAt(point.x, point.y), box);
    EXPECT_NEAR(point.x, 50, 1);
    EXPECT_NEAR(point.y, 50, 1);
    EXPECT_FALSE(frame.NodePoint(covered, point)) << "inside the box: nowhere in front";
}

TEST(FrameSize, IsReadAsWidthByHeight) {
    int width = 0, height = 0;
    EXPECT_EQ(ParseFrameSize("640x480", width, height), 1);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    // Rejected in turn: one number, an empty side, a third part, a zero and a negative size, a
    // width of 20000, non-digits and the empty string; each must return 0.
    for (const char* bad : {"640", "640x", "x480", "640x480x2", "0x10", "10x-1", "20000x10", "a x b", ""}) {
        EXPECT_EQ(ParseFrameSize(bad, width, height), 0) << bad;
    }
}

} // namespace
