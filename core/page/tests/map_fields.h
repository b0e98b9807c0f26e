// A page's controls as a plain map, for tests: what the window would hold,
// and what the rules showed and where they put the focus.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "page/page_model.h"

namespace talpex::testing {

class MapFields : public Fields {
 public:
  std::map<std::string, std::string, std::less<>> texts;
  std::map<std::string, bool, std::less<>> checks;
  std::map<std::string, std::pair<std::string, std::string>, std::less<>> captions;
  std::vector<std::string> messages;
  std::string focused;

  std::string text(std::string_view name) const override {
    auto it = texts.find(name);
    return it == texts.end() ? std::string() : it->second;
  }
  bool checked(std::string_view name) const override {
    auto it = checks.find(name);
    return it != checks.end() && it->second;
  }
  void setText(std::string_view name, std::string_view t) override {
    texts[std::string(name)] = std::string(t);
  }
  void setChecked(std::string_view name, bool on) override { checks[std::string(name)] = on; }
  void setCaption(std::string_view name, std::string_view utf8, std::string_view color) override {
    captions[std::string(name)] = {std::string(utf8), std::string(color)};
  }
  void focus(std::string_view name) override { focused = std::string(name); }
  void showMessage(std::string_view utf8) override { messages.emplace_back(utf8); }
};

}  // namespace talpex::testing
