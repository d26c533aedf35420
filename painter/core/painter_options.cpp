#include "painter/core/painter_options.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace {

const int longestDelayMs = 3600000;

const struct {
    const char* name;
    PainterMode mode;
} modes[] = {
    {"paint", PainterMode::Paint},   {"never", PainterMode::Never}, {"untouched", PainterMode::Untouched},
    {"chunks", PainterMode::Chunks}, {"fail", PainterMode::Fail},
};

int IsSet(const char* value) {
    return value && *value;
}

} // namespace

const char* PainterModeName(PainterMode mode) {
    for (const auto& entry : modes)
        if (entry.mode == mode)
            return entry.name;
    return "";
}

int ReadPainterOptions(const char* mode, const char* delayMs, const char* chunksPath, const char* logPath,
                       PainterOptions& options, std::string& error) {
    options = PainterOptions();
    if (IsSet(mode)) {
        const auto* found = std::find_if(std::begin(modes), std::end(modes), [&](const auto& entry) {
            return std::string_view(entry.name) == mode;
        });
        if (found == std::end(modes)) {
            error =
                std::string("QMPAINT_MODE \"") + mode + "\" is none of paint, never, untouched, chunks, fail";
            return 0;
        }
        options.mode = found->mode;
    }
    if (IsSet(delayMs)) {
        long long delay = 0;
        for (const char* p = delayMs; *p && delay <= longestDelayMs; ++p)
            delay = *p >= '0' && *p <= '9' ? delay * 10 + (*p - '0') : longestDelayMs + 1;
        if (delay > longestDelayMs) {
            error = std::string("QMPAINT_DELAY_MS \"") + delayMs +
                    "\" is not a number of milliseconds from 0 to " + std::to_string(longestDelayMs);
            return 0;
        }
        options.delayMs = static_cast<int>(delay);
    }
    if (IsSet(chunksPath))
        options.chunksPath = chunksPath;
    if (options.mode == PainterMode::Chunks && options.chunksPath.empty()) {
        error = "QMPAINT_MODE chunks needs the file to copy in QMPAINT_CHUNKS";
        return 0;
    }
    if (IsSet(logPath))
        options.logPath = logPath;
    return 1;
}
