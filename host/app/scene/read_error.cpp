/*
 * Throws input refusals as ReadError and catches everything at the library's API, turning it into
 * one message headed by the input file's name.
 */
#include "read_error.h"

#include <exception>

namespace hostscene {

void Fail(const std::string& place, const std::string& message) {
    throw ReadError{place, message};
}

int RunReader(const char* file, CStr& error, const std::function<void()>& read) {
    std::string message;
    try {
        read();
        return 1;
    } catch (const ReadError& e) {
        // An empty place gives FILE: MESSAGE.
        message = e.place.empty() ? e.message : e.place + ": " + e.message;
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "failed for an unknown reason";
    }
    error = (std::string(file) + ": " + message).c_str();
    return 0;
}

} // namespace hostscene
