// The painter's command line: the parameter text after the program name, then the parameter itself.
// Whatever it is given, the parser accepts a well-formed parameter or says why not, never both.
#include "painter/core/launch_parameter.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string commandLine(reinterpret_cast<const char*>(data), size);
    const std::string text = ParameterText(commandLine.c_str());
    if (text.size() > commandLine.size())
        abort();
    LaunchParameter parameter;
    std::string error;
    const int parsed = ParseLaunchParameter(text, parameter, error);
    if (parsed != (error.empty() ? 1 : 0) ||
        (parsed && (parameter.window == 0 || parameter.exchangePath.empty())))
        abort();
    return 0;
}
