// An independent reader of what a launcher says, by the rules desktops apply: the keys
// of the [Desktop Entry] group with the file's escapes undone, and the Exec line split
// into its arguments.
#pragma once

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace setup::test {

// The keys of the [Desktop Entry] group, values unescaped (\s \n \t \r \\).
inline std::map<std::string, std::string> DesktopEntryKeys(const std::string& text) {
  std::map<std::string, std::string> keys;
  std::istringstream lines(text);
  std::string line;
  bool inEntry = false;
  while (std::getline(lines, line)) {
    if (line.starts_with("[")) {
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    const auto equals = line.find('=');
    if (!inEntry || line.starts_with("#") || equals == std::string::npos) continue;
    std::string value;
    for (std::size_t i = equals + 1; i < line.size(); ++i) {
      char c = line[i];
      if (c == '\\' && i + 1 < line.size()) {
        const char e = line[++i];
        c = e == 's' ? ' ' : e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
      }
      value += c;
    }
    keys[line.substr(0, equals)] = value;
  }
  return keys;
}

// The arguments of an (unescaped) Exec value: blanks separate them, double quotes group,
// and inside quotes a backslash takes the next " ` $ or \ literally; "%%" is one "%".
// No value for an unclosed quote or a field code.
inline std::optional<std::vector<std::string>> ExecArguments(const std::string& exec) {
  std::vector<std::string> args;
  std::string arg;
  bool inArg = false, quoted = false;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else if (c == '\\' && i + 1 < exec.size() &&
                 std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos) {
        arg += exec[++i];
      } else {
        arg += c;
      }
    } else if (c == ' ' || c == '\t') {
      if (inArg) args.push_back(arg);
      arg.clear();
      inArg = false;
      continue;
    } else if (c == '"') {
      quoted = true;
    } else {
      arg += c;
    }
    inArg = true;
  }
  if (quoted) return std::nullopt;
  if (inArg) args.push_back(arg);
  for (std::string& a : args) {
    std::string plain;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i] == '%') {
        if (i + 1 >= a.size() || a[i + 1] != '%') return std::nullopt;
        ++i;
      }
      plain += a[i];
    }
    a = plain;
  }
  return args;
}

}  // namespace setup::test
