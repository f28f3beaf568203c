#include "transfer/WebPageHint.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/base/NoCase.h"
#include "platform/base/Translate.h"

namespace setup {

bool StartsLikeWebPage(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' ||
                           text.front() == '\n')) {
    text.remove_prefix(1);
  }
  static constexpr std::string_view kStarts[] = {"<!doctype html", "<html", "<head",   "<body",
                                                 "<title",         "<meta", "<script", "<!--"};
  for (const auto start : kStarts) {
    if (text.size() >= start.size() && EqualsNoCase(text.substr(0, start.size()), start)) {
      return true;
    }
  }
  return false;
}

std::string WebPageHint(const FileSystem& files, std::string_view path) {
  const auto native = files.ToNative(path);
  // Only a regular file is looked into: a FIFO in the archive's place would hold the
  // open for ever.
  std::error_code error;
  if (!native || !std::filesystem::is_regular_file(*native, error)) return "";
  std::ifstream file(*native, std::ios::binary);
  char head[512];
  file.read(head, sizeof head);
  if (!StartsLikeWebPage(std::string_view(head, static_cast<std::size_t>(file.gcount())))) {
    return "";
  }
  // Appended, not prefixed: GCC 12 at -O3 misreads "\n" + std::string as an overlapping copy.
  std::string hint = "\n";
  hint +=
      _(N_("The server, or a proxy or captive portal in between, sent a web page "
           "instead of this file."));
  return hint;
}

}  // namespace setup
