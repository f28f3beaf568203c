// Whether another program holds a file, as Windows tells it: any open of the file, a
// running program's own image among them, keeps it from being replaced; the question
// itself changes nothing.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/base/FileSystem.h"
#include "platform/base/WideText_win.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace setup {
namespace {

class Held {
 public:
  Held(const fs::path& path, DWORD share)
      : handle_(CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~Held() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  bool Holds() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

TEST(FileInUseTest, AFileAnotherHandleHoldsIsInUseAndStaysAsItWas) {
  test::TempDir folder;
  const fs::path file = folder.Path() / "KORVANEMAIN.EXE";
  test::WriteFile(file, "program");
  const fs::file_time_type written = fs::last_write_time(file);
  const FileSystem files(FileSystem::DefaultPrefix());
  const std::string text = WideToUtf8(file.native());
  const struct {
    const char* what;
    DWORD share;  // of the holder; none held when ~0
    bool inUse;
  } cases[] = {
      {"not open", ~DWORD{0}, false},
      // As the loader holds a running program's image.
      {"held as a running program", FILE_SHARE_READ | FILE_SHARE_DELETE, true},
      {"held sharing everything", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true},
      {"held sharing nothing", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<Held> held;
    if (c.share != ~DWORD{0}) {
      held = std::make_unique<Held>(file, c.share);
      ASSERT_TRUE(held->Holds());
    }
    EXPECT_EQ(files.InUse(text), c.inUse);
  }
  EXPECT_FALSE(files.InUse(WideToUtf8((folder.Path() / "missing.dll").native())));
  EXPECT_EQ(test::ReadFile(file), "program");
  EXPECT_EQ(fs::last_write_time(file), written);
}

}  // namespace
}  // namespace setup
