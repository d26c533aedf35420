// The host's renderer: the evaluated scene as the active viewport sees it, drawn in software with a
// depth buffer, Lambert shading from the scene's lights and the materials' diffuse colours and
// bitmaps. The viewport window shows it and hit-tests on it; qhost.exe --render and qxrender write it.
#pragma once

#include "max.h"

// One rendered picture: RGB pixels, and for each pixel the node drawn in front there.
class HOSTCORE_API RenderFrame {
  public:
    RenderFrame();
    ~RenderFrame();
    RenderFrame(const RenderFrame&) = delete;
    RenderFrame& operator=(const RenderFrame&) = delete;

    int Width() const;
    int Height() const;
    // Rows from the top, three bytes (red, green, blue) a pixel, no padding.
    const BYTE* Pixels() const;
    // The pixel at (x, y) as 0xRRGGBB.
    DWORD Pixel(int x, int y) const;
    // The node drawn in front at (x, y), or null (background, or outside the frame).
    INode* NodeAt(int x, int y) const;
    // A pixel where node is drawn in front, near the middle of what shows of it; FALSE when none.
    BOOL NodePoint(INode* node, IPoint2& point) const;

    struct Data;
    Data* d;
};

// Renders the scene of ip at its current time through the active viewport, width x height pixels.
HOSTCORE_API void RenderActiveView(Interface* ip, int width, int height, RenderFrame& frame);
// The bytes of decoded texels that the renderer keeps between renders: each bitmap file that the last
// render used, once, at no more texels than that render's frame needed.
HOSTCORE_API size_t RenderTextureBytes();

// Writes the frame as a PNG file; 1 on success, 0 when the file cannot be written.
HOSTCORE_API int WriteRenderPng(const RenderFrame& frame, const char* path);
// Reads a frame size "WxH" (each 1 to 16384); 1 on success, 0 otherwise.
HOSTCORE_API int ParseFrameSize(const char* text, int& width, int& height);
