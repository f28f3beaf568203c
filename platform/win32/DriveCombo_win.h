// The drive list's items as the system shows drives: each with its small icon and the
// system's display name, drawn by the list's owner.
#pragma once

#include <windows.h>

#include <string>

namespace setup {

struct DriveLook {
  std::wstring displayName;  // e.g. "Local Disk (C:)"
  HICON icon = nullptr;      // owned by the caller; null when the system has none
};

// The system's display name and small icon of a drive's root folder ("C:\").
DriveLook LookOfDrive(const std::wstring& root);

// Draws one item of an owner-drawn drive list: 4-pixel gaps (at the window's resolution)
// on both sides of the icon, then the name.
void DrawDriveItem(const DRAWITEMSTRUCT& item, HICON icon, UINT dpi);

}  // namespace setup
