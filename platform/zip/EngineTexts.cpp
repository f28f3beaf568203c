#include "platform/zip/EngineTexts.h"

#include <optional>
#include <vector>

#include "engine/EngineMessages.h"
#include "platform/base/SysUtils.h"
#include "platform/base/Translate.h"

namespace setup {
namespace {

// The arguments of text when it has the form of format. Each argument but the last ends
// at the first place where the rest of the form follows: a name seldom holds ": ", and
// whatever follows the last one (a list of names) may.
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

// An argument that is one of the engine's reasons is said in the language too; names and
// numbers stay as they are.
template <std::size_t N>
std::optional<std::string> TranslateFrom(const char* const (&forms)[N], std::string_view text,
                                         bool reasonsInside) {
  for (const char* form : forms) {
    auto arguments = Match(form, text);
    if (!arguments) continue;
    std::vector<FormatArg> translated;
    for (auto& argument : *arguments) {
      if (reasonsInside) {
        if (auto reason = TranslateFrom(engine::text::kReasons, argument, false))
          argument = *reason;
      }
      translated.emplace_back(std::move(argument));
    }
    return FormatArgs(_(form), translated);
  }
  return std::nullopt;
}

}  // namespace

std::string TranslateEngineText(std::string_view text) {
  return TranslateFrom(engine::text::kMessages, text, true).value_or(std::string(text));
}

std::string LoadReasonText(int error) {
  const std::string reason = engine::text::SystemReason(error);
  return TranslateFrom(engine::text::kReasons, reason, false).value_or(reason);
}

std::string SystemCodeText(unsigned long code) {
  return Format(_(engine::text::kSystemError), std::to_string(code));
}

std::string NotALibraryText() {
  return _(N_("the system cannot load it as a program library"));
}

std::string MissingLibraryText() {
  return _(N_("a library it needs is missing"));
}

}  // namespace setup
