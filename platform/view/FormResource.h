// The design of a window as data, the counterpart of a form resource: every component
// with its class, parent, place, texts and looks. Views are built from it and the
// translator walks it; nothing here draws.
#pragma once

#include <compare>
#include <string_view>
#include <vector>

namespace setup {

// A control of a design, as code addresses it: the design gives each control its
// identity, so that a control that does not exist is a compile error, not a silent miss.
struct ControlId {
  int value = 0;
  friend constexpr auto operator<=>(ControlId, ControlId) = default;
};

// What a control is to a wizard window, for the few that a view needs to find itself.
enum class ControlRole {
  None,
  PageContainer,
  NextButton,
  FinishButton,
  CancelButton,
};

enum class ControlKind {
  Form,
  Image,
  Notebook,  // page container; its pages are the Page entries whose parent it is
  Page,
  ButtonBar,
  Button,
  Label,
  RadioButton,
  CheckBox,
  Edit,
  NumericEdit,    // whole numbers only, right-aligned
  DriveList,      // the machine's fixed drives
  DirectoryEdit,  // text field with a folder chooser button
  ProgressBar,
  NonVisual,  // a component without a window of its own
};

struct ComponentDesign {
  ControlId id = {};
  std::string_view name;
  std::string_view className;  // the component's class, e.g. "TLabel"
  ControlKind kind;
  std::string_view parent;  // the control it sits on; "" for the form itself
  int left = 0, top = 0, width = 0, height = 0;
  // The design text: caption or field text, in the design language. Pages carry their
  // identifier here.
  std::string_view text = {};
  int tabOrder = -1;  // -1: takes no part in the tab order
  // For a label: the control it names, which takes its caption as its accessible name.
  std::string_view focusControl = {};
  // For a label: the control it explains, which takes its caption as its description.
  std::string_view describedControl = {};
  bool visible = true;
  bool heading = false;  // bold, larger font
  bool wraps = false;    // breaks its text into lines within its box
  bool red = false;      // red text
  bool checked = false;  // radio button selected / check box ticked at creation
  ControlRole role = ControlRole::None;
};

struct FormResource {
  std::vector<ComponentDesign> components;  // the form first, then in creation order

  // The pages of a notebook, in page order.
  std::vector<const ComponentDesign*> PagesOf(std::string_view notebook) const;
  // The controls whose parent is the named one, in design order.
  std::vector<const ComponentDesign*> ChildrenOf(std::string_view parent) const;
  // The control with that identity or role; nullptr when the design has none.
  const ComponentDesign* Find(ControlId id) const;
  const ComponentDesign* WithRole(ControlRole role) const;
};

// The class and its ancestors up to TPersistent, most derived first, for the classes
// that a form resource of this program holds (unknown classes give just themselves).
std::vector<std::string_view> ClassChain(std::string_view className);

}  // namespace setup
