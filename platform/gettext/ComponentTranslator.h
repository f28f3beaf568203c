// Translates a whole window at once and again in another language, always from the
// design texts it remembered the first time, never from a translation.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gettext/Gettext.h"
#include "platform/gettext/IgnoreRules.h"
#include "platform/gettext/Translatable.h"

namespace setup {

class ComponentTranslator {
 public:
  explicit ComponentTranslator(Gettext& gettext) : gettext_(gettext) {}

  // Rules are meant to be set before the first window is translated.
  void TP_GlobalIgnoreClass(std::string_view className) { rules_.IgnoreClass(className); }
  void TP_GlobalIgnoreClassProperty(std::string_view className, std::string_view propertyName) {
    rules_.IgnoreClassProperty(className, propertyName);
  }

  // Replaces every non-empty, writable, not ignored text of root and of everything it
  // owns by its translation in the current language, remembering each design text.
  // The objects must stay alive for as long as root may be translated again.
  void TranslateComponent(Translatable& root);
  // Sets every remembered text to the translation of its design text, when the current
  // language differs from the one root was last translated in.
  void RetranslateComponent(Translatable& root);
  // Lets go of what was remembered for root, which is about to go away: a root made
  // later at the same address must not meet texts of objects that no longer exist.
  void ForgetComponent(const Translatable& root) { memories_.erase(&root); }

 private:
  struct Setting {
    Translatable* object;
    std::string property;
    Translatable::Kind kind;
    std::vector<std::string> design;  // one line for a Text setting
  };
  struct Memory {
    std::string language;
    std::vector<Setting> settings;
    std::map<std::pair<const Translatable*, std::string>, std::size_t> index;
  };

  void Walk(Translatable& object, bool isComponent, Memory& memory,
            std::set<const Translatable*>& visited);
  void Remember(Translatable& object, const Translatable::Property& property, Memory& memory);
  void Apply(const Setting& setting);

  Gettext& gettext_;
  IgnoreRules rules_;
  std::map<const Translatable*, Memory> memories_;
};

}  // namespace setup
