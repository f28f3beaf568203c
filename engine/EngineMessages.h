// Every text the extraction engine reports, in its own English words: the engine
// composes each message from one of these forms, "%s" standing for an argument (an entry's
// name, the archive's label, a number or one of the reasons below), and the zip component
// recognises the form to say it in the user's language. Shared by the module and the
// component, as the C interface is: nothing here but the texts, and which reason an error
// number gives.
#pragma once

#include <cerrno>
#include <initializer_list>
#include <string>
#include <string_view>

// Marks a text for the catalogue extractor without translating it where it stands.
#ifndef N_
#define N_(text) text
#endif

namespace setup::engine::text {

inline constexpr char kOutOfMemory[] = N_("Out of memory");
inline constexpr char kInternalError[] = N_("Internal error");
inline constexpr char kNoFolder[] = N_("The extraction folder does not exist");
inline constexpr char kOutside[] =
    // TRANSLATORS: keep each %s of the engine's texts: they hold names, numbers and reasons.
    N_("Refused %s: it would be written outside the extraction folder");
inline constexpr char kWouldReplaceEngine[] =
    N_("Refused %s: it would replace the extraction engine");
inline constexpr char kThroughLink[] = N_("Refused %s: it leads through a symbolic link");
inline constexpr char kUnholdableName[] = N_("Refused %s: Windows cannot hold its name");
inline constexpr char kUnholdableNames[] =
    N_("Windows cannot hold the names of %s entries, which were passed over: %s");
inline constexpr char kRefusedArchive[] = N_("Refused archive %s: %s");
inline constexpr char kCannotOpenArchive[] = N_("Cannot open archive %s: %s");
inline constexpr char kCannotCreate[] = N_("Cannot create %s: %s");
inline constexpr char kCannotWrite[] = N_("Cannot write %s: %s");
inline constexpr char kCannotRead[] = N_("Cannot read %s: %s");
inline constexpr char kReadOnly[] = N_("Cannot replace %s: the file is read-only");
inline constexpr char kDamagedEntry[] = N_("Damaged entry %s: %s");
inline constexpr char kDamagedUnnamed[] = N_("Damaged entry: %s");
inline constexpr char kWrongPassword[] = N_("Wrong password for %s");
inline constexpr char kUnsupportedCompression[] = N_("Unsupported compression method in %s");
inline constexpr char kUnsupportedEncryption[] = N_("Unsupported encryption method in %s");

// Why: the last argument of a message above that ends in ": %s".
inline constexpr char kTwoDirectories[] = N_("it holds two directories that differ");
inline constexpr char kUnreadableDirectory[] = N_("its directory cannot be read");
inline constexpr char kSharedData[] = N_("entries %s and %s share their data");
inline constexpr char kLongerThanDeclared[] = N_("it holds more than the %s bytes it declares");
inline constexpr char kSizeDiffers[] = N_("size differs");
inline constexpr char kInUse[] = N_("the file is in use by another program");
inline constexpr char kAccessDenied[] = N_("access is denied");
inline constexpr char kWriteProtected[] = N_("the drive is write-protected");
inline constexpr char kDiskFull[] = N_("the disk is full");
inline constexpr char kMissing[] = N_("it does not exist");
inline constexpr char kFileInTheWay[] = N_("a file stands where a folder of its path belongs");
inline constexpr char kFolderInTheWay[] = N_("a folder of that name is in the way");
inline constexpr char kNameTooLong[] = N_("its name or path is too long");
inline constexpr char kInvalidName[] = N_("the system does not accept its name");
inline constexpr char kNoMemory[] = N_("there is not enough memory");
inline constexpr char kTooManyFiles[] = N_("too many files are open");
inline constexpr char kDeviceError[] = N_("the drive cannot be read or written");
inline constexpr char kSystemError[] = N_("the system reports error %s");
inline constexpr char kNotAnArchive[] = N_("it is not a ZIP archive");
inline constexpr char kDamagedArchive[] = N_("the archive is damaged or cut short");
inline constexpr char kSplitArchive[] = N_("it is split over several files");
inline constexpr char kPasswordRefused[] = N_("the password does not open it");
inline constexpr char kMethodUnsupported[] = N_("its method is not supported");
inline constexpr char kArchiveLibraryError[] = N_("the archive library reports error %s");

// Every message form, and every reason, for the component that recognises them.
inline constexpr const char* kMessages[] = {
    kOutOfMemory,
    kInternalError,
    kNoFolder,
    kOutside,
    kWouldReplaceEngine,
    kThroughLink,
    kUnholdableName,
    kUnholdableNames,
    kRefusedArchive,
    kCannotOpenArchive,
    kCannotCreate,
    kCannotWrite,
    kCannotRead,
    kReadOnly,
    kDamagedEntry,
    kDamagedUnnamed,
    kWrongPassword,
    kUnsupportedCompression,
    kUnsupportedEncryption,
};
inline constexpr const char* kReasons[] = {
    kTwoDirectories,    kUnreadableDirectory,
    kSharedData,        kLongerThanDeclared,
    kSizeDiffers,       kInUse,
    kAccessDenied,      kWriteProtected,
    kDiskFull,          kMissing,
    kFileInTheWay,      kFolderInTheWay,
    kNameTooLong,       kInvalidName,
    kNoMemory,          kTooManyFiles,
    kDeviceError,       kSystemError,
    kNotAnArchive,      kDamagedArchive,
    kSplitArchive,      kPasswordRefused,
    kMethodUnsupported, kArchiveLibraryError,
};

// The form with each "%s" replaced by the next argument, in order.
inline std::string Compose(std::string_view form,
                           std::initializer_list<std::string_view> arguments) {
  std::string text;
  auto next = arguments.begin();
  for (std::size_t at = 0;;) {
    const std::size_t hole = form.find("%s", at);
    if (hole == std::string_view::npos || next == arguments.end()) {
      text += form.substr(at);
      return text;
    }
    text += form.substr(at, hole - at);
    text += *next++;
    at = hole + 2;
  }
}

// Why a system call failed, from the C library's error number (both platforms' engines
// report those), so that no system's own English words reach a message.
inline std::string SystemReason(int error) {
  switch (error) {
    case EBUSY:
    case ETXTBSY:
      return kInUse;
    case EACCES:
    case EPERM:
      return kAccessDenied;
    case EROFS:
      return kWriteProtected;
    case ENOSPC:
      return kDiskFull;
    case ENOENT:
      return kMissing;
    case ENOTDIR:
      return kFileInTheWay;
    case EISDIR:
    case EEXIST:
    case ENOTEMPTY:
      return kFolderInTheWay;
    case ENAMETOOLONG:
      return kNameTooLong;
    case EINVAL:
    case EILSEQ:
      return kInvalidName;
    case ENOMEM:
      return kNoMemory;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case EIO:
      return kDeviceError;
    default:
      return Compose(kSystemError, {std::to_string(error)});
  }
}

}  // namespace setup::engine::text
