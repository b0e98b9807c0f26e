// A console page driven as an operator would: its controls hold their
// initial texts, a radio chosen unchooses the others of its group, leaving a
// field runs its rule, and the page's own composer builds the command. The
// composers and rules are the console's; this only holds the controls.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "page/page_model.h"

namespace talpex::cli {

class PageDriver : public Fields {
 public:
  // The page of a command number (1 to 65); throws std::invalid_argument
  // when the console has no such page.
  explicit PageDriver(int number, ConsoleState& state);

  // The radio button of the page whose caption is `caption`; empty when none.
  std::string RadioWithCaption(std::string_view caption) const;
  // The printer lines a control of the page is for.
  LineCondition LineOf(std::string_view name) const;

  // The operator clicks a control (a radio is chosen, its click rule runs),
  // enters a field, types into it, leaves it.
  void Click(std::string_view name);
  void Enter(std::string_view name);
  void Type(std::string_view name, std::string_view cp1252);
  void Leave(std::string_view name);

  // "&Enviar": the page's composer.
  Composition Compose();

  // The messages the rules showed, in order (UTF-8).
  const std::vector<std::string>& messages() const { return messages_; }

  // Fields
  std::string text(std::string_view name) const override;
  bool checked(std::string_view name) const override;
  void setText(std::string_view name, std::string_view text) override;
  void setChecked(std::string_view name, bool on) override;
  void setCaption(std::string_view, std::string_view, std::string_view) override {}
  void focus(std::string_view) override {}
  void showMessage(std::string_view utf8) override { messages_.emplace_back(utf8); }

 private:
  void Run(std::string_view name, Event event);

  const CommandPage* page_;
  ConsoleState& state_;
  std::map<std::string, std::string, std::less<>> texts_;
  std::map<std::string, bool, std::less<>> checked_;
  std::vector<std::string> messages_;
};

}  // namespace talpex::cli
