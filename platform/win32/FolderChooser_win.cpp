/*
 * Shows the shell's folder-picking open dialog, opened at a start folder when one is given, and
 * returns the chosen folder's file-system path. Held releases each COM interface when it leaves
 * scope, so every early return frees what was obtained.
 */
#include "platform/win32/FolderChooser_win.h"

#include <shobjidl.h>

namespace setup {
namespace {

// Releases a component object on every way out.
template <typename Interface>
struct Held {
  Interface* object = nullptr;
  ~Held() {
    if (object) object->Release();
  }
  // Taking the address yields the inner pointer, so creation calls write into the holder directly.
  Interface** operator&() { return &object; }
  Interface* operator->() const { return object; }
};

}  // namespace

std::optional<std::filesystem::path> ChooseFolderWithShell(HWND owner,
                                                           const std::filesystem::path& start) {
  Held<IFileOpenDialog> dialog;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IFileOpenDialog, reinterpret_cast<void**>(&dialog))))
    return std::nullopt;
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  // The dialog's own options are kept; FOS_FORCEFILESYSTEM allows only items that have a
  // file-system path.
  dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
  if (!start.empty()) {
    Held<IShellItem> folder;
    // A start folder that cannot be parsed is skipped, and the dialog opens at its default place.
    if (SUCCEEDED(SHCreateItemFromParsingName(start.c_str(), nullptr, IID_IShellItem,
                                              reinterpret_cast<void**>(&folder))))
      dialog->SetFolder(folder.object);
  }
  if (FAILED(dialog->Show(owner))) return std::nullopt;  // cancelled, or no dialog
  Held<IShellItem> chosen;
  if (FAILED(dialog->GetResult(&chosen))) return std::nullopt;
  PWSTR path = nullptr;
  if (FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path))) return std::nullopt;
  std::filesystem::path result(path);
  // COM's allocator owns the string, so it is copied into the result before being freed.
  CoTaskMemFree(path);
  return result;
}

}  // namespace setup
