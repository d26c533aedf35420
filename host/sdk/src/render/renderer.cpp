// The renderer's driver: gathers the drawable nodes with their evaluated render meshes, sets up the
// view and the lights, shades each face's corners, clips at the near plane and around the frame's
// sides, projects and draws.
#include "lighting.h"
#include "rasterizer.h"
#include "render_view.h"
#include "surfaces.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <mutex>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace {

constexpr float nearDistance = 0.1f;
// Faces are cut this many half-frames out from the frame's middle: far enough that no cut edge shows,
// near enough that projected corners stay in the range the rasterizer's float arithmetic and pixel
// bounds hold exactly (a corner far outside would overflow its conversion to a pixel).
constexpr float guardBand = 2.0f;
// Clipping a triangle at the near plane and four sides adds at most one corner per plane.
constexpr int maxClippedCorners = 3 + 5;

// The View of render-mesh requests: the frame's projection, as far as objects ask.
class FrameView : public View {
  public:
    Point2 ViewToScreen(Point3 p) override { return Point2(p.x, p.y); }
};

// A node to draw with its render mesh (owned when needDelete).
struct Drawable {
    INode* node;
    Mesh* mesh;
    BOOL needDelete;
    Matrix3 objectTM;
};

void CollectDrawables(INode* node, TimeValue t, FrameView& view, std::vector<Drawable>& drawables) {
    for (int i = 0; i < node->NumberOfChildren(); ++i) {
        INode* child = node->GetChildNode(i);
        Object* obj = child->EvalWorldState(t).obj;
        if (!child->IsHidden() && obj && obj->SuperClassID() == GEOMOBJECT_CLASS_ID && obj->IsRenderable()) {
            BOOL needDelete = FALSE;
            Mesh* mesh = static_cast<GeomObject*>(obj)->GetRenderMesh(t, child, view, needDelete);
            if (mesh)
                drawables.push_back({child, mesh, needDelete, child->GetObjectTM(t)});
        }
        CollectDrawables(child, t, view, drawables);
    }
}

Box3 BoundsOf(const std::vector<Drawable>& drawables) {
    Box3 box;
    for (const Drawable& drawable : drawables) {
        Box3 local = drawable.mesh->getBoundingBox();
        if (local.IsEmpty())
            continue;
        for (int corner = 0; corner < 8; ++corner) {
            Point3 p((corner & 1) ? local.pmax.x : local.pmin.x, (corner & 2) ? local.pmax.y : local.pmin.y,
                     (corner & 4) ? local.pmax.z : local.pmin.z);
            box += drawable.objectTM.PointTransform(p);
        }
    }
    return box;
}

// A corner in view space with what is interpolated across the face.
struct ClipVertex {
    Point3 view;
    float u = 0.0f, v = 0.0f;
    Color light;
};

ClipVertex Between(const ClipVertex& a, const ClipVertex& b, float s) {
    auto mix = [s](float x, float y) { return x + (y - x) * s; };
    ClipVertex c;
    c.view = a.view + (b.view - a.view) * s;
    c.u = mix(a.u, b.u);
    c.v = mix(a.v, b.v);
    c.light = Color(mix(a.light.r, b.light.r), mix(a.light.g, b.light.g), mix(a.light.b, b.light.b));
    return c;
}

class FaceDrawer {
  public:
    FaceDrawer(RenderFrame::Data& frame, const RenderView& view) : frame(frame), view(view) {
        float halfWidth = frame.width * 0.5f;
        scale = view.perspective ? halfWidth / std::tan(view.fov * 0.5f) : frame.width / view.orthoWidth;
    }

    // Draws a face given by its corners in view space, cut at the near plane for perspective views
    // and at the guard band around the frame's sides.
    void Draw(const ClipVertex (&face)[3], const Surface& surface, bool textured, int nodeIndex) {
        ClipVertex polygon[maxClippedCorners], cut[maxClippedCorners];
        std::copy(face, face + 3, polygon);
        int count = 3;
        if (view.perspective)
            count = Clip(polygon, count, cut, [](const Point3& p) { return -p.z - nearDistance; });
        // A corner's distance inside each side: the band's half-extent at its depth less its offset.
        const float bandX = guardBand * frame.width * 0.5f, bandY = guardBand * frame.height * 0.5f;
        const bool perspective = view.perspective;
        const float k = scale;
        auto depth = [perspective](const Point3& p) { return perspective ? -p.z : 1.0f; };
        count = Clip(polygon, count, cut, [&](const Point3& p) { return bandX * depth(p) - p.x * k; });
        count = Clip(polygon, count, cut, [&](const Point3& p) { return bandX * depth(p) + p.x * k; });
        count = Clip(polygon, count, cut, [&](const Point3& p) { return bandY * depth(p) - p.y * k; });
        count = Clip(polygon, count, cut, [&](const Point3& p) { return bandY * depth(p) + p.y * k; });
        DrawPolygon(polygon, count, surface, textured, nodeIndex);
    }

