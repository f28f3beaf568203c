// The whole-number field's rules: what may be typed, and the number a text reads as.
#pragma once

#include <cstdint>
#include <string_view>

namespace setup {

// True for digits with at most one leading "+" or "-" (the empty text included): the
// texts the field accepts while the user types.
bool IsWholeNumberInput(std::string_view text);

// The whole number in the text; 0 when it is empty, not a whole number, or outside the
// 32-bit signed range.
std::int32_t ParseWholeNumber(std::string_view text);

}  // namespace setup
