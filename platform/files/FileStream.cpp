#include "platform/files/FileStream.h"

#include <algorithm>
#include <string>

#include "platform/base/SysUtils.h"
#include "platform/base/Translate.h"

namespace setup {
namespace {

constexpr std::int64_t kMiB = 1024 * 1024;
// Between two looks at the drive: a few hundred reads of a fast link at most.
constexpr std::int64_t kCheckInterval = 4 * kMiB;

// A size for the user: whole megabytes, or kilobytes below ten megabytes; rounded up
// for what is needed, down for what is there.
std::string SizeText(std::int64_t bytes, bool up) {
  const std::int64_t unit = bytes >= 10 * kMiB ? kMiB : 1024;
  const std::int64_t count =
      std::max<std::int64_t>(0, up ? (bytes + unit - 1) / unit : bytes / unit);
  return Format(unit == kMiB ? _(N_("%d MB")) : _(N_("%d KB")), count);
}

}  // namespace

void TFileStream::RaiseCreateError(std::string_view fileName) {
  throw EFCreateError(Format(_(N_("Cannot create file %s")), fileName));
}

std::int64_t SpaceKeptFree(std::int64_t driveBytes) {
  return std::min(driveBytes / 20, 256 * kMiB);
}

std::int64_t TFileStream::Room(std::int64_t wanted, bool announced) const {
  std::int64_t total = 0;
  std::int64_t available = 0;
  // A drive that cannot tell its space is not held back; the write says what fails.
  if (!DriveSpace(total, available)) return wanted;
  const std::int64_t keep = SpaceKeptFree(total);
  const std::int64_t room = available - keep;
  if (wanted <= room) return room;
  const std::string usable = SizeText(written_ + std::max<std::int64_t>(room, 0), false);
  if (announced) {
    throw EDiskFull(Format(
        _(N_("Not enough free space on the drive for %s: the file needs %s, but only %s may be "
             "used so that %s stays free.")),
        fileName_, SizeText(wanted, true), usable, SizeText(keep, true)));
  }
  throw EDiskFull(Format(_(N_("Not enough free space on the drive for %s: the download grew "
                              "past the %s that may be used so that %s stays free.")),
                         fileName_, usable, SizeText(keep, true)));
}

void TFileStream::Expect(std::int64_t size) {
  unchecked_ = std::min(Room(size, true), kCheckInterval);
}

void TFileStream::WriteBuffer(const void* data, std::size_t size) {
  const auto count = static_cast<std::int64_t>(size);
  if (count > unchecked_) unchecked_ = std::min(Room(count, false), kCheckInterval);
  unchecked_ -= count;
  written_ += count;
  WriteAll(static_cast<const char*>(data), size);
}

}  // namespace setup
