// The dialog layer: the handler in force, else the system's dialog.
#include <atomic>
#include <string>

#include "system_dialog.h"
#include "velto/dialog.h"

namespace velto {

namespace {

std::atomic<DialogHandler> g_handler{nullptr};

}  // namespace

int ShowDialog(std::string_view caption, std::string_view text, std::string_view heading,
               DialogIcon icon) {
  DialogHandler h = g_handler.load();
  if (h == nullptr) return SystemDialog(caption, text, heading, icon);
  const std::string c(caption);
  const std::string t(text);
  return h(c.c_str(), t.c_str());
}

void SetDialogHandler(DialogHandler handler) {
  g_handler.store(handler);
}

}  // namespace velto
