// The console's pages in the order of their selectors, and what selecting
// each one does.
#pragma once

#include <array>
#include <span>

namespace talpex::shell {

// Steps a selection takes besides setting the command number and the
// description, in this order: the page's own preparation, then the buttons,
// then the focus.
enum PageStep : unsigned {
  kHideMemo28 = 1,     // hide and clear the decoded lines of ESC.28
  kRefreshTime35 = 2,  // EdHora35 := the time now
  kEnableCancel = 4,
  kEnableSend = 8,
};

struct PageRow {
  const char* page;                         // the page's object name
  const char* selector;                     // caption of its selector
  const char* description;                  // tooltip and third status panel (UTF-8); "" for none
  int number;                               // CommandNumber
  unsigned steps;                           // PageStep values
  const char* focus;                        // control that gets the focus first, "" for none
  std::array<const char*, 5> firstChecked;  // then the first of these that is checked
};

// The send button's object name, as the focus steps name it.
inline constexpr const char* kSendButton = "BtEnvia";

std::span<const PageRow> PageTable();

}  // namespace talpex::shell
