/*
 * Presents the wizard window to the component translator as a tree of Translatable objects, and
 * drives its translation. WindowSettings stands for the form: its own properties come from the
 * first design entry. Its components are a ControlSettings for each visible control and a
 * SettingGroup tree for each known non-visual component. Control texts are read from and written
 * to the view, and component settings go through each component's TextSettings table. Names, fonts
 * and page lists live only in these objects. WindowLanguage owns the tree, hands it to the
 * platform's translator, and withdraws it again when destroyed.
 */
#include "app/WindowLanguage.h"

#include <functional>
#include <map>

#include "app/RunLog.h"
#include "platform/gettext/ProgramCatalogues.h"
#include "platform/log/SetupLog.h"

namespace setup {
namespace {

// ClassChain yields views, so they are copied into strings the vector owns.
std::vector<std::string> Chain(std::string_view className) {
  std::vector<std::string> chain;
  for (std::string_view c : setup::ClassChain(className)) chain.emplace_back(c);
  return chain;
}

// A control's font as a setting object: its name is the only text it has. The window
// draws with the designed font, whatever the setting says.
class FontSettings final : public Translatable {
 public:
  std::vector<std::string> ClassChain() const override { return Chain("TFont"); }
  std::vector<Property> Properties() const override { return {{"Name", Kind::Text, true}}; }
  // Only this string changes; the view keeps drawing with the designed font.
  std::string GetText(std::string_view) const override { return name_; }
  void SetText(std::string_view, const std::string& text) override { name_ = text; }

 private:
  std::string name_ = "Tahoma";
};

// A control of the window: its name, its caption (or field text), its font and, for the
// page container, its list of page identifiers.
class ControlSettings final : public Translatable {
 public:
  ControlSettings(const FormResource& design, const ComponentDesign& control, IWizardView& view)
      : control_(control), view_(view) {
    // Only a notebook gets a page list, filled with each page's designed text in the order PagesOf
    // returns them.
    if (control.kind == ControlKind::Notebook)
      for (const auto* page : design.PagesOf(control.name)) pages_.emplace_back(page->text);
  }

  std::vector<std::string> ClassChain() const override { return Chain(control_.className); }
  std::vector<Property> Properties() const override {
    // Name is always listed first, but GetText answers it with the designed name and SetText
    // ignores it, so a control is never renamed. HelpKeyword and ImeName read as empty, and writes
    // to them are dropped.
    std::vector<Property> properties{{"Name", Kind::Text, true}};
    if (HasText()) properties.push_back({TextProperty(), Kind::Text, true});
    properties.push_back({"HelpKeyword", Kind::Text, true});
    properties.push_back({"ImeName", Kind::Text, true});
    properties.push_back({"Font", Kind::Object, true});
    if (control_.kind == ControlKind::Notebook) properties.push_back({"Pages", Kind::Lines, true});
    return properties;
  }
  std::string GetText(std::string_view property) const override {
    if (property == "Name") return std::string(control_.name);
    // The text is read back from the view, so retranslating sees what is shown now rather than the
    // design.
    if (property == TextProperty()) return view_.Text(control_.id);
    return {};
  }
  void SetText(std::string_view property, const std::string& text) override {
    if (property == TextProperty()) view_.SetText(control_.id, text);
  }
  // The page identifiers; the pages keep their designed ones whatever the list says.
  std::vector<std::string> GetLines(std::string_view property) const override {
    return property == "Pages" ? pages_ : std::vector<std::string>{};
  }
  void SetLines(std::string_view property, const std::vector<std::string>& lines) override {
    // The list is stored only here, so no page is renamed.
    if (property == "Pages") pages_ = lines;
  }
  Translatable* SubObject(std::string_view property) override {
    return property == "Font" ? &font_ : nullptr;
  }

 private:
  // These kinds have a caption or a field text. Every other kind offers no text property.
  bool HasText() const {
    switch (control_.kind) {
      case ControlKind::Form:
      case ControlKind::Button:
      case ControlKind::Label:
      case ControlKind::RadioButton:
      case ControlKind::CheckBox:
      case ControlKind::Edit:
      case ControlKind::NumericEdit:
      case ControlKind::DirectoryEdit:
        return true;
      default:
        return false;
    }
  }
  // Field kinds use Text and all others use Caption: an Edit answers to "Text", a Button to
  // "Caption".
  std::string TextProperty() const {
    const bool field = control_.kind == ControlKind::Edit ||
                       control_.kind == ControlKind::NumericEdit ||
                       control_.kind == ControlKind::DirectoryEdit;
    return field ? "Text" : "Caption";
  }

