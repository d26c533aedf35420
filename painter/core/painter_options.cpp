/*
 * Reads the painter's options from environment variables through a VariableReader, checking each
 * value against the ranges and name tables defined here. ReadPainterOptions resets the options to
 * their defaults and reads the variables one by one. It stops at the first bad value with an error
 * naming the variable, and leaves the options partly filled. Unset or empty variables keep their
 * defaults. The help text repeats these ranges and names, so it must change along with the tables
 * and constants.
 */
#include "painter/core/painter_options.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace {

const int longestDelayMs = 3600000;
const int longestErrorShownMs = 60000;
// WholeNumber knows only an upper bound, so the lower bound of 16 is checked separately by the
// caller.
const int smallestTextureOption = 16, largestTextureOption = 8192;
const int largestBudgetMiB = 65536;

template <class T> struct NamedValue {
    const char* name;
    T value;
};
const NamedValue<UnwrapChoice> unwrapChoices[] = {{"unusable", UnwrapChoice::UnusableLayouts},
                                                  {"all", UnwrapChoice::AllMeshes}};
const NamedValue<PaintedMark> marks[] = {
    {"stroke", PaintedMark::Stroke}, {"checker", PaintedMark::Checker}, {"none", PaintedMark::None}};

// This table also serves PainterModeName, so a PainterMode needs an entry here to have a name.
const struct {
    const char* name;
    PainterMode mode;
} modes[] = {
    {"paint", PainterMode::Paint},   {"never", PainterMode::Never}, {"untouched", PainterMode::Untouched},
    {"chunks", PainterMode::Chunks}, {"fail", PainterMode::Fail},
};

struct NamedBit {
    const char* name;
    unsigned bit;
};
const NamedBit mapNames[] = {{"specular", paintSpecular},
                             {"bump", paintBump},
                             {"opacity", paintOpacity},
                             {"selfillum", paintSelfIllumination}};
const NamedBit valueNames[] = {{"colours", returnColours},
                               {"shininess", returnShininess},
                               {"shading", returnShading},
                               {"selfillum", returnSelfIllumination}};

// An empty value counts as unset, so an empty variable keeps its default.
bool IsSet(const char* value) {
    return value && *value;
}

// A whole number from 0 to most, or -1.
long long WholeNumber(const char* text, long long most) {
    // Any non-digit, including a sign or a blank, jumps past most and ends the loop: "4096" with
    // most 8192 gives 4096, and "12a" or "9000" gives -1. Since value is at most most before each
    // step, value * 10 + 9 stays far within long long for these bounds.
    long long value = 0;
    for (const char* p = text; *p && value <= most; ++p)
        value = *p >= '0' && *p <= '9' ? value * 10 + (*p - '0') : most + 1;
    return value > most ? -1 : value;
}

// The variable's whole number of milliseconds from 0 to most into value, when it is set; 0 with error
// naming it for anything else.
int ReadMilliseconds(const VariableReader& variable, const char* name, long long most, int& value,
                     std::string& error) {
    // An unset variable leaves value at its default and succeeds.
    const char* text = variable(name);
    if (!IsSet(text))
        return 1;
    const long long number = WholeNumber(text, most);
    if (number < 0) {
        error = std::string(name) + " \"" + text + "\" is not a number of milliseconds from 0 to " +
                std::to_string(most);
        return 0;
    }
    value = static_cast<int>(number);
    return 1;
}

// A comma-separated list of names; each name sets its bit.
template <size_t N>
int ReadNames(const char* variable, const char* text, const NamedBit (&names)[N], unsigned& bits,
              std::string& error) {
    // Names must match exactly, case and blanks included: "bump, opacity" fails on " opacity", and
    // a doubled or trailing comma gives an empty name that matches none. A repeated name only sets
    // its bit again. Bits are ORed into bits, which is 0 after the reset in ReadPainterOptions.
    std::string_view rest(text);
    for (;;) {
        const size_t comma = rest.find(',');
        const std::string_view name = rest.substr(0, comma);
        const auto* found = std::find_if(std::begin(names), std::end(names),
                                         [&](const NamedBit& n) { return name == n.name; });
        if (found == std::end(names)) {
            error = std::string(variable) + " names \"" + std::string(name) + "\", which is none of";
            for (const NamedBit& n : names)
                error += std::string(" ") + n.name;
            return 0;
        }
        bits |= found->bit;
        if (comma == std::string_view::npos)
            return 1;
        rest = rest.substr(comma + 1);
    }
}

// One of the names of a table; error lists them all when text is none of them.
template <class T, size_t N>
int ReadChoice(const char* variable, const char* text, const NamedValue<T> (&names)[N], T& value,
               std::string& error) {
    // The comparison is exact and case-sensitive.
    for (const NamedValue<T>& n : names)
        if (std::string_view(text) == n.name) {
            value = n.value;
            return 1;
        }
    error = std::string(variable) + " \"" + text + "\" is none of";
    for (const NamedValue<T>& n : names)
        error += std::string(" ") + n.name;
    return 0;
}

} // namespace

