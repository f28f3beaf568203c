// The translation platform: the current language, its catalogue below the program's
// folder, and the lookup that setup::_() uses once installed.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/gettext/MoCatalog.h"

namespace setup {

class Gettext {
 public:
  // Receives the text of a warning the user must see (a refused catalogue).
  using WarningHook = std::function<void(const std::string&)>;

  // Catalogues are looked for as locale/<code>/LC_MESSAGES/default.mo below baseFolder.
  explicit Gettext(std::filesystem::path baseFolder, WarningHook warn = {});
  ~Gettext();
  Gettext(const Gettext&) = delete;
  Gettext& operator=(const Gettext&) = delete;

  void SetWarningHook(WarningHook warn) { warn_ = std::move(warn); }

  // The bytes of a catalogue that the program carries for a language code, or nothing.
  using BuiltInCatalogues = std::function<std::optional<std::string_view>(std::string_view code)>;
  // Catalogues that serve when the folder holds none for the language: a file there is
  // still read first, so that a corrected catalogue beside the program wins.
  void SetBuiltInCatalogues(BuiltInCatalogues builtIn) { builtIn_ = std::move(builtIn); }

  // Every later lookup uses the catalogue of code, opened at the first lookup.
  void UseLanguage(std::string_view code);
  const std::string& CurrentLanguage() const { return language_; }

  // The translation of key in the current language, or key itself.
  std::string gettext(std::string_view key);
  // The translation of key when the current catalogue has one.
  std::optional<std::string> Find(std::string_view key);

  // Makes setup::_() translate through this object until it is destroyed.
  void Install();

 private:
  const MoCatalog* Catalog();
  std::optional<MoCatalog> Open();

  std::filesystem::path baseFolder_;
  WarningHook warn_;
  BuiltInCatalogues builtIn_;
  std::string language_;
  bool tried_ = false;
  bool refused_ = false;
  bool installed_ = false;
  std::optional<MoCatalog> catalog_;
};

}  // namespace setup