  const ComponentDesign& control_;
  IWizardView& view_;
  FontSettings font_;
  std::vector<std::string> pages_;
};

// The text settings of a non-visual component, grouped by their first name part into
// sub-objects ("Request.Accept" is "Accept" of the object under "Request").
class SettingGroup final : public Translatable {
 public:
  using Getter = std::function<std::string(const std::string&)>;
  using Setter = std::function<void(const std::string&, const std::string&)>;

  SettingGroup(std::vector<std::string> chain, std::string prefix, std::vector<std::string> paths,
               const std::map<std::string, std::string>& groupClasses, Getter get, Setter set)
      : chain_(std::move(chain)), prefix_(std::move(prefix)), get_(get), set_(set) {
    // Paths are split at their first dot. {"Name", "Request.Accept", "ProxyParams.ProxyServer"}
    // gives the text Name and the groups Request {Accept} and ProxyParams {ProxyServer}, and a
    // path such as "A.B.C" splits again in the group below.
    std::map<std::string, std::vector<std::string>> nested;
    for (const auto& path : paths) {
      const auto dot = path.find('.');
      if (dot == std::string::npos) {
        texts_.push_back(path);
      } else {
        nested[path.substr(0, dot)].push_back(path.substr(dot + 1));
      }
    }
    // std::map keeps the groups sorted by name, which fixes their order in Properties.
    for (auto& [name, rest] : nested) {
      // The class is looked up by the full dotted path, so "Request" at the top level finds
      // TIdHTTPRequest. A group that is not listed falls back to TPersistent.
      const auto known = groupClasses.find(prefix_ + name);
      auto groupChain = known == groupClasses.end() ? Chain("TPersistent") : Chain(known->second);
      groups_.emplace(name,
                      std::make_unique<SettingGroup>(std::move(groupChain), prefix_ + name + ".",
                                                     std::move(rest), groupClasses, get, set));
    }
  }

  std::vector<std::string> ClassChain() const override { return chain_; }
  std::vector<Property> Properties() const override {
    std::vector<Property> properties;
    // Plain texts come first, in table order, followed by one object property for each group.
    for (const auto& name : texts_) properties.push_back({name, Kind::Text, true});
    for (const auto& [name, group] : groups_) properties.push_back({name, Kind::Object, true});
    return properties;
  }
  std::string GetText(std::string_view property) const override {
    return get_(prefix_ + std::string(property));
  }
  void SetText(std::string_view property, const std::string& text) override {
    set_(prefix_ + std::string(property), text);
  }
  Translatable* SubObject(std::string_view property) override {
    const auto it = groups_.find(std::string(property));
    // Any property that is not a group, the plain texts included, has no sub-object.
    return it == groups_.end() ? nullptr : it->second.get();
  }

 private:
  std::vector<std::string> chain_;
  std::string prefix_;
  Getter get_;
  Setter set_;
  std::vector<std::string> texts_;
  std::map<std::string, std::unique_ptr<SettingGroup>> groups_;
};

// A non-visual component: its name, then the settings of its table.
template <typename Component>
std::unique_ptr<Translatable> ComponentSettings(
    std::string_view className, std::string name, Component& component,
    const std::map<std::string, std::string>& groupClasses) {
  const TextSettingTable<Component>& table = Component::TextSettings();
  // Name goes ahead of the table's own names, so every component lists its designed name.
  const std::vector<std::string> names = table.Names();
  std::vector<std::string> paths;
  paths.reserve(names.size() + 1);
  paths.emplace_back("Name");
  paths.insert(paths.end(), names.begin(), names.end());
  return std::make_unique<SettingGroup>(
      Chain(className), "", std::move(paths), groupClasses,
      [&table, &component, name](const std::string& path) {
        // The getter answers Name with the designed name and the setter drops it, so translation
        // never renames a component. Both lambdas hold references to the table and the component,
        // which must outlive the returned object.
        return path == "Name" ? name : table.Get(component, path);
      },
      [&table, &component](const std::string& path, const std::string& text) {
        if (path != "Name") table.Set(component, path, text);
      });
}

// The window as the component translator walks it: the form, every control it owns
// with its caption or text, font and page list, and the non-visual components with
// their own text settings.
class WindowSettings final : public Translatable {
 public:
  WindowSettings(const FormResource& design, IWizardView& view, const WindowComponents& owned) {
    // The design's first entry is taken as the form, so the design must not be empty.
    form_ = std::make_unique<ControlSettings>(design, design.components.front(), view);
    std::vector<const ComponentDesign*> nonVisual;
    for (const auto& control : design.components) {
      if (control.kind == ControlKind::NonVisual) nonVisual.push_back(&control);
      // Controls keep design order. The form itself, pages and non-visual entries are not added
      // here.
      if (control.kind == ControlKind::Form || control.kind == ControlKind::NonVisual ||
          control.kind == ControlKind::Page)
        continue;
      components_.push_back(std::make_unique<ControlSettings>(design, control, view));
    }
    // The non-visual components follow the controls, each under its designed name.
    const std::map<std::string, std::string> httpGroups{{"Request", "TIdHTTPRequest"},
                                                        {"ProxyParams", "TIdProxyConnectionInfo"}};
    // Non-visual components come after every control, each matched by class name. An entry of any
    // other class gets no settings object.
    for (const auto* c : nonVisual) {
      const std::string name(c->name);
      // Only the HTTP client gets group classes. A dotted setting of the zip or link component
      // would fall back to TPersistent.
      if (c->className == "TIdHTTP")
        components_.push_back(ComponentSettings(c->className, name, owned.http, httpGroups));
      else if (c->className == "TZipMaster")
        components_.push_back(ComponentSettings(c->className, name, owned.zip, {}));
      else if (c->className == "TShellLink")
        components_.push_back(ComponentSettings(c->className, name, owned.shellLink, {}));
    }
  }