const char* const painterOptionsHelp =
    "Environment variables:\n"
    "  QMPAINT_MODE          paint (default), never, untouched, chunks or fail\n"
    "  QMPAINT_DELAY_MS      milliseconds to wait before the work (0 to 3600000)\n"
    "  QMPAINT_HOLD_EVENT    the name of an event to wait for before the work\n"
    "  QMPAINT_ERROR_MS      milliseconds an error stays in the window (0 to 60000, default 3000)\n"
    "  QMPAINT_CHUNKS        the file that mode chunks puts in place of the exchange file\n"
    "  QMPAINT_LOG           a file to which each step is appended\n"
    "  QMPAINT_TEXTURE_SIZE  texture side in texels, 16 to 8192 (default: each sized to what it holds)\n"
    "  QMPAINT_TEXTURE_BUDGET mebibytes of texels for all textures together, 1 to 65536 (default 64)\n"
    "  QMPAINT_UNWRAP        unusable (default: keep usable layouts) or all\n"
    "  QMPAINT_MARK          stroke (default), checker or none\n"
    "  QMPAINT_MAPS          also paint these maps: specular,bump,opacity,selfillum\n"
    "  QMPAINT_VALUES        also return these values: colours,shininess,shading,selfillum\n"
    "  QMPAINT_KEEP_RETURN   a file that gets a copy of the return file\n"
    "  QMPAINT_KEEP_OPEN     1: keep the window open after the answer\n";

const char* PainterModeName(PainterMode mode) {
    for (const auto& entry : modes)
        if (entry.mode == mode)
            return entry.name;
    // Returns an empty string for a mode missing from the table.
    return "";
}

int ReadPainterOptions(const VariableReader& variable, PainterOptions& options, std::string& error) {
    // Resets first, so each unset variable keeps its default and nothing is left over from an
    // earlier call.
    options = PainterOptions();
    // First, so that a refusal of the variables after it is shown as long as it says.
    if (!ReadMilliseconds(variable, "QMPAINT_ERROR_MS", longestErrorShownMs, options.errorShownMs, error))
        return 0;
    if (const char* mode = variable("QMPAINT_MODE"); IsSet(mode)) {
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
    if (!ReadMilliseconds(variable, "QMPAINT_DELAY_MS", longestDelayMs, options.delayMs, error))
        return 0;
    if (const char* hold = variable("QMPAINT_HOLD_EVENT"); IsSet(hold))
        options.holdEvent = hold;
    if (const char* chunks = variable("QMPAINT_CHUNKS"); IsSet(chunks))
        options.chunksPath = chunks;
    // This is checked only after both variables are read, because it needs the mode and the path
    // together.
    if (options.mode == PainterMode::Chunks && options.chunksPath.empty()) {
        error = "QMPAINT_MODE chunks needs the file to copy in QMPAINT_CHUNKS";
        return 0;
    }
    if (const char* log = variable("QMPAINT_LOG"); IsSet(log))
        options.logPath = log;
    if (const char* size = variable("QMPAINT_TEXTURE_SIZE"); IsSet(size)) {
        // WholeNumber returns -1 above the bound, so this one check refuses values that are too
        // small, too large or not numbers: "8" fails and "512" gives 512.
        const long long value = WholeNumber(size, largestTextureOption);
        if (value < smallestTextureOption) {
            error = std::string("QMPAINT_TEXTURE_SIZE \"") + size + "\" is not a number of texels from " +
                    std::to_string(smallestTextureOption) + " to " + std::to_string(largestTextureOption);
            return 0;
        }
        options.textureSize = static_cast<int>(value);
    }
    if (const char* budget = variable("QMPAINT_TEXTURE_BUDGET"); IsSet(budget)) {
        const long long value = WholeNumber(budget, largestBudgetMiB);
        // A value of 0 and the -1 returned for bad text are both below 1, so both are refused.
        if (value < 1) {
            error = std::string("QMPAINT_TEXTURE_BUDGET \"") + budget +
                    "\" is not a number of mebibytes from 1 to " + std::to_string(largestBudgetMiB);
            return 0;
        }
        options.textureBudgetMiB = static_cast<int>(value);
    }
    if (const char* unwrap = variable("QMPAINT_UNWRAP");
        IsSet(unwrap) && !ReadChoice("QMPAINT_UNWRAP", unwrap, unwrapChoices, options.unwrap, error))
        return 0;
    if (const char* mark = variable("QMPAINT_MARK");
        IsSet(mark) && !ReadChoice("QMPAINT_MARK", mark, marks, options.mark, error))
        return 0;
    if (const char* maps = variable("QMPAINT_MAPS");
        IsSet(maps) && !ReadNames("QMPAINT_MAPS", maps, mapNames, options.maps, error))
        return 0;
    if (const char* values = variable("QMPAINT_VALUES");
        IsSet(values) && !ReadNames("QMPAINT_VALUES", values, valueNames, options.values, error))
        return 0;
    if (const char* keep = variable("QMPAINT_KEEP_RETURN"); IsSet(keep))
        options.keepReturnPath = keep;
    if (const char* open = variable("QMPAINT_KEEP_OPEN"); IsSet(open)) {
        // Only the exact texts 0 and 1 are accepted; "01" and "true" are refused.
        if (std::string_view(open) != "0" && std::string_view(open) != "1") {
            error = std::string("QMPAINT_KEEP_OPEN \"") + open + "\" is neither 0 nor 1";
            return 0;
        }
        options.keepOpen = std::string_view(open) == "1";
    }
    return 1;
}
