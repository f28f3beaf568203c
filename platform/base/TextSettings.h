// The named text settings of a component, for walkers such as the translator that treat
// every component's texts alike: one table per component class, each name with the
// member it reads and writes, and one error for a name the table lacks.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/Exception.h"

namespace setup {

// A name that none of a component's text settings carries: a fault of the caller.
class EUnknownSetting : public Exception {
  using Exception::Exception;
};

template <typename Component>
class TextSettingTable {
 public:
  struct Setting {
    std::string_view name;
    std::string (*get)(const Component&);
    // A setter with effects of its own (naming an archive reads it) is called as such.
    void (*set)(Component&, std::string);
  };

  // A setting that is a text member of the component itself.
  template <std::string Component::*member>
  static constexpr Setting Member(std::string_view name) {
    return {name, [](const Component& c) { return c.*member; },
            [](Component& c, std::string text) { c.*member = std::move(text); }};
  }

  TextSettingTable(std::string_view className, std::initializer_list<Setting> settings)
      : className_(className), settings_(settings) {}

  // The names in the table's order.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const Setting& setting : settings_) names.emplace_back(setting.name);
    return names;
  }
  std::string Get(const Component& component, std::string_view name) const {
    return Find(name).get(component);
  }
  void Set(Component& component, std::string_view name, std::string text) const {
    Find(name).set(component, std::move(text));
  }

 private:
  const Setting& Find(std::string_view name) const {
    for (const Setting& setting : settings_)
      if (setting.name == name) return setting;
    throw EUnknownSetting(std::string(className_) + " has no text setting " + std::string(name));
  }

  std::string_view className_;
  std::vector<Setting> settings_;
};

}  // namespace setup
