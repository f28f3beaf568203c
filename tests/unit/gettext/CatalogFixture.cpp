/*
 * Builds MO catalogues for the tests, either by writing .po text and running msgfmt on it or by
 * laying out the binary format directly. Both ways put a header entry declaring the charset first,
 * then the entries in the given order.
 */
#include "unit/gettext/CatalogFixture.h"

#include <cstdint>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace setup::test {
namespace {

// Quotes text as a .po string: a quote or backslash gets a backslash in front, a newline becomes
// \n, and other bytes pass through raw.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

// Stores value little-endian in the four bytes starting at at, which must already exist in bytes.
void PutWord(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xff);
  }
}

}  // namespace

bool CompileCatalog(const std::filesystem::path& mo, const std::vector<PoEntry>& entries,
                    const std::vector<std::string>& msgfmtOptions, const std::string& charset) {
  std::string po = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=" + charset +
                   "\\n\"\n\"Content-Transfer-Encoding: 8bit\\n\"\n\n";
  for (const PoEntry& entry : entries) {
    if (!entry.context.empty()) po += "msgctxt " + Quoted(entry.context) + "\n";
    po += "msgid " + Quoted(entry.key) + "\nmsgstr " + Quoted(entry.translation) + "\n\n";
  }
  std::filesystem::create_directories(mo.parent_path());
  // The .po source sits beside mo and is removed whether or not msgfmt succeeded.
  const std::filesystem::path source = mo.string() + ".po";
  WriteFile(source, po);
  std::vector<std::string> argv = {"msgfmt"};
  argv.insert(argv.end(), msgfmtOptions.begin(), msgfmtOptions.end());
  argv.insert(argv.end(), {"-o", mo.string(), source.string()});
  const bool ok = RunCommand(argv) == 0;
  std::filesystem::remove(source);
  return ok;
}

std::filesystem::path CatalogPath(const std::filesystem::path& base, const std::string& code) {
  return base / "locale" / code / "LC_MESSAGES" / "default.mo";
}

std::string MoBytes(const std::vector<PoEntry>& entries) {
  std::vector<PoEntry> all = {{"", "Content-Type: text/plain; charset=UTF-8\n"}};
  all.insert(all.end(), entries.begin(), entries.end());
  const std::size_t count = all.size();
  const std::size_t originals = 28;
  // The 28-byte header leaves revision and hash-table size and offset at zero; two tables of 8
  // bytes per entry follow it, then the strings. With one entry, count is 2, translations is 44
  // and the strings start at 60.
  const std::size_t translations = originals + 8 * count;
  std::string bytes(translations + 8 * count, '\0');
  PutWord(bytes, 0, 0x950412de);
  PutWord(bytes, 8, static_cast<std::uint32_t>(count));
  PutWord(bytes, 12, static_cast<std::uint32_t>(originals));
  PutWord(bytes, 16, static_cast<std::uint32_t>(translations));
  const auto add = [&bytes](std::size_t entry, const std::string& text) {
    PutWord(bytes, entry, static_cast<std::uint32_t>(text.size()));
    // The offset is where the string starts, the buffer's size before it is appended; a zero byte
    // follows each string.
    PutWord(bytes, entry + 4, static_cast<std::uint32_t>(bytes.size()));
    bytes += text;
    bytes += '\0';
  };
  for (std::size_t i = 0; i < count; ++i) {
    // A context is joined to its key with the 0x04 byte, the form gettext looks it up in.
    const std::string key =
        all[i].context.empty() ? all[i].key : all[i].context + '\x04' + all[i].key;
    add(originals + 8 * i, key);
  }
  for (std::size_t i = 0; i < count; ++i) add(translations + 8 * i, all[i].translation);
  return bytes;
}

}  // namespace setup::test
