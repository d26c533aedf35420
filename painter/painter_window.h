#pragma once

#include "painter/core/atlas_texture.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// The painter's window: the exchange file, the step the work is at, a progress bar and the texture
// being painted, and an error when one happens. The work runs on a thread of its own; its reports
// reach the window through posted messages.
class PainterWindow {
  public:
    // exchangePath: shown at the top (empty for none). keepOpen: the window stays after the work until
    // the user closes it. errorShownMs: how long the window stays after an error.
    PainterWindow(const std::string& exchangePath, bool keepOpen, int errorShownMs);
    ~PainterWindow();
    PainterWindow(const PainterWindow&) = delete;
    PainterWindow& operator=(const PainterWindow&) = delete;

    // Creates and shows the window without taking the focus, beside the window keepClear (the host's
    // dialog that waits for the answer, which must stay visible); 0 when there is no display.
    int Open(HWND keepClear);

    // Runs work on a thread while this thread serves the window, and returns work's result. The window
    // closes when the work is done; after an error it stays errorShownMs so that the error can be
    // read, and with keepOpen until the user closes it.
    int RunWork(const std::function<int()>& work);

    // From any thread.
    void ShowProgress(const std::string& step, double done, const TextureImage* image);
    void ShowError(const std::string& message);

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Refresh();
    void Finish();
    void PaintPreview(HDC dc);
    void Notify();

    const std::string exchangePath;
    const bool keepOpen;
    const int errorShownMs;
    HWND window = nullptr;
    HWND stepText = nullptr, progressBar = nullptr, errorText = nullptr;
    HBRUSH errorBrush = nullptr;
    bool working = false, closeWhenDone = false;
    int result = 0;

    // What the work reported, for the window's thread.
    std::mutex mutex;
    std::string step, error;
    double done = 0;
    std::vector<unsigned char> preview; // previewSide x previewSide texels, blue green red, top row first
    std::atomic<bool> refreshPosted{false};
};
