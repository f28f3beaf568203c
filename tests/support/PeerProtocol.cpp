/*
 * Frames a field list as a decimal count line, then a length line and the raw bytes for each
 * field. For example, {"full-listener", "4"} becomes "2\n13\nfull-listener1\n4". Decoding parses
 * everything before it touches the buffer, so an incomplete message leaves the buffer as it was.
 */
#include "support/PeerProtocol.h"

#include <cstdlib>

namespace setup::test {
namespace {

// A decimal number ending in a line break at text[at...]; moves at past it.
bool ReadNumber(const std::string& text, std::size_t& at, std::size_t& number) {
  const std::size_t end = text.find('\n', at);
  // An empty number, or one longer than 9 digits, is rejected; this keeps number at or below
  // 999999999.
  if (end == std::string::npos || end == at || end - at > 9) return false;
  number = 0;
  for (std::size_t i = at; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    number = number * 10 + static_cast<std::size_t>(text[i] - '0');
  }
  at = end + 1;
  return true;
}

}  // namespace

std::string EncodeMessage(const std::vector<std::string>& fields) {
  std::string bytes = std::to_string(fields.size()) + "\n";
  for (const std::string& field : fields) bytes += std::to_string(field.size()) + "\n" + field;
  return bytes;
}

bool DecodeMessage(std::string& buffer, std::vector<std::string>& fields) {
  std::size_t at = 0, count = 0;
  if (!ReadNumber(buffer, at, count)) return false;
  std::vector<std::string> decoded;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t size = 0;
    // at is never past the buffer's end here, so the subtraction cannot wrap around; a field whose
    // bytes have not all arrived yet ends the decode.
    if (!ReadNumber(buffer, at, size) || buffer.size() - at < size) return false;
    decoded.push_back(buffer.substr(at, size));
    at += size;
  }
  // Only a complete message is removed; anything after it stays for the next call.
  buffer.erase(0, at);
  fields = std::move(decoded);
  return true;
}

}  // namespace setup::test
