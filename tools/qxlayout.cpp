// qxlayout: lays out an exchange file as the painter does with QMPAINT_UNWRAP=all (every mesh in new
// charts, packed and sized; a kept layout would only copy the exchange's own coordinates) and writes
// the coordinates it would return, so that the layouts of the two builds can be compared byte for byte.
//   qxlayout EXCHANGE.bin OUT
// OUT gets float u, v, w (little-endian) for the corners a, b, c of every face, mesh after mesh in the
// exchange file's order. Exits 0 with the file written; otherwise 1 and a message on stderr.
#include "painter/core/exchange_scene.h"
#include "painter/core/uv_atlas.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: qxlayout EXCHANGE.bin OUT\n");
        return 1;
    }
    ExchangeScene scene;
    std::string error;
    if (!ReadExchangeScene(argv[1], scene, error)) {
        fprintf(stderr, "qxlayout: %s\n", error.c_str());
        return 1;
    }
    AtlasOptions options;
    options.unwrapAll = true;
    const SceneAtlas atlas = UnwrapScene(scene, options);
    FILE* out = fopen(argv[2], "wb");
    bool written = out != nullptr;
    for (const std::vector<float>& uvw : atlas.uvw)
        written = written && fwrite(uvw.data(), sizeof(float), uvw.size(), out) == uvw.size();
    if (out && fclose(out) != 0)
        written = false;
    if (!written) {
        fprintf(stderr, "qxlayout: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
