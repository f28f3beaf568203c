// Reading the status line of an answer the way the client reports it.
#pragma once

#include <string_view>

namespace setup {

// The second blank-separated word of the status line read as a decimal number; -1 when
// it is not one ("HTTP/1.1 OK").
int ResponseCodeOf(std::string_view statusLine);

}  // namespace setup
