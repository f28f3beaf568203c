// Windows only: names opened relative to an open folder, as Windows' native API opens
// them (the Win32 API knows no such thing), UTF-8 names as the API's UTF-16, and the C
// library's error numbers from Windows' codes.
#pragma once

#include <windows.h>
#include <winternl.h>

#include <string>

namespace setup::engine {

std::wstring WideName(const std::string& utf8);
std::string Utf8Name(const wchar_t* wide, std::size_t length);

// The path as the wide API takes it: "\\?\" before an absolute one, so that paths past
// MAX_PATH open too (that form resolves nothing, so separators are made Windows' own).
std::wstring ApiPathOf(const char* path);

// NtCreateFile on name within folder; INVALID_HANDLE_VALUE with status set on failure.
HANDLE OpenRelative(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG share,
                    ULONG disposition, ULONG options, NTSTATUS& status, ULONG attributes = 0);

int ErrorOfWindows(DWORD code);
int ErrorOfStatus(NTSTATUS status);

}  // namespace setup::engine
