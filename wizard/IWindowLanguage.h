// The window's language as the wizard uses it: the language set, and the window's texts
// translated into it.
#pragma once

#include <string>

namespace setup {

class IWindowLanguage {
 public:
  virtual ~IWindowLanguage() = default;
  virtual void UseLanguage(const std::string& code) = 0;
  // Translates every text of the window and remembers each design text.
  virtual void TranslateWindow() = 0;
  // Sets every remembered text to its translation, when the language has changed since
  // the window was last translated.
  virtual void RetranslateWindow() = 0;
};

}  // namespace setup
