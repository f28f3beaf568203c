// The few text rules HTTP needs: header names, schemes and tokens compare by the one
// case rule, and values lose the blanks around them.
#pragma once

#include <string_view>

#include "platform/base/NoCase.h"

namespace setup {

// Without the blanks and tabs at either end.
inline std::string_view TrimBlanks(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace setup
