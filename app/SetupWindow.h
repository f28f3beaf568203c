// The parts of start-up that tests repeat: the translation platform with its ignore
// rules, and the window with its components, settings and handlers.
#pragma once

#include <QTranslator>
#include <filesystem>
#include <memory>
#include <string>

#include "app/StartupShared.h"
#include "app/WindowTranslation.h"
#include "app/WineEnvironment.h"
#include "install/InstallSteps.h"
#include "platform/base/FileSystem.h"
#include "platform/gettext/ComponentTranslator.h"
#include "platform/gettext/Gettext.h"
#include "platform/http/IdHTTP.h"
#include "platform/log/SetupLog.h"
#include "platform/qt/QtWizardView.h"
#include "platform/shelllink/ShellLinkObject.h"
#include "platform/zip/ZipMaster.h"
#include "shelllink/ShellLink.h"
#include "wizard/LanguageChoice.h"
#include "wizard/ufrmMain.h"

namespace setup {

// The translation platform: catalogues below the program's folder, the lookup behind
// every translated text, Qt's own texts, and the window translator with its rules.
class TranslationPlatform {
 public:
  explicit TranslationPlatform(const std::filesystem::path& programFolder);
  ~TranslationPlatform();

  Gettext& Catalogues() { return gettext_; }
  ComponentTranslator& Translator() { return translator_; }
  // Whether a catalogue for the language lies where the platform looks for it.
  bool HasCatalogue(const std::string& code) const;
  const std::filesystem::path& ProgramFolder() const { return programFolder_; }

 private:
  std::filesystem::path programFolder_;
  Gettext gettext_;
  ComponentTranslator translator_;
  std::unique_ptr<QTranslator> qtTexts_;
};

// What the build fixes.
struct BuildConfiguration {
  ServerSettings server;
  std::string archivePassword;
};

// The configuration compiled into this program.
BuildConfiguration CompiledConfiguration();

// The setup log of this run in the prefix's temporary folder, with the archive password
// masked; a closed log when no folder can take it.
std::unique_ptr<SetupLog> OpenSetupLog(const FileSystem& files, const BuildConfiguration& build);

// The one wizard window: the view, the components it owns, the logic and the steps,
// wired together and created (its creation handler has run).
class SetupWindow final : private LanguagePlatform {
 public:
  // files: the prefix's drives, read again once Wine has made the prefix.
  SetupWindow(FileSystem& files, TranslationPlatform& translation, const BuildConfiguration& build);
  ~SetupWindow() override;

  QtWizardView& View() { return view_; }
  TfrmMain& Form() { return form_; }
  TIdHTTP& Http() { return http_; }
  TZipMaster& Zip() { return zip_; }
  TShellLink& ShellLink() { return shellLink_; }

 private:
  // LanguagePlatform
  void UseLanguage(const std::string& code) override;
  void TranslateWindow() override;
  void RetranslateWindow() override;

  // The language of the window as the log shows it.
  std::string LanguageLogText(const std::string& code) const;

  TranslationPlatform& translation_;
  bool created_ = false;  // the start has been logged; language changes are logged after it
  TIdHTTP http_;
  TZipMaster zip_;
  ShellLinkObjectFactory linkFactory_;
  TShellLink shellLink_;
  QtWizardView view_;
  WindowTranslation translatable_;
  InstallSteps steps_;
  WineEnvironment windows_;
  TfrmMain form_;
};

}  // namespace setup
