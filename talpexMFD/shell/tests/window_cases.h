// Window cases: a page of the real window as it starts, fields typed and
// left, buttons clicked, then "&Enviar"; the fields shown afterwards and the
// one command the link received are checked, and no box may have shown.
#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

namespace talpex::shell::testing {

struct WindowStep {
  enum Kind {
    Fill,    // entered, typed into and left
    Pass,    // entered and left without typing
    Set,     // the text changed without entering the field
    Click,   // a button, radio button or box
    Choose,  // a combo box item
    Spin,    // a spin box value
  } kind;
  const char* control;
  const char* text = "";  // UTF-8, what the operator types or chooses
};

struct WindowCase {
  const char* name;
  const char* page;  // its selector, "ESC.01"
  std::vector<WindowStep> steps;
  std::vector<std::pair<const char*, const char*>> shown;  // fields afterwards
  std::string sent;
};

// Each case on a window of its own, over a scripted link with port 1 open.
void RunWindowCases(std::span<const WindowCase> cases);

}  // namespace talpex::shell::testing
