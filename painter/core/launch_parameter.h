#pragma once

#include <cstdint>
#include <string>

// The one parameter the plug-in starts the painter with (LAUNCH_TOKEN in exchange_contract.h):
//   "<LAUNCH_TOKEN>XXXXXXXXPATH"
// between double quotes, XXXXXXXX the low 32 bits of the window that waits for EXCHANGE_DONE_MESSAGE,
// as 8 hexadecimal digits, PATH the exchange file's full path directly after them.

struct LaunchParameter {
    uint32_t window = 0;
    std::string exchangePath;
};

// The parameter text of a whole Windows command line: what follows the program name (quoted or not)
// and the blanks after it, without trailing blanks.
std::string ParameterText(const char* commandLine);

// Parses the parameter text, with or without its enclosing double quotes. Returns 1 on success; 0 with
// error saying what is wrong for anything else (other token, not 8 hex digits, window 00000000, no
// path, a stray double quote).
int ParseLaunchParameter(const std::string& text, LaunchParameter& parameter, std::string& error);
