#pragma once

#include <functional>
#include <string>

// What a test or a user asks of the painter. The plug-in starts it with nothing but the launch
// parameter, so the options come from environment variables that it inherits from the host process:
//   QMPAINT_MODE          paint (also when unset or empty): the default work, then answer
//                         never: do nothing, never answer
//                         untouched: leave the exchange file as it is and answer
//                         chunks: replace the exchange file with a copy of the file QMPAINT_CHUNKS, answer
//                         fail: exit with a failure at once, without answering
//   QMPAINT_DELAY_MS      milliseconds to wait before the work (0 to 3600000)
//   QMPAINT_HOLD_EVENT    the name of an event to wait for before the work (after the delay): a test
//                         holds the painter until it sets the event
//   QMPAINT_ERROR_MS      milliseconds the window shows an error before it closes (0 to 60000; 3000)
//   QMPAINT_CHUNKS        the file that mode chunks copies
//   QMPAINT_LOG           a file to which the painter appends what it received and what it did
//   QMPAINT_TEXTURE_SIZE  side of the painted textures in texels (16 to 8192); unset: each material's
//                         texture sized to what it holds
//   QMPAINT_TEXTURE_BUDGET mebibytes of RGB texels that all textures of an exchange may take together
//                         (1 to 65536, default 64); the texel density is lowered evenly to stay within it
//   QMPAINT_UNWRAP        unusable (default): lay out anew only meshes whose coordinates are not a usable
//                         layout; all: lay out every mesh anew
//   QMPAINT_MARK          what the painter adds to show the mapping: stroke (default), checker or none
//   QMPAINT_MAPS          map channels painted besides the diffuse one, separated by commas:
//                         specular, bump, opacity, selfillum
//   QMPAINT_VALUES        material values returned, separated by commas: colours (diffuse and specular),
//                         shininess (specular level and glossiness), shading (the other one: metal
//                         for Blinn, Blinn for metal), selfillum (colour and amount)
//   QMPAINT_KEEP_RETURN   a file that gets a copy of the return file, for looking at it after the import
//                         has deleted it
//   QMPAINT_KEEP_OPEN     1: the window stays open after the answer until the user closes it

enum class PainterMode { Paint, Never, Untouched, Chunks, Fail };

// Which meshes get a new layout.
enum class UnwrapChoice { UnusableLayouts, AllMeshes };

// What the painter paints over the carried texture: two strokes around every mesh, a checkerboard of
// lighter squares, or nothing.
enum class PaintedMark { Stroke, Checker, None };

const int defaultTextureBudgetMiB = 64;

// Bits of PainterOptions::maps.
const unsigned paintSpecular = 1, paintBump = 2, paintOpacity = 4, paintSelfIllumination = 8;
// Bits of PainterOptions::values.
const unsigned returnColours = 1, returnShininess = 2, returnShading = 4, returnSelfIllumination = 8;

struct PainterOptions {
    PainterMode mode = PainterMode::Paint;
    int delayMs = 0;
    std::string holdEvent;
    int errorShownMs = 3000;
    std::string chunksPath;
    std::string logPath;
    int textureSize = 0; // 0: chosen by the scene
    int textureBudgetMiB = defaultTextureBudgetMiB;
    UnwrapChoice unwrap = UnwrapChoice::UnusableLayouts;
    PaintedMark mark = PaintedMark::Stroke;
    unsigned maps = 0;
    unsigned values = 0;
    std::string keepReturnPath;
    bool keepOpen = false;
};

// The value of an environment variable, or null when it is not set.
using VariableReader = std::function<const char*(const char* name)>;

// Returns 1 on success; 0 with error naming the variable for a value it does not know: an unknown
// mode, unwrap choice or mark, a delay, error time, texture size or budget that is not a whole number in
// range, mode chunks without QMPAINT_CHUNKS, an unknown channel or value name, a keep-open flag other
// than 0 or 1.
int ReadPainterOptions(const VariableReader& variable, PainterOptions& options, std::string& error);

const char* PainterModeName(PainterMode mode);

// The options as the painter's --help explains them.
extern const char* const painterOptionsHelp;
