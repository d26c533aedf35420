// qxdump: shows what an exchange file or a return file holds, chunk by chunk, and what is wrong with it.
#include "host/app/scene/system_text.h"
#include "tools/qxdump/file_decoder.h"
#include "tools/qxdump/uv_layout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// This is printed to stdout with exit 0 as soon as -h or --help is met during parsing. An unknown
// option or a second file placed before it still ends the program with exit 2 first.
const char* const help =
    "usage: qxdump FILE [--full] [--json]\n"
    "       qxdump FILE --uv KEY|NAME --out LAYOUT.svg|LAYOUT.png\n"
    "\n"
    "Prints every chunk of an exchange file (what the plug-in writes) or a return file (what the painting\n"
    "application writes back): its offset, id, key, size, name and decoded fields, then the structural\n"
    "problems found, each with its offset: sizes past the parent chunk or the file, a missing end chunk,\n"
    "references to keys that no chunk has, counts that do not fit their chunk.\n"
    "\n"
    "  -h, --help    print this text\n"
    "  --full        print long arrays (vertices, faces, texture corners) whole instead of summarised\n"
    "  --json        print the same as one JSON object (keys and references as \"0x...\" strings)\n"
    "  --uv KEY|NAME draw the texture layout of that mesh (its corners in an exchange file, the returned\n"
    "                coordinates in a return file) to --out: faces outlined, overlaps in red; faces with\n"
    "                a corner more than 64 tiles away from the unit square are left out\n"
    "\n"
    "Names and texts of the files are the host's 8-bit text (Windows-1252) and are shown as UTF-8.\n"
    "\n"
    "Exit status: 0 when the file has no problems, 1 when it has some or cannot be read, 2 for a bad\n"
    "command line.\n";

// The name given to --uv as the decoder shows names (UTF-8). A Windows command line comes in the
// system code page, as the files' names do; elsewhere it is UTF-8 already.
std::string NameArgument(const char* argument) {
#ifdef _WIN32
    // The argument is converted from the system code page so that it compares equal to the UTF-8
    // names the decoder produces.
    return hostscene::SystemTextToUtf8(argument);
#else
    return argument;
#endif
}

// Every command-line error leaves through here, with exit status 2.
int Usage(const std::string& message) {
    std::fprintf(stderr, "qxdump: %s\n(qxdump --help shows how to call it)\n", message.c_str());
    return 2;
}

// Prints one decoded chunk, then each of its fields as JSON text, then its children one level
// deeper, two spaces a level. A chunk whose header was cut short has a null id, and only its
// offset is printed.
void PrintChunk(const DumpJson& chunk, int level) {
    std::string indent(size_t(level) * 2, ' ');
    if (chunk["id"].is_null()) {
        std::printf("%s@%llu (truncated header)\n", indent.c_str(),
                    chunk["offset"].get<unsigned long long>());
        return;
    }
    std::printf("%s@%llu %s (%u) key %s size %llu name \"%s\"\n", indent.c_str(),
                chunk["offset"].get<unsigned long long>(), chunk["idName"].get<std::string>().c_str(),
                chunk["id"].get<unsigned>(), chunk["key"].get<std::string>().c_str(),
                chunk["size"].get<unsigned long long>(), chunk["name"].get<std::string>().c_str());
    if (chunk.contains("fields"))
        for (const auto& [name, value] : chunk["fields"].items())
            std::printf("%s    %s: %s\n", indent.c_str(), name.c_str(), value.dump().c_str());
    if (chunk.contains("children"))
        for (const DumpJson& child : chunk["children"])
            PrintChunk(child, level + 1);
}

// The count in the first line covers top-level chunks only. Chunks nested in a material list
// appear through the recursion of PrintChunk.
void PrintText(const char* path, const DumpJson& file) {
    std::printf("%s: %s file, %llu bytes, %zu top-level chunks\n", path,
                file["kind"].get<std::string>().c_str(), file["bytes"].get<unsigned long long>(),
                file["chunks"].size());
    for (const DumpJson& chunk : file["chunks"])
        PrintChunk(chunk, 0);
    if (file["problems"].empty()) {
        std::printf("no problems\n");
        return;
    }
    std::printf("problems:\n");
    for (const DumpJson& problem : file["problems"])
        std::printf("  @%llu: %s\n", problem["offset"].get<unsigned long long>(),
                    problem["problem"].get<std::string>().c_str());
}

} // namespace

int main(int argc, char** argv) {
    const char* path = nullptr;
    const char* uv = nullptr;
    const char* out = nullptr;
    bool json = false;
    DecodeOptions options;
    // Arguments are taken in order, and each error returns at once, so the arguments after it are
    // never looked at.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(help, stdout);
            return 0;
        } else if (arg == "--full") {
            options.full = true;
        } else if (arg == "--json") {
            json = true;
        } else if (arg == "--uv" || arg == "--out") {
            // --uv and --out take the next argument as their value. A later repetition of either
            // replaces the earlier value.
            if (i + 1 >= argc)
                return Usage(arg + " needs a value");
            (arg == "--uv" ? uv : out) = argv[++i];
        } else if (arg.rfind("-", 0) == 0) {
            return Usage("unknown option " + arg);
        } else if (path) {
            return Usage("one file at a time (" + std::string(path) + " and " + arg + ")");
        } else {
            path = argv[i];
        }
    }
    if (!path)
        return Usage("no file given");
    // Negating both pointers turns them into flags, so this is true when exactly one of --uv and
    // --out was given.
    if (!uv != !out)
        return Usage("--uv and --out go together");

    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "qxdump: cannot open %s\n", path);
        return 1;
    }
    // Reads the whole file. The extra parentheses make this a variable rather than a function
    // declaration.
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    // Layout mode ignores --full and --json. It exits 0 once the picture is written, whatever
    // structural problems the file has.
    if (uv) {
        UvLayout layout;
        std::string error;
        // The picture is written only if the mesh was found, and either step leaves its reason in
        // error.
        if (!FindUvLayout(bytes, NameArgument(uv), layout, error) || !WriteUvLayout(layout, out, error)) {
            std::fprintf(stderr, "qxdump: %s: %s\n", path, error.c_str());
            return 1;
        }
        // There is one flag per face, so the size is the number of faces drawn and the count of
        // true entries is the number that overlap another.
        std::vector<bool> overlapping = OverlappingFaces(layout);
        std::printf("%s: %zu faces, %zu overlapping another, drawn to %s\n", layout.source.c_str(),
                    overlapping.size(), size_t(std::count(overlapping.begin(), overlapping.end(), true)),
                    out);
        return 0;
    }
    DumpJson file = DecodeFile(bytes, options);
    if (json)
        std::printf("%s\n", file.dump(2).c_str());
    else
        PrintText(path, file);
    // The exit status follows the problems list, the same with --json as without it.
    return file["problems"].empty() ? 0 : 1;
}