  private:
    // Keeps the part of the polygon where distance(view position) >= 0, back into polygon; its new
    // corner count. scratch is work space of the same size.
    template <class Distance>
    static int Clip(ClipVertex* polygon, int count, ClipVertex* scratch, Distance distance) {
        int kept = 0;
        for (int i = 0; i < count; ++i) {
            const ClipVertex& a = polygon[i];
            const ClipVertex& b = polygon[(i + 1) % count];
            float da = distance(a.view), db = distance(b.view);
            if (da >= 0.0f)
                scratch[kept++] = a;
            if ((da >= 0.0f) != (db >= 0.0f))
                scratch[kept++] = Between(a, b, da / (da - db));
        }
        std::copy(scratch, scratch + kept, polygon);
        return kept;
    }

    ScreenVertex Project(const ClipVertex& c) const {
        ScreenVertex s;
        float k = scale;
        if (view.perspective) {
            s.q = 1.0f / -c.view.z;
            s.depth = s.q;
            k *= s.q;
        } else {
            s.depth = c.view.z;
        }
        s.x = frame.width * 0.5f + c.view.x * k;
        s.y = frame.height * 0.5f - c.view.y * k;
        s.u = c.u;
        s.v = c.v;
        s.light = c.light;
        return s;
    }

    void DrawPolygon(const ClipVertex* corners, int count, const Surface& surface, bool textured,
                     int nodeIndex) {
        if (count < 3)
            return;
        ScreenVertex first = Project(corners[0]);
        ScreenVertex previous = Project(corners[1]);
        for (int i = 2; i < count; ++i) {
            ScreenVertex next = Project(corners[i]);
            const ScreenVertex triangle[3] = {first, previous, next};
            DrawTriangle(frame, triangle, surface, textured, nodeIndex);
            previous = next;
        }
    }

    RenderFrame::Data& frame;
    const RenderView& view;
    float scale;
};

struct SceneLighting {
    std::vector<RenderLight> lights;
    Color ambient;
    bool perspective;
    Point3 eye;       // perspective: the eye in world space
    Point3 towardEye; // orthographic: the way to the viewer in world space
};

// The face's unit normal turned toward the viewer: both sides of a face are lit.
Point3 FacingNormal(const SceneLighting& lighting, const Point3 (&p)[3]) {
    Point3 n = Normalized(Cross(p[1] - p[0], p[2] - p[0]));
    Point3 toViewer = lighting.perspective ? lighting.eye - p[0] : lighting.towardEye;
    return Dot(n, toViewer) < 0.0f ? n * -1.0f : n;
}

// Per-mesh work arrays, kept from one mesh to the next.
struct MeshBuffers {
    std::vector<Point3> world, inView;
    std::vector<Point3> waysToLights; // lights.size() per vertex
};

void DrawMesh(const Drawable& drawable, int nodeIndex, const SceneLighting& lighting, const RenderView& view,
              const NodeSurfaces& surfaces, FaceDrawer& drawer, MeshBuffers& buffers) {
    const Mesh& mesh = *drawable.mesh;
    const size_t lightCount = lighting.lights.size();
    Matrix3 toView = drawable.objectTM * view.worldToView;
    buffers.world.resize(mesh.numVerts);
    buffers.inView.resize(mesh.numVerts);
    buffers.waysToLights.resize(size_t(mesh.numVerts) * lightCount);
    for (int i = 0; i < mesh.numVerts; ++i) {
        buffers.world[i] = drawable.objectTM.PointTransform(mesh.verts[i]);
        buffers.inView[i] = toView.PointTransform(mesh.verts[i]);
        for (size_t l = 0; l < lightCount; ++l)
            buffers.waysToLights[i * lightCount + l] = WayToLight(lighting.lights[l], buffers.world[i]);
    }
    const bool hasCoordinates = mesh.tVerts && mesh.tvFace && mesh.numTVerts > 0;
    for (int f = 0; f < mesh.numFaces; ++f) {
        const Face& face = mesh.faces[f];
        if (face.v[0] >= DWORD(mesh.numVerts) || face.v[1] >= DWORD(mesh.numVerts) ||
            face.v[2] >= DWORD(mesh.numVerts))
            continue;
        const Point3 p[3] = {buffers.world[face.v[0]], buffers.world[face.v[1]], buffers.world[face.v[2]]};
        Point3 n = FacingNormal(lighting, p);
        const TVFace* tv = hasCoordinates ? &mesh.tvFace[f] : nullptr;
        bool textured = tv && tv->t[0] < DWORD(mesh.numTVerts) && tv->t[1] < DWORD(mesh.numTVerts) &&
                        tv->t[2] < DWORD(mesh.numTVerts);
        ClipVertex corners[3];
        for (int c = 0; c < 3; ++c) {
            corners[c].view = buffers.inView[face.v[c]];
            corners[c].light =
                LightAt(lighting.lights, lighting.ambient, &buffers.waysToLights[face.v[c] * lightCount], n);
            if (textured) {
                corners[c].u = mesh.tVerts[tv->t[c]].x;
                corners[c].v = mesh.tVerts[tv->t[c]].y;
            }
        }
        drawer.Draw(corners, surfaces.ForMaterialId(face.getMatID()), textured, nodeIndex);
    }
}

} // namespace

