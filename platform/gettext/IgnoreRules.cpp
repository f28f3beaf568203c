/*
 * Holds the rules, compared without regard to ASCII letter case, that decide which objects and
 * properties a walk over a window leaves alone. A rule names a class, and IgnoresObject and
 * IgnoresProperty test it against every entry of the object's class chain, so a rule for an
 * ancestor covers all classes derived from it. The constructor seeds two property rules, and
 * IgnoreClass and IgnoreClassProperty append more; a repeated rule is kept but changes no answer.
 */
#include "platform/gettext/IgnoreRules.h"

#include <algorithm>

#include "platform/base/NoCase.h"

namespace setup {
namespace {

// An empty chain never matches, so an object that reports no classes is caught by no class rule.
bool InChain(const std::vector<std::string>& classChain, std::string_view className) {
  return std::any_of(classChain.begin(), classChain.end(),
                     [&](const std::string& c) { return EqualsNoCase(c, className); });
}

}  // namespace

IgnoreRules::IgnoreRules() {
  IgnoreClassProperty("TComponent", "Name");
  IgnoreClassProperty("TCollection", "PropName");
}

void IgnoreRules::IgnoreClass(std::string_view className) {
  classes_.emplace_back(className);
}

void IgnoreRules::IgnoreClassProperty(std::string_view className, std::string_view propertyName) {
  properties_.push_back({std::string(className), std::string(propertyName)});
}

bool IgnoreRules::IgnoresObject(const std::vector<std::string>& classChain) const {
  return std::any_of(classes_.begin(), classes_.end(),
                     [&](const std::string& c) { return InChain(classChain, c); });
}

bool IgnoreRules::IgnoresProperty(const std::vector<std::string>& classChain,
                                  std::string_view property, bool isComponent) const {
  // A component's "Name" is skipped whatever its class chain holds.
  if (isComponent && EqualsNoCase(property, "Name")) return true;
  return std::any_of(properties_.begin(), properties_.end(), [&](const ClassProperty& rule) {
    // Both halves must hold: the rule {"TCollection", "PropName"} applies to the chain
    // {"TMyItems", "TCollection", "TPersistent"} with the property "propname", but not to another
    // property of that chain.
    return EqualsNoCase(rule.property, property) && InChain(classChain, rule.className);
  });
}

}  // namespace setup
