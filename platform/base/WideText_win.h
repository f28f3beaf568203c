// Texts at the Windows API: the logic's texts are UTF-8, the API's are UTF-16; and native
// paths past MAX_PATH, which the API takes only in their "\\?\" form; the system's own
// words for an error code.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace setup {

// UTF-16 of UTF-8 text; an invalid sequence becomes U+FFFD.
std::wstring Utf8ToWide(std::string_view text);
// UTF-8 of UTF-16 text; a lone surrogate becomes U+FFFD.
std::string WideToUtf8(std::wstring_view text);

// The text of a native path as the logic's messages show it (UTF-8).
std::string PathText(const std::filesystem::path& path);
// A native path from the logic's UTF-8 text.
std::filesystem::path PathFromText(std::string_view text);

// The path as the wide API takes it: absolute paths that reach MAX_PATH get the "\\?\"
// form (its parts already resolved, as that form resolves nothing), others stay.
std::wstring ApiPath(const std::filesystem::path& path);

// The system's words for an error code (FormatMessage), in UTF-8, without the line break
// and blanks it ends them with; empty when the system has none.
std::string SystemMessage(std::uint32_t code);

}  // namespace setup
