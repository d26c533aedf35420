/*
 * Loads module string resources into one static 256-byte buffer; LoadStringA truncates longer
 * strings to fit.
 */
#include "resource_strings.h"

HINSTANCE moduleInstance = nullptr;

namespace {

char resourceString[256];

} // namespace

const char* LoadResourceString(int id) {
    if (!moduleInstance)
        return nullptr;
    if (LoadStringA(moduleInstance, id, resourceString, sizeof resourceString) == 0)
        return nullptr;
    return resourceString;
}
