// Which settings of a window the component translator leaves alone: whole classes,
// properties of a class, and the names of components and collections.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace setup {

class IgnoreRules {
 public:
  // Starts with the rules that always hold: "Name" of every component and "PropName"
  // of every collection.
  IgnoreRules();

  // Both apply to the class and to every class derived from it. Class and property
  // names compare without regard to letter case, as identifiers do in the design.
  void IgnoreClass(std::string_view className);
  void IgnoreClassProperty(std::string_view className, std::string_view propertyName);

  bool IgnoresObject(const std::vector<std::string>& classChain) const;
  // isComponent: the object is the walked root or one of the components it owns.
  bool IgnoresProperty(const std::vector<std::string>& classChain, std::string_view property,
                       bool isComponent) const;

 private:
  struct ClassProperty {
    std::string className;
    std::string property;
  };
  std::vector<std::string> classes_;
  std::vector<ClassProperty> properties_;
};

}  // namespace setup
