// The window's language: the catalogues below the program's folder with the translator
// and its ignore rules, and the one window translator, which walks the window over its
// design table and the view, so that every platform translates the same texts.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/gettext/ComponentTranslator.h"
#include "platform/gettext/Gettext.h"
#include "platform/gettext/Translatable.h"
#include "platform/http/IdHTTP.h"
#include "platform/view/FormResource.h"
#include "platform/view/WizardView.h"
#include "platform/zip/ZipMaster.h"
#include "shelllink/ShellLink.h"
#include "wizard/IWindowLanguage.h"

namespace setup {

// The texts of the window that are never translated.
void SetTranslationIgnoreRules(ComponentTranslator& translator);

// What the toolkit translates of its own (the buttons of its message boxes), for as long
// as it lives; each platform's own.
class ToolkitTexts {
 public:
  virtual ~ToolkitTexts() = default;
};
std::unique_ptr<ToolkitTexts> TranslateToolkitTexts(Gettext& catalogues);
// The box that tells of a catalogue that cannot be used; each platform's own.
void ShowTranslationWarning(const std::string& text);

// The translation platform: the catalogues below the program's folder, the lookup behind
// every translated text, the toolkit's own texts, and the window translator with its
// ignore rules.
class TranslationPlatform {
 public:
  explicit TranslationPlatform(const std::filesystem::path& programFolder);
  ~TranslationPlatform();
  TranslationPlatform(const TranslationPlatform&) = delete;
  TranslationPlatform& operator=(const TranslationPlatform&) = delete;

  Gettext& Catalogues() { return gettext_; }
  ComponentTranslator& Translator() { return translator_; }
  const std::filesystem::path& ProgramFolder() const { return programFolder_; }

 private:
  std::filesystem::path programFolder_;
  Gettext gettext_;
  ComponentTranslator translator_;
  std::unique_ptr<ToolkitTexts> toolkit_;
};

// The window's components with text settings of their own.
struct WindowComponents {
  TIdHTTP& http;
  TZipMaster& zip;
  TShellLink& shellLink;
};

// The window's language as the wizard sets it: the catalogues follow, and the window's
// texts, the design texts being the keys, so that translating again after a change of
// language gives the texts of the new one.
class WindowLanguage final : public IWindowLanguage {
 public:
  WindowLanguage(TranslationPlatform& translation, const FormResource& design, IWizardView& view,
                 const WindowComponents& owned);
  ~WindowLanguage() override;
  WindowLanguage(const WindowLanguage&) = delete;
  WindowLanguage& operator=(const WindowLanguage&) = delete;

  void UseLanguage(const std::string& code) override;
  void TranslateWindow() override;
  void RetranslateWindow() override;

  // From now on each change of language is logged.
  void Created() { created_ = true; }
  // The language of the window as the log shows it.
  std::string LogText(const std::string& code) const;

 private:
  TranslationPlatform& translation_;
  IWizardView& view_;
  std::unique_ptr<Translatable> window_;
  bool created_ = false;
};

}  // namespace setup
