#include "platform/gettext/Gettext.h"

#include <utility>

#include "platform/base/Translate.h"

namespace setup {
namespace {

constexpr std::string_view kDomainFile = "default.mo";

std::filesystem::path CatalogPath(const std::filesystem::path& base, std::string_view code) {
  return base / "locale" / std::string(code) / "LC_MESSAGES" / std::string(kDomainFile);
}

}  // namespace

Gettext::Gettext(std::filesystem::path baseFolder, WarningHook warn)
    : baseFolder_(std::move(baseFolder)), warn_(std::move(warn)) {}

Gettext::~Gettext() {
  if (installed_) SetTranslationFunction({});
}

void Gettext::UseLanguage(std::string_view code) {
  language_ = std::string(code);
  catalog_.reset();
  tried_ = false;
}

std::string Gettext::gettext(std::string_view key) {
  const auto translation = Find(key);
  return translation ? *translation : std::string(key);
}

std::optional<std::string> Gettext::Find(std::string_view key) {
  const MoCatalog* catalog = Catalog();
  if (catalog == nullptr) return std::nullopt;
  const auto translation = catalog->Lookup(key);
  if (!translation) return std::nullopt;
  return std::string(*translation);
}

void Gettext::Install() {
  SetTranslationFunction([this](std::string_view key) { return gettext(key); });
  installed_ = true;
}

const MoCatalog* Gettext::Catalog() {
  if (refused_) return nullptr;
  if (!tried_) {
    tried_ = true;
    catalog_ = Open();
  }
  return catalog_ ? &*catalog_ : nullptr;
}

// The full code first, then its first two characters; a file that exists but is
// unusable still ends the search, so a broken catalogue is never silently replaced.
// Without a file, the program's own catalogue of the code serves, when it has one.
std::optional<MoCatalog> Gettext::Open() {
  if (language_.empty()) return std::nullopt;
  std::filesystem::path file = CatalogPath(baseFolder_, language_);
  std::error_code error;
  const std::string_view shortCode = std::string_view(language_).substr(0, 2);
  if (!std::filesystem::exists(file, error) && language_.size() > 2) {
    file = CatalogPath(baseFolder_, shortCode);
  }
  if (builtIn_ && !std::filesystem::exists(file, error)) {
    auto bytes = builtIn_(language_);
    if (!bytes && language_.size() > 2) bytes = builtIn_(shortCode);
    return bytes ? MoCatalog::Parse(*bytes) : std::nullopt;
  }
  auto catalog = MoCatalog::Load(file);
  if (catalog && !catalog->DeclaresUtf8()) {
    // Texts in another character set would show garbled; better the design texts for
    // the whole run. The warning is not translated: its catalogue is the one refused.
    refused_ = true;
    if (warn_) {
      warn_("The translation catalogue " + file.string() +
            " does not declare the UTF-8 character set and cannot be used. "
            "The program continues without translation.");
    }
    return std::nullopt;
  }
  return catalog;
}

}  // namespace setup
