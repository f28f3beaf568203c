// The wizard window as the component translator sees it: the form, every control it
// owns with its caption or text, font and page list, and the non-visual components
// with their own text settings.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gettext/Translatable.h"
#include "platform/http/IdHTTP.h"
#include "platform/qt/QtWizardView.h"
#include "platform/view/FormResource.h"
#include "platform/zip/ZipMaster.h"
#include "shelllink/ShellLink.h"

namespace setup {

class WindowTranslation final : public Translatable {
 public:
  WindowTranslation(const FormResource& design, QtWizardView& view, TIdHTTP& http, TZipMaster& zip,
                    TShellLink& shellLink);
  ~WindowTranslation() override;

  std::vector<std::string> ClassChain() const override;
  std::vector<Property> Properties() const override;
  std::string GetText(std::string_view property) const override;
  void SetText(std::string_view property, const std::string& text) override;
  Translatable* SubObject(std::string_view property) override;
  std::vector<Translatable*> Components() override;

 private:
  std::unique_ptr<Translatable> form_;  // the form's own settings
  std::vector<std::unique_ptr<Translatable>> components_;
};

}  // namespace setup
