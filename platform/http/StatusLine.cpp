/*
 * Reads the status code of a status line: the word after the first space, which must be all digits
 * and fit an int, else -1.
 */
#include "platform/http/StatusLine.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace setup {

int ResponseCodeOf(std::string_view statusLine) {
  const std::size_t first = statusLine.find(' ');
  if (first == std::string_view::npos) return -1;
  std::string_view word = statusLine.substr(first + 1);
  word = word.substr(0, word.find(' '));
  const bool digits = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
  int code = -1;
  if (!digits) return -1;
  // A code too large for int, such as "99999999999", fails here and also gives -1.
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), code);
  return error == std::errc() && end == word.data() + word.size() ? code : -1;
}

}  // namespace setup
