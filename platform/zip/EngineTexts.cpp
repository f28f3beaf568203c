#include "platform/zip/EngineTexts.h"

#include <optional>
#include <vector>

#include "platform/base/SysUtils.h"
#include "platform/base/Translate.h"

namespace setup {
namespace {

// Every message the engine reports, as it composes it; "%s" stands for an argument.
// TRANSLATORS: keep each %s: they hold names and the system's own texts.
constexpr const char* kMessages[] = {
    N_("Out of memory"),
    N_("Internal error"),
    N_("The extraction folder does not exist"),
    N_("Refused %s: it would be written outside the extraction folder"),
    N_("Refused %s: it would replace the extraction engine"),
    N_("Refused %s: it leads through a symbolic link"),
    N_("Refused %s: Windows cannot hold its name"),
    N_("Windows cannot hold the names of %s entries, which were passed over: %s"),
    N_("Refused archive %s: %s"),
    N_("Cannot open archive %s: %s"),
    N_("Cannot create %s: %s"),
    N_("Cannot write %s: %s"),
    N_("Cannot read %s: %s"),
    N_("Cannot replace %s: the file is read-only"),
    N_("Damaged entry %s: %s"),
    N_("Damaged entry: %s"),
    N_("Wrong password for %s"),
    N_("Unsupported compression method in %s"),
    N_("Unsupported encryption method in %s"),
};

// The reasons the engine gives inside a message ("Refused archive ...: <reason>",
// "Damaged entry ...: <reason>"); any other argument is a name or a text of the system
// or of the archive library, which stays as it is.
constexpr const char* kReasons[] = {
    N_("it holds two directories that differ"),
    N_("its directory cannot be read"),
    N_("entries %s and %s share their data"),
    N_("it holds more than the %s bytes it declares"),
    N_("size differs"),
};

// The arguments of text when it has the form of format. Each argument but the last ends
// at the first place where the rest of the form follows: a name seldom holds ": ", the
// system's texts often do.
std::optional<std::vector<std::string>> Match(std::string_view format, std::string_view text) {
  std::vector<std::string_view> literals;
  for (std::size_t at = 0;;) {
    const std::size_t hole = format.find("%s", at);
    literals.push_back(format.substr(at, hole == std::string_view::npos ? hole : hole - at));
    if (hole == std::string_view::npos) break;
    at = hole + 2;
  }
  const std::string_view first = literals.front(), last = literals.back();
  if (literals.size() == 1) {
    if (text != first) return std::nullopt;
    return std::vector<std::string>{};
  }
  if (text.size() < first.size() + last.size() || !text.starts_with(first) || !text.ends_with(last))
    return std::nullopt;
  const std::string_view inside =
      text.substr(first.size(), text.size() - first.size() - last.size());
  std::vector<std::string> arguments;
  std::size_t at = 0;
  for (std::size_t i = 1; i + 1 < literals.size(); ++i) {
    const std::size_t next = inside.find(literals[i], at);
    if (next == std::string_view::npos) return std::nullopt;
    arguments.emplace_back(inside.substr(at, next - at));
    at = next + literals[i].size();
  }
  arguments.emplace_back(inside.substr(at));
  return arguments;
}

template <std::size_t N>
std::optional<std::string> TranslateFrom(const char* const (&forms)[N], std::string_view text,
                                         bool reasonsInside) {
  for (const char* form : forms) {
    auto arguments = Match(form, text);
    if (!arguments) continue;
    std::vector<FormatArg> translated;
    for (auto& argument : *arguments) {
      if (reasonsInside) {
        if (auto reason = TranslateFrom(kReasons, argument, false)) argument = *reason;
      }
      translated.emplace_back(std::move(argument));
    }
    return FormatArgs(_(form), translated);
  }
  return std::nullopt;
}

}  // namespace

std::string TranslateEngineText(std::string_view text) {
  return TranslateFrom(kMessages, text, true).value_or(std::string(text));
}

}  // namespace setup