  // For its own properties the window answers as the form. Components is what adds the controls
  // and the non-visual components.
  std::vector<std::string> ClassChain() const override { return form_->ClassChain(); }
  std::vector<Property> Properties() const override { return form_->Properties(); }
  std::string GetText(std::string_view property) const override { return form_->GetText(property); }
  void SetText(std::string_view property, const std::string& text) override {
    form_->SetText(property, text);
  }
  Translatable* SubObject(std::string_view property) override { return form_->SubObject(property); }
  std::vector<Translatable*> Components() override {
    std::vector<Translatable*> components;
    for (auto& c : components_) components.push_back(c.get());
    return components;
  }

 private:
  std::unique_ptr<Translatable> form_;  // the form's own settings
  std::vector<std::unique_ptr<Translatable>> components_;
};

}  // namespace

void SetTranslationIgnoreRules(ComponentTranslator& translator) {
  translator.TP_GlobalIgnoreClassProperty("TAction", "Category");
  translator.TP_GlobalIgnoreClassProperty("TControl", "HelpKeyword");
  translator.TP_GlobalIgnoreClassProperty("TNotebook", "Pages");
  translator.TP_GlobalIgnoreClassProperty("TControl", "ImeName");
  translator.TP_GlobalIgnoreClass("TFont");
  translator.TP_GlobalIgnoreClassProperty("TIdHTTP", "Request");
  translator.TP_GlobalIgnoreClassProperty("TZipMaster", "Language");
}

TranslationPlatform::TranslationPlatform(const std::filesystem::path& programFolder)
    : programFolder_(programFolder), gettext_(programFolder), translator_(gettext_) {
  // The built-in catalogues, the ignore rules and the warning hook are all set before Install is
  // called.
  gettext_.SetBuiltInCatalogues(CatalogueInProgram);
  SetTranslationIgnoreRules(translator_);
  gettext_.SetWarningHook([](const std::string& text) {
    LogEvent("Warning box: " + text);
    // Each catalogue warning is logged first and then shown.
    ShowTranslationWarning(text);
  });
  gettext_.Install();
  // Qt's own texts are routed through the same catalogues, and the returned object is kept in
  // toolkit_.
  toolkit_ = TranslateToolkitTexts(gettext_);
}

TranslationPlatform::~TranslationPlatform() = default;

WindowLanguage::WindowLanguage(TranslationPlatform& translation, const FormResource& design,
                               IWizardView& view, const WindowComponents& owned)
    : translation_(translation),
      view_(view),
      window_(std::make_unique<WindowSettings>(design, view, owned)) {}

WindowLanguage::~WindowLanguage() {
  // Withdraws the settings tree from the platform's translator; the tree is destroyed with this
  // object right after.
  translation_.Translator().ForgetComponent(*window_);
}

void WindowLanguage::UseLanguage(const std::string& code) {
  translation_.Catalogues().UseLanguage(code);
  // The view is told after the catalogues switch, so it picks up the new language. Logging waits
  // until created_ is set; SetupWindow calls Created only after its start line has named the
  // language.
  view_.LanguageChanged();
  if (created_) LogEvent(LogText(code));
}

void WindowLanguage::TranslateWindow() {
  translation_.Translator().TranslateComponent(*window_);
}

void WindowLanguage::RetranslateWindow() {
  translation_.Translator().RetranslateComponent(*window_);
}

std::string WindowLanguage::LogText(const std::string& code) const {
  // Goes through LanguageLogText: a catalogue file in the program folder first, then the
  // catalogues built into the program.
  return LanguageLogText(translation_.ProgramFolder(), code);
}

}  // namespace setup
