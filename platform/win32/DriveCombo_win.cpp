/*
 * Gets a drive's shell display name and small icon, and paints one owner-drawn combo box item: the
 * background by selection state, the icon centred vertically, the item's own text beside it, and a
 * focus rectangle when the item has focus.
 */
#include "platform/win32/DriveCombo_win.h"

#include <shellapi.h>

namespace setup {

DriveLook LookOfDrive(const std::wstring& root) {
  SHFILEINFOW info{};
  DriveLook look;
  if (SHGetFileInfoW(root.c_str(), 0, &info, sizeof info,
                     SHGFI_DISPLAYNAME | SHGFI_ICON | SHGFI_SMALLICON)) {
    look.displayName = info.szDisplayName;
    look.icon = info.hIcon;
  }
  // Without a shell name, the drive part of the root is used, e.g. "C:\" becomes "(C:)".
  if (look.displayName.empty()) look.displayName = L"(" + root.substr(0, 2) + L")";
  return look;
}

void DrawDriveItem(const DRAWITEMSTRUCT& item, HICON icon, UINT dpi) {
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  HDC dc = item.hDC;
  FillRect(dc, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  // An itemID of -1 means there is no item, so only the background is painted.
  if (item.itemID == static_cast<UINT>(-1)) return;
  // These are 4 and 16 pixels at 96 dpi, so at 144 dpi they become 6 and 24.
  const int gap = MulDiv(4, static_cast<int>(dpi), 96);
  const int size = MulDiv(16, static_cast<int>(dpi), 96);
  int left = item.rcItem.left + gap;
  if (icon) {
    const int top = item.rcItem.top + (item.rcItem.bottom - item.rcItem.top - size) / 2;
    DrawIconEx(dc, left, top, icon, size, size, 0, nullptr, DI_NORMAL);
  }
  left += size + gap;
  const int length = static_cast<int>(SendMessageW(item.hwndItem, CB_GETLBTEXTLEN, item.itemID, 0));
  // One extra character holds the terminator that CB_GETLBTEXT writes; a negative length from a
  // failed query counts as empty.
  std::wstring text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, L'\0');
  SendMessageW(item.hwndItem, CB_GETLBTEXT, item.itemID, reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length > 0 ? length : 0));
  RECT box = item.rcItem;
  box.left = left;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box,
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT))
    DrawFocusRect(dc, &item.rcItem);
}

}  // namespace setup
