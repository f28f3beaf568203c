/*
 * Decides which texts a whole-number field accepts while typing and reads them as a 32-bit number,
 * giving 0 for empty, sign-only, malformed or out-of-range text.
 */
#include "platform/view/WholeNumber.h"

#include <charconv>
#include <limits>

namespace setup {

bool IsWholeNumberInput(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

std::int32_t ParseWholeNumber(std::string_view text) {
  if (!IsWholeNumberInput(text)) return 0;
  // std::from_chars rejects a leading plus, so it is dropped here.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text == "-") return 0;
  // Read as 64-bit so that 2147483648 parses and then fails the range check below.
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max())
    return 0;
  return static_cast<std::int32_t>(value);
}

}  // namespace setup
