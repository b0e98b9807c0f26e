// The system's dialog on Linux: SDL2's message box where a display is, the
// caption and text on standard error where none is.
#include <SDL2/SDL.h>

#include <cstdio>
#include <string>

#include "system_dialog.h"
#include "velto/cp1252.h"
#include "velto/dialog.h"

namespace velto {

int SystemDialog(std::string_view caption, std::string_view text, std::string_view heading,
                 DialogIcon icon) {
  const std::string title = Cp1252ToUtf8(caption);
  std::string body = Cp1252ToUtf8(text);
  if (!heading.empty()) body = Cp1252ToUtf8(heading) + "\n\n" + body;
  // One OK button: Return presses it (1); Escape or the close box leave the
  // box without a button (0).
  const SDL_MessageBoxButtonData ok = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "OK"};
  SDL_MessageBoxData data{};
  data.flags = icon == DialogIcon::Error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
  data.title = title.c_str();
  data.message = body.c_str();
  data.numbuttons = 1;
  data.buttons = &ok;
  int pressed = -1;
  if (SDL_ShowMessageBox(&data, &pressed) == 0) {
    return pressed == 1 ? 1 : 0;
  }
  std::fprintf(stderr, "[%s]\n%s\n", title.c_str(), body.c_str());
  std::fflush(stderr);
  return 0;
}

}  // namespace velto
