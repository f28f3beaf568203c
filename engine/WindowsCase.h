// Names as Windows compares them: letters of every script without regard to case, one
// UTF-16 unit at a time, with no other folding (no normalisation, "ß" is not "SS").
#pragma once

#include <string>
#include <string_view>

namespace setup::engine {

// The same text for every spelling of a UTF-8 name that Windows takes for the same name;
// bytes that are no UTF-8 stay as they are.
std::string WindowsCaseKey(std::string_view name);

}  // namespace setup::engine
