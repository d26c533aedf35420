// Refusals of input files. Readers inside the scene library throw ReadError; RunReader, at the
// library's API, turns it into a message, so that no exception leaves the library.
#pragma once

#include <functional>
#include <string>

#include "max.h"

namespace hostscene {

// A refusal of the input: where (a JSON pointer, or a place in a glTF or OBJ file) and why.
struct ReadError {
    std::string place;
    std::string message;
};

[[noreturn]] void Fail(const std::string& place, const std::string& message);

// Runs read; 1 when it finished, otherwise 0 with "FILE: PLACE: MESSAGE" (or "FILE: MESSAGE") in
// error. Nothing thrown inside read leaves this function.
int RunReader(const char* file, CStr& error, const std::function<void()>& read);

} // namespace hostscene
