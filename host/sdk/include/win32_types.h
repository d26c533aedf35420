// Win32 types and the few Win32 calls that portable plug-in code makes.
// On Windows this is <windows.h>; in the native build the types are declared here and hostcore
// supplies the functions (a message box is recorded instead of shown, a file's read-only attribute is
// its owner's write bit).
#pragma once

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cstdint>
#include "hostcore_api.h"

typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef unsigned short USHORT;
typedef unsigned int UINT;
typedef unsigned int DWORD; // 32 bits, as on Windows
typedef unsigned int ULONG; // 32 bits, as on Windows
typedef int LONG;
typedef std::uintptr_t WPARAM;
typedef std::intptr_t LPARAM;
typedef std::intptr_t LRESULT;
typedef std::intptr_t INT_PTR;
typedef std::uintptr_t UINT_PTR;
typedef std::uintptr_t ULONG_PTR;
typedef DWORD COLORREF;
typedef struct HWND__* HWND;
typedef struct HINSTANCE__* HINSTANCE;
typedef struct HCURSOR__* HCURSOR;
typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

#define MB_OK 0x00000000u
#define MB_YESNO 0x00000004u
#define MB_ICONQUESTION 0x00000020u
#define IDOK 1
#define IDCANCEL 2
#define IDYES 6
#define IDNO 7
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define MAKEINTRESOURCEA(i) ((const char*)((ULONG_PTR)((WORD)(i))))

extern "C" {
HOSTCORE_API int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);
HOSTCORE_API BOOL DeleteFileA(const char* path);
HOSTCORE_API BOOL SetFileAttributesA(const char* path, DWORD attributes);
HOSTCORE_API int LoadStringA(HINSTANCE instance, UINT id, char* buffer, int bufferSize);
}
#endif
