// A window and its parts as the component translator walks them, without any toolkit:
// objects with a class chain, named text settings, sub-objects and owned components.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace setup {

class Translatable {
 public:
  enum class Kind {
    Text,    // one text
    Lines,   // a list of texts, translated line by line
    Object,  // a sub-object reached through the property (a font, request settings)
  };
  struct Property {
    std::string name;
    Kind kind = Kind::Text;
    bool writable = true;
  };

  virtual ~Translatable() = default;

  // The object's class and its ancestors, most derived first, e.g. {"TLabel",
  // "TCustomLabel", "TGraphicControl", "TControl", "TComponent", "TPersistent"}.
  virtual std::vector<std::string> ClassChain() const = 0;
  virtual std::vector<Property> Properties() const = 0;

  virtual std::string GetText(std::string_view /*property*/) const { return {}; }
  virtual void SetText(std::string_view /*property*/, const std::string& /*text*/) {}
  virtual std::vector<std::string> GetLines(std::string_view /*property*/) const { return {}; }
  virtual void SetLines(std::string_view /*property*/, const std::vector<std::string>& /*lines*/) {}
  // The object held by an Object property; nullptr when it holds none.
  virtual Translatable* SubObject(std::string_view /*property*/) { return nullptr; }

  // The components this one owns (a window owns its controls).
  virtual std::vector<Translatable*> Components() { return {}; }
  // The items of a collection.
  virtual std::vector<Translatable*> CollectionItems() { return {}; }
};

}  // namespace setup
