#pragma once

#include <string>

// What a test asks of the painter. The plug-in starts it with nothing but the launch parameter, so the
// options come from environment variables that it inherits from the host process:
//   QMPAINT_MODE      paint (also when unset or empty): the default work, then answer
//                     never: do nothing, never answer
//                     untouched: leave the exchange file as it is and answer
//                     chunks: replace the exchange file with a copy of the file QMPAINT_CHUNKS, answer
//                     fail: exit with a failure at once, without answering
//   QMPAINT_DELAY_MS  milliseconds to wait before the work (0 to 3600000)
//   QMPAINT_CHUNKS    the file that mode chunks copies
//   QMPAINT_LOG       a file to which the painter appends what it received and what it did

enum class PainterMode { Paint, Never, Untouched, Chunks, Fail };

struct PainterOptions {
    PainterMode mode = PainterMode::Paint;
    int delayMs = 0;
    std::string chunksPath;
    std::string logPath;
};

// Each argument is the variable's value, or null when it is not set. Returns 1 on success; 0 with
// error naming the variable for an unknown mode, a delay that is not a number of milliseconds in range,
// or mode chunks without QMPAINT_CHUNKS.
int ReadPainterOptions(const char* mode, const char* delayMs, const char* chunksPath, const char* logPath,
                       PainterOptions& options, std::string& error);

const char* PainterModeName(PainterMode mode);