void RenderFrame::Data::Reset(int w, int h, const Color& background) {
    width = w > 0 ? w : 1;
    height = h > 0 ? h : 1;
    size_t count = size_t(width) * height;
    rgb.resize(count * 3);
    const BYTE r = ColourByte(background.r), g = ColourByte(background.g), b = ColourByte(background.b);
    for (size_t i = 0; i < count; ++i) {
        rgb[i * 3] = r;
        rgb[i * 3 + 1] = g;
        rgb[i * 3 + 2] = b;
    }
    depth.assign(count, -std::numeric_limits<float>::infinity());
    nodeIndex.assign(count, -1);
    nodes.clear();
}

RenderFrame::RenderFrame() : d(new Data) {
    d->Reset(1, 1, Color());
}

RenderFrame::~RenderFrame() {
    delete d;
}

int RenderFrame::Width() const {
    return d->width;
}

int RenderFrame::Height() const {
    return d->height;
}

const BYTE* RenderFrame::Pixels() const {
    return d->rgb.data();
}

DWORD RenderFrame::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= d->width || y >= d->height)
        return 0;
    const BYTE* p = &d->rgb[(size_t(y) * d->width + x) * 3];
    return (DWORD(p[0]) << 16) | (DWORD(p[1]) << 8) | p[2];
}

INode* RenderFrame::NodeAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= d->width || y >= d->height)
        return nullptr;
    int index = d->nodeIndex[size_t(y) * d->width + x];
    return index < 0 ? nullptr : d->nodes[index];
}

BOOL RenderFrame::NodePoint(INode* node, IPoint2& point) const {
    // The node's pixel nearest to the middle of all its pixels.
    double sumX = 0.0, sumY = 0.0;
    long long count = 0;
    for (int y = 0; y < d->height; ++y)
        for (int x = 0; x < d->width; ++x)
            if (NodeAt(x, y) == node)
                sumX += x, sumY += y, ++count;
    if (count == 0)
        return FALSE;
    double midX = sumX / count, midY = sumY / count, best = -1.0;
    for (int y = 0; y < d->height; ++y)
        for (int x = 0; x < d->width; ++x) {
            double distance = (x - midX) * (x - midX) + (y - midY) * (y - midY);
            if (NodeAt(x, y) == node && (best < 0.0 || distance < best)) {
                best = distance;
                point = IPoint2(x, y);
            }
        }
    return TRUE;
}

void RenderActiveView(Interface* ip, int width, int height, RenderFrame& frame) {
    TimeValue t = ip->GetTime();
    Interval valid;
    frame.d->Reset(width, height, Color(ip->GetBackGround(t, valid)));

    FrameView meshView;
    std::vector<Drawable> drawables;
    CollectDrawables(ip->GetRootNode(), t, meshView, drawables);
    RenderView view = ActiveRenderView(ip, BoundsOf(drawables));

    SceneLighting lighting;
    lighting.lights = SceneLights(ip, view);
    lighting.ambient = Color(ip->GetAmbient(t, valid));
    lighting.perspective = view.perspective;
    Matrix3 viewToWorld = Inverse(view.worldToView);
    lighting.eye = viewToWorld.GetTrans();
    lighting.towardEye = viewToWorld.GetRow(2);

    // The viewport and a scripted render may draw at once; they share the textures one at a time.
    static std::mutex sharing;
    std::lock_guard<std::mutex> hold(sharing);
    TextureCache& textures = SharedTextures();
    textures.BeginRender(std::max(width, height));
    FaceDrawer drawer(*frame.d, view);
    MeshBuffers buffers;
    for (const Drawable& drawable : drawables) {
        NodeSurfaces surfaces(drawable.node->GetMtl(), t, textures);
        frame.d->nodes.push_back(drawable.node);
        DrawMesh(drawable, int(frame.d->nodes.size()) - 1, lighting, view, surfaces, drawer, buffers);
        if (drawable.needDelete)
            delete drawable.mesh;
    }
    textures.EndRender();
}

size_t RenderTextureBytes() {
    return SharedTextures().Bytes();
}

int WriteRenderPng(const RenderFrame& frame, const char* path) {
    return stbi_write_png(path, frame.Width(), frame.Height(), 3, frame.Pixels(), frame.Width() * 3) ? 1 : 0;
}

int ParseFrameSize(const char* text, int& width, int& height) {
    int w = 0, h = 0, used = 0;
    if (!text || std::sscanf(text, "%dx%d%n", &w, &h, &used) != 2 || text[used] != '\0')
        return 0;
    if (w < 1 || h < 1 || w > 16384 || h > 16384)
        return 0;
    width = w;
    height = h;
    return 1;
}
