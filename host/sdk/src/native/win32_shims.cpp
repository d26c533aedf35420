// The few Win32 calls that portable code makes, for the native build: message boxes are recorded
// and answered without showing anything, regular files are deleted with the C library, their
// read-only attribute is the owner's write bit, and there are no string resources.
#include "hostapi.h"

#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {
struct RecordedBox {
    std::string text;
    std::string caption;
    UINT type;
};

std::vector<RecordedBox>& Recorded() {
    static std::vector<RecordedBox> boxes;
    return boxes;
}

int answer = IDOK;

const RecordedBox* At(int i) {
    return i >= 0 && i < RecordedMessageBoxCount() ? &Recorded()[i] : nullptr;
}
} // namespace

extern "C" int MessageBoxA(HWND, const char* text, const char* caption, UINT type) {
    Recorded().push_back({text ? text : "", caption ? caption : "", type});
    return answer;
}

// Only a regular file, as the exports write: never a device, a pipe, a folder or what a link points to
// (an export refused on "/dev/null" must leave it alone). As on Windows, a read-only file (no owner
// write bit) is refused, also for a caller that the system would let remove it.
extern "C" BOOL DeleteFileA(const char* path) {
    struct stat info;
    return path && lstat(path, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) &&
           std::remove(path) == 0;
}

// The read-only attribute is the owner's write bit; the other attributes have no counterpart. Regular
// files only, as DeleteFileA: never what a link points to.
extern "C" BOOL SetFileAttributesA(const char* path, DWORD attributes) {
    struct stat info;
    if (!path || lstat(path, &info) != 0 || !S_ISREG(info.st_mode))
        return FALSE;
    const mode_t mode =
        (attributes & FILE_ATTRIBUTE_READONLY) ? info.st_mode & ~S_IWUSR : info.st_mode | S_IWUSR;
    return chmod(path, mode & 07777) == 0;
}

extern "C" int LoadStringA(HINSTANCE, UINT, char* buffer, int bufferSize) {
    if (buffer && bufferSize > 0)
        buffer[0] = '\0';
    return 0;
}

int RecordedMessageBoxCount() {
    return int(Recorded().size());
}
const char* RecordedMessageBoxText(int i) {
    return At(i) ? At(i)->text.c_str() : nullptr;
}
const char* RecordedMessageBoxCaption(int i) {
    return At(i) ? At(i)->caption.c_str() : nullptr;
}
UINT RecordedMessageBoxType(int i) {
    return At(i) ? At(i)->type : 0;
}
void ClearRecordedMessageBoxes() {
    Recorded().clear();
}
void SetMessageBoxAnswer(int a) {
    answer = a;
}
