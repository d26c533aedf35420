// The painter's reader of exchange files: it reads a file whole or refuses it saying why, and asks for no
// more memory than the file's bytes justify (the fuzzer's -rss_limit_mb and -malloc_limit_mb watch that).
#include "painter/core/exchange_scene.h"

#include "memory_file.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryFile file("exchange");
    ExchangeScene scene;
    std::string error;
    const int read = ReadExchangeScene(file.Hold(data, size).c_str(), scene, error);
    if (read != (error.empty() ? 1 : 0))
        abort();
    return 0;
}
