/*
 * Lookups over a design's component list, each a linear scan that keeps design order, and a fixed
 * table that gives a class's chain of ancestors. The lookups return pointers into components,
 * which stay valid only while that vector is left unchanged.
 */
#include "platform/view/FormResource.h"

#include <utility>

namespace setup {

// Only Page entries count, so any other control placed on the notebook is left out.
std::vector<const ComponentDesign*> FormResource::PagesOf(std::string_view notebook) const {
  std::vector<const ComponentDesign*> pages;
  for (const auto& c : components)
    if (c.kind == ControlKind::Page && c.parent == notebook) pages.push_back(&c);
  return pages;
}

std::vector<const ComponentDesign*> FormResource::ChildrenOf(std::string_view parent) const {
  std::vector<const ComponentDesign*> children;
  // Unnamed entries and the form itself are skipped; the form's parent is "", so ChildrenOf("")
  // does not return it.
  for (const auto& c : components)
    if (c.parent == parent && !c.name.empty() && c.kind != ControlKind::Form)
      children.push_back(&c);
  return children;
}

const ComponentDesign* FormResource::Find(ControlId id) const {
  // The first control with that id wins.
  for (const auto& c : components)
    if (c.id == id) return &c;
  return nullptr;
}

const ComponentDesign* FormResource::WithRole(ControlRole role) const {
  for (const auto& c : components)
    if (role != ControlRole::None && c.role == role) return &c;
  return nullptr;
}

std::vector<std::string_view> ClassChain(std::string_view className) {
  // Each class with its direct ancestor.
  static constexpr std::pair<std::string_view, std::string_view> kParents[] = {
      {"TPersistent", ""},
      {"TComponent", "TPersistent"},
      {"TControl", "TComponent"},
      {"TWinControl", "TControl"},
      {"TGraphicControl", "TControl"},
      {"TScrollingWinControl", "TWinControl"},
      {"TCustomForm", "TScrollingWinControl"},
      {"TForm", "TCustomForm"},
      {"TfrmMain", "TForm"},
      {"TImage", "TGraphicControl"},
      {"TCustomLabel", "TGraphicControl"},
      {"TLabel", "TCustomLabel"},
      {"TCustomControl", "TWinControl"},
      {"TNotebook", "TCustomControl"},
      {"TPage", "TCustomControl"},
      {"TJvSpeedBar", "TCustomPanel"},
      {"TCustomPanel", "TCustomControl"},
      {"TButtonControl", "TWinControl"},
      {"TButton", "TButtonControl"},
      {"TRadioButton", "TButtonControl"},
      {"TCustomCheckBox", "TButtonControl"},
      {"TCheckBox", "TCustomCheckBox"},
      {"TCustomEdit", "TWinControl"},
      {"TEdit", "TCustomEdit"},
      {"TJvCustomValidateEdit", "TCustomEdit"},
      {"TJvValidateEdit", "TJvCustomValidateEdit"},
      {"TJvCustomComboEdit", "TCustomEdit"},
      {"TJvDirectoryEdit", "TJvCustomComboEdit"},
      {"TCustomComboBox", "TWinControl"},
      {"TJvDriveCombo", "TCustomComboBox"},
      {"TProgressBar", "TWinControl"},
      {"TIdHTTP", "TIdCustomHTTP"},
      {"TIdCustomHTTP", "TIdComponent"},
      {"TIdComponent", "TComponent"},
      {"TZipMaster", "TComponent"},
      {"TShellLink", "TComponent"},
      {"TFont", "TGraphicsObject"},
      {"TGraphicsObject", "TPersistent"},
      {"TStrings", "TPersistent"},
      {"TIdHTTPRequest", "TIdRequestHeaderInfo"},
      {"TIdRequestHeaderInfo", "TIdEntityHeaderInfo"},
      {"TIdEntityHeaderInfo", "TPersistent"},
      {"TIdProxyConnectionInfo", "TPersistent"},
  };
  std::vector<std::string_view> chain;
  std::string_view current = className;
  // Follows the ancestor links until a class has no entry or reaches the root's empty ancestor;
  // the cap of 16 entries ends the walk even if the table loops. "TLabel" gives TLabel,
  // TCustomLabel, TGraphicControl, TControl, TComponent, TPersistent, and an unknown class gives
  // just itself.
  while (!current.empty() && chain.size() < 16) {
    chain.push_back(current);
    std::string_view parent;
    for (const auto& [name, base] : kParents)
      if (name == current) parent = base;
    current = parent;
  }
  return chain;
}

}  // namespace setup
