#include "platform/gettext/ComponentTranslator.h"

namespace setup {

void ComponentTranslator::TranslateComponent(Translatable& root) {
  Memory& memory = memories_[&root];
  std::set<const Translatable*> visited;
  Walk(root, true, memory, visited);
  memory.language = gettext_.CurrentLanguage();
}

void ComponentTranslator::RetranslateComponent(Translatable& root) {
  const auto found = memories_.find(&root);
  if (found == memories_.end()) {
    TranslateComponent(root);
    return;
  }
  Memory& memory = found->second;
  if (memory.language == gettext_.CurrentLanguage()) return;
  for (const Setting& setting : memory.settings) Apply(setting);
  memory.language = gettext_.CurrentLanguage();
}

// Each object is walked once, so a sub-object shared by two owners, or one that
// points back to its owner, is neither translated twice nor followed forever.
void ComponentTranslator::Walk(Translatable& object, bool isComponent, Memory& memory,
                               std::set<const Translatable*>& visited) {
  if (!visited.insert(&object).second) return;
  const std::vector<std::string> chain = object.ClassChain();
  if (rules_.IgnoresObject(chain)) return;
  for (const Translatable::Property& property : object.Properties()) {
    if (rules_.IgnoresProperty(chain, property.name, isComponent)) continue;
    if (property.kind == Translatable::Kind::Object) {
      if (Translatable* sub = object.SubObject(property.name)) Walk(*sub, false, memory, visited);
    } else if (property.writable) {
      Remember(object, property, memory);
    }
  }
  for (Translatable* item : object.CollectionItems()) Walk(*item, false, memory, visited);
  for (Translatable* component : object.Components()) Walk(*component, true, memory, visited);
}

// A setting seen before keeps its first remembered form: translating the same window
// twice must not take a translation for a design text.
void ComponentTranslator::Remember(Translatable& object, const Translatable::Property& property,
                                   Memory& memory) {
  const auto key = std::make_pair(static_cast<const Translatable*>(&object), property.name);
  if (const auto known = memory.index.find(key); known != memory.index.end()) {
    Apply(memory.settings[known->second]);
    return;
  }
  std::vector<std::string> design;
  if (property.kind == Translatable::Kind::Text) {
    design.push_back(object.GetText(property.name));
    if (design.front().empty()) return;
  } else {
    design = object.GetLines(property.name);
    if (design.empty()) return;
  }
  memory.index.emplace(key, memory.settings.size());
  memory.settings.push_back({&object, property.name, property.kind, std::move(design)});
  Apply(memory.settings.back());
}

// Writes only what changes: a translation equal to what the setting holds leaves it
// untouched.
void ComponentTranslator::Apply(const Setting& setting) {
  if (setting.kind == Translatable::Kind::Text) {
    std::string translated = gettext_.gettext(setting.design.front());
    if (setting.object->GetText(setting.property) != translated) {
      setting.object->SetText(setting.property, translated);
    }
    return;
  }
  std::vector<std::string> translated;
  translated.reserve(setting.design.size());
  for (const std::string& line : setting.design) {
    translated.push_back(line.empty() ? line : gettext_.gettext(line));
  }
  if (setting.object->GetLines(setting.property) != translated) {
    setting.object->SetLines(setting.property, translated);
  }
}

}  // namespace setup
