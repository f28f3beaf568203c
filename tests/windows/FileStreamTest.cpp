// The download's file on Windows: made empty, held against other writers, refused
// before a byte is written when it would eat into the drive's reserve or outgrow its
// free space, and gone after Discard.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/base/Exception.h"
#include "platform/base/FileSystem.h"
#include "platform/base/WideText.h"
#include "platform/files/FileStream.h"

namespace setup {
namespace {

class WindowsFileStream : public testing::Test {
 protected:
  WindowsFileStream() {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    // A file of each test's own: CTest runs them side by side, and each holds its file
    // against other writers.
    name_ = WideToUtf8(folder) + "setup-filestream-" +
            testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin";
    DeleteFileW(Utf8ToWide(name_).c_str());
  }
  ~WindowsFileStream() override { DeleteFileW(Utf8ToWide(name_).c_str()); }

  bool Exists() const {
    return GetFileAttributesW(Utf8ToWide(name_).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  FileSystem files_{FileSystem::DefaultPrefix()};
  std::string name_;
};

TEST_F(WindowsFileStream, WritesHoldsAndDiscards) {
  {
    TFileStream first(files_, name_);
    first.WriteBuffer("abc", 3);
    EXPECT_EQ(first.Size(), 3);
    // A second writer is refused, and the bytes stay.
    try {
      TFileStream second(files_, name_);
      ADD_FAILURE() << "a second writer opened the file";
    } catch (const EFCreateError& e) {
      EXPECT_EQ(e.Message(), "Cannot create file " + name_);
    }
    EXPECT_EQ(first.Size(), 3);
  }
  // Opened again, it starts empty.
  TFileStream again(files_, name_);
  EXPECT_EQ(again.Size(), 0);
  again.WriteBuffer("de", 2);
  again.Discard();
  EXPECT_FALSE(Exists());
}

TEST_F(WindowsFileStream, RefusesWhatWouldEatIntoTheReserve) {
  TFileStream file(files_, name_);
  const std::string prefix =
      "Not enough free space on the drive for " + name_ + ": the file needs ";
  try {
    file.Expect(std::int64_t{1} << 60);
    ADD_FAILURE() << "an exabyte was taken";
  } catch (const EDiskFull& e) {
    EXPECT_EQ(e.Message().substr(0, prefix.size()), prefix);
  }
  EXPECT_EQ(file.Size(), 0);
}

// The drive's free space is what may be taken, its size only sets the reserve: a file
// larger than the free space is refused, however large the drive.
TEST_F(WindowsFileStream, RefusesAFileLargerThanTheFreeSpaceOfALargerDrive) {
  ULARGE_INTEGER free{};
  ULARGE_INTEGER size{};
  const std::wstring folder = Utf8ToWide(name_.substr(0, name_.rfind('\\') + 1));
  ASSERT_TRUE(GetDiskFreeSpaceExW(folder.c_str(), &free, &size, nullptr));
  const auto available = static_cast<std::int64_t>(free.QuadPart);
  const auto total = static_cast<std::int64_t>(size.QuadPart);
  // Other programs write to the drive meanwhile: a wide margin on both sides.
  if (total - available < (std::int64_t{1} << 30)) GTEST_SKIP() << "the drive is nearly empty";
  const std::int64_t room = available - SpaceKeptFree(total);
  const std::int64_t roomIfSwapped = total - SpaceKeptFree(available);
  TFileStream file(files_, name_);
  try {
    file.Expect(room + (roomIfSwapped - room) / 2);
    ADD_FAILURE() << "a file larger than the free space was taken";
  } catch (const EDiskFull&) {
  }
  EXPECT_EQ(file.Size(), 0);
}

}  // namespace
}  // namespace setup
