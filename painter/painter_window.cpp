/*
 * Shows a progress window for work that runs on a second thread, and serves that window's messages
 * on the thread that calls RunWork. ShowProgress and ShowError, called from the work thread, write
 * the step, fraction, error text and a scaled preview under the mutex, then post one refresh
 * message. Handle copies that state into the controls on the window thread. When the work returns,
 * a finished message makes Finish close the window at once, after a timer, or not until the user
 * closes it. WM_DESTROY then ends RunWork's loop. Open must succeed before RunWork, since the
 * posted messages go to its window.
 */
#include "painter/painter_window.h"

#include <commctrl.h>

#include <algorithm>
#include <thread>

namespace {

const char windowClass[] = "QmpaintWindow";
const UINT refreshMessage = WM_APP + 1;
const UINT finishedMessage = WM_APP + 2;
const UINT_PTR closeTimer = 1;

const int margin = 12;
const int previewSide = 384;
const int lineHeight = 20;
const int clientWidth = previewSide + 2 * margin;
// With margin 12 and lineHeight 20 the preview starts at 108, the client area is 408 wide and 504
// high.
const int previewTop = margin + 4 * lineHeight + 16;
const int clientHeight = previewTop + previewSide + margin;
// The bar counts in thousandths: Refresh maps done in [0,1] onto 0..1000.
const int progressRange = 1000;

// The top left corner for a window of this size: right of keepClear, else below it, else left of it,
// else at the screen's lower right corner; near the screen's top left corner without keepClear.
POINT PlaceBeside(HWND keepClear, int width, int height) {
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    RECT avoid;
    // Without a window to avoid, or when its rectangle cannot be read, the window goes near the
    // screen's top left corner.
    if (!keepClear || !GetWindowRect(keepClear, &avoid))
        return {8, 8};
    const int gap = 8;
    const POINT candidates[] = {{avoid.right + gap, avoid.top},
                                {avoid.left, avoid.bottom + gap},
                                {avoid.left - gap - width, avoid.top},
                                {screenWidth - width, screenHeight - height}};
    // The first candidate that lies wholly on the screen wins; a dialog touching the right edge,
    // for instance, puts the window below it.
    for (const POINT& p : candidates)
        if (p.x >= 0 && p.y >= 0 && p.x + width <= screenWidth && p.y + height <= screenHeight)
            return p;
    // Even when it overlaps keepClear or the screen is too small.
    return candidates[3];
}

HFONT Font() {
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

HWND AddControl(HWND parent, const char* kind, DWORD style, int top, int height, const char* text = "") {
    HWND control =
        CreateWindowExA(0, kind, text, WS_CHILD | WS_VISIBLE | style, margin, top, clientWidth - 2 * margin,
                        height, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
    // Controls made by CreateWindowExA draw with the system font unless given this one.
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), TRUE);
    return control;
}

} // namespace

PainterWindow::PainterWindow(const std::string& exchangePath, bool keepOpen, int errorShownMs)
    : exchangePath(exchangePath), keepOpen(keepOpen), errorShownMs(errorShownMs),
      preview(static_cast<size_t>(previewSide) * previewSide * 3, 40) {}

PainterWindow::~PainterWindow() {
    // RunWork clears window once the window is destroyed, so this only acts when RunWork never
    // ran.
    if (window)
        DestroyWindow(window);
    if (errorBrush)
        DeleteObject(errorBrush);
}

int PainterWindow::Open(HWND keepClear) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    WNDCLASSA windowClassInfo{};
    windowClassInfo.lpfnWndProc = Procedure;
    windowClassInfo.hInstance = GetModuleHandleA(nullptr);
    windowClassInfo.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClassInfo.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClassInfo.lpszClassName = windowClass;
    RegisterClassA(&windowClassInfo);
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT frame{0, 0, clientWidth, clientHeight};
    // Grows the frame so that the client area, not the outer window, is clientWidth by
    // clientHeight.
    AdjustWindowRect(&frame, style, FALSE);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    const POINT place = PlaceBeside(keepClear, width, height);
    // this travels as the create parameter, which Procedure stores at WM_NCCREATE.
    window = CreateWindowExA(0, windowClass, "Quillmere 3D reference painter", style, place.x, place.y, width,
                             height, nullptr, nullptr, GetModuleHandleA(nullptr), this);
    if (!window)
        return 0;
    AddControl(window, "STATIC", SS_PATHELLIPSIS, margin, lineHeight,
               exchangePath.empty() ? "No exchange file" : ("Exchange file: " + exchangePath).c_str());
    stepText = AddControl(window, "STATIC", SS_ENDELLIPSIS, margin + lineHeight, lineHeight, "starting");
    progressBar = AddControl(window, PROGRESS_CLASSA, 0, margin + 2 * lineHeight + 2, lineHeight - 4);
    SendMessageA(progressBar, PBM_SETRANGE32, 0, progressRange);
    errorText = AddControl(window, "STATIC", 0, margin + 3 * lineHeight + 4, 2 * lineHeight);
    errorBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    // Without activation the focus stays in the host's waiting dialog.
    ShowWindow(window, SW_SHOWNOACTIVATE);
    UpdateWindow(window);
    return 1;
}

