// An input held in memory behind a path that readers of files can open: a memory file (memfd) seen
// through /proc/self/fd, rewritten for every input, so that a fuzz target never waits for a disk.
// Readers that go by a file name's extension, or that open files named inside the input (material
// libraries, buffers), read it through a link in a folder of its own in /dev/shm: a name in the input
// then finds only the input itself, never another open file of the process or of the system.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

class MemoryFile {
  public:
    explicit MemoryFile(const char* name) : fd(memfd_create(name, 0)) {
        if (fd < 0)
            abort();
        path = "/proc/self/fd/" + std::to_string(fd);
    }
    ~MemoryFile() {
        for (const std::string& link : links)
            unlink(link.c_str());
        if (!folder.empty())
            rmdir(folder.c_str());
        close(fd);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // Replaces the contents; the path to read them from.
    const std::string& Hold(const uint8_t* data, size_t size) {
        if (ftruncate(fd, 0) != 0 || (size && pwrite(fd, data, size, 0) != ssize_t(size)))
            abort();
        return path;
    }

    // A path "input<extension>" (".glb") in the private folder that leads to the same contents.
    std::string LinkWithExtension(const std::string& extension) {
        if (folder.empty()) {
            char pattern[] = "/dev/shm/qxfuzz_XXXXXX";
            if (!mkdtemp(pattern))
                abort();
            folder = pattern;
        }
        std::string link = folder + "/input" + extension;
        unlink(link.c_str());
        if (symlink(path.c_str(), link.c_str()) != 0)
            abort();
        links.push_back(link);
        return link;
    }

  private:
    int fd;
    std::string path, folder;
    std::vector<std::string> links;
};
