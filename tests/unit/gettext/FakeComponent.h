// A small stand-in for a window and its parts, which counts every write.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/gettext/Translatable.h"

namespace setup::test {

class FakeComponent : public Translatable {
 public:
  explicit FakeComponent(std::vector<std::string> chain) : chain_(std::move(chain)) {}

  std::map<std::string, std::string> texts;
  std::map<std::string, std::vector<std::string>> lines;
  std::map<std::string, FakeComponent*> subObjects;
  std::set<std::string> readOnly;
  std::vector<FakeComponent*> owned;
  std::vector<FakeComponent*> items;
  int writes = 0;

  std::vector<std::string> ClassChain() const override { return chain_; }
  std::vector<Property> Properties() const override {
    std::vector<Property> all;
    for (const auto& [name, text] : texts)
      all.push_back({name, Kind::Text, !readOnly.contains(name)});
    for (const auto& [name, list] : lines)
      all.push_back({name, Kind::Lines, !readOnly.contains(name)});
    for (const auto& [name, sub] : subObjects) all.push_back({name, Kind::Object, false});
    return all;
  }
  std::string GetText(std::string_view property) const override {
    return texts.at(std::string(property));
  }
  void SetText(std::string_view property, const std::string& text) override {
    texts.at(std::string(property)) = text;
    ++writes;
  }
  std::vector<std::string> GetLines(std::string_view property) const override {
    return lines.at(std::string(property));
  }
  void SetLines(std::string_view property, const std::vector<std::string>& list) override {
    lines.at(std::string(property)) = list;
    ++writes;
  }
  Translatable* SubObject(std::string_view property) override {
    return subObjects.at(std::string(property));
  }
  std::vector<Translatable*> Components() override { return {owned.begin(), owned.end()}; }
  std::vector<Translatable*> CollectionItems() override { return {items.begin(), items.end()}; }

 private:
  std::vector<std::string> chain_;
};

}  // namespace setup::test