int PainterWindow::RunWork(const std::function<int()>& work) {
    working = true;
    // The worker holds work and this by reference; the join below keeps both alive until it ends.
    std::thread worker([&] {
        result = work();
        PostMessageA(window, finishedMessage, 0, 0);
    });
    MSG message;
    // Ends when WM_DESTROY posts the quit message, which happens through Finish, the close timer
    // or WM_CLOSE.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    worker.join();
    window = nullptr; // destroyed by now
    return result;
}

void PainterWindow::ShowProgress(const std::string& newStep, double newDone, const TextureImage* image) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        step = newStep;
        done = newDone;
        // Nearest-texel sampling: with a 1024 texel image, preview row 100 reads image row 100 *
        // 1024 / 384 = 266.
        if (image && image->size > 0)
            for (int y = 0; y < previewSide; ++y)
                for (int x = 0; x < previewSide; ++x) {
                    const size_t from =
                        3 * (static_cast<size_t>(y * image->size / previewSide) * image->size +
                             x * image->size / previewSide);
                    unsigned char* to = &preview[3 * (static_cast<size_t>(y) * previewSide + x)];
                    // The image is red, green, blue; the 24-bit DIB wants blue, green, red.
                    to[0] = image->pixels[from + 2], to[1] = image->pixels[from + 1],
                    to[2] = image->pixels[from];
                }
    }
    // Posted after the lock is released, so the window thread can take it at once.
    Notify();
}

void PainterWindow::ShowError(const std::string& message) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Errors accumulate, one per line, so an earlier one is not lost.
        error = error.empty() ? message : error + "\n" + message;
    }
    Notify();
}

// One refresh message at a time, however often the work reports.
void PainterWindow::Notify() {
    // Only the report that finds the flag clear posts; Handle clears it before reading, so a
    // report arriving during Refresh posts again.
    if (!refreshPosted.exchange(true))
        PostMessageA(window, refreshMessage, 0, 0);
}

LRESULT CALLBACK PainterWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Until WM_NCCREATE stores the object, the user data is zero and messages go to
    // DefWindowProcA.
    if (message == WM_NCCREATE)
        SetWindowLongPtrA(
            window, GWLP_USERDATA,
            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
    auto* self = reinterpret_cast<PainterWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // Open assigns window only after CreateWindowExA returns, so messages during creation, and any
    // after RunWork cleared it, take the default path.
    if (self && self->window == window)
        return self->Handle(message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT PainterWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case refreshMessage:
        // Cleared before reading so that no report made after this point is missed.
        refreshPosted = false;
        Refresh();
        return 0;
    case finishedMessage:
        Finish();
        return 0;
    case WM_TIMER:
        // Set by Finish when an error must stay visible for errorShownMs.
        if (wParam == closeTimer)
            DestroyWindow(window);
        return 0;
    case WM_CTLCOLORSTATIC:
        // Only the error control gets red text on the button face colour; other statics keep the
        // default.
        if (reinterpret_cast<HWND>(lParam) == errorText) {
            SetTextColor(reinterpret_cast<HDC>(wParam), RGB(190, 0, 0));
            SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(errorBrush);
        }
        break;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        PaintPreview(dc);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_CLOSE:
        // The host still needs its answer: the work goes on out of sight.
        if (working) {
            closeWhenDone = true;
            ShowWindow(window, SW_HIDE);
        } else {
            // The work has finished, so closing ends the message loop.
            DestroyWindow(window);
        }
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void PainterWindow::Refresh() {
    std::lock_guard<std::mutex> lock(mutex);
    SetWindowTextA(stepText, step.c_str());
    // For example done 0.37 sets position 370; values outside [0,1] are clamped first.
    SendMessageA(progressBar, PBM_SETPOS, static_cast<WPARAM>(std::clamp(done, 0.0, 1.0) * progressRange), 0);
    SetWindowTextA(errorText, error.c_str());
    RECT area{margin, previewTop, margin + previewSide, previewTop + previewSide};
    // No erase: PaintPreview covers the whole area, which avoids flicker.
    InvalidateRect(window, &area, FALSE);
}

void PainterWindow::Finish() {
    // From here on WM_CLOSE destroys the window instead of hiding it.
    working = false;
    Refresh();
    bool failed;
    {
        std::lock_guard<std::mutex> lock(mutex);
        failed = !error.empty();
    }
    // A window the user closed during the work goes at once, ahead of keepOpen and the error
    // timer.
    if (closeWhenDone)
        DestroyWindow(window);
    else if (keepOpen)
        SetWindowTextA(stepText, "done: close the window to end");
    else if (failed && errorShownMs > 0)
        SetTimer(window, closeTimer, static_cast<UINT>(errorShownMs), nullptr);
    else
        DestroyWindow(window);
}

void PainterWindow::PaintPreview(HDC dc) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = previewSide;
    // A negative height makes the DIB top-down, matching preview's row order.
    info.bmiHeader.biHeight = -previewSide; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    // Taken only around the read of preview, which the work thread may be rewriting.
    std::lock_guard<std::mutex> lock(mutex);
    SetDIBitsToDevice(dc, margin, previewTop, previewSide, previewSide, 0, 0, 0, previewSide, preview.data(),
                      &info, DIB_RGB_COLORS);
}
