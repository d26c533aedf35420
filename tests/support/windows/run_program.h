// Runs a program of the build as a separate process and collects what it printed.
#pragma once

#include <windows.h>

#include <string>

struct ProgramRun {
    DWORD exitCode = 0;
    std::string out;
    std::string err;
};

// Runs commandLine (program and arguments, quoted as Windows wants them) and waits for it to end;
// its standard output and error are collected through files in folder. Throws when it cannot start
// or does not end within ten minutes.
ProgramRun RunProgram(const std::string& commandLine, const std::string& folder);

// A Windows command-line argument for text: between double quotes when it holds blanks.
std::string Quoted(const std::string& text);
