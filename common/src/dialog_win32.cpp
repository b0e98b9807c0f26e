// The system's dialog on Windows: a modal message box, or the dialog
// template a module chose, with the texts turned from Windows-1252 into the
// system's wide characters.
#include <windows.h>

#include <string>

#include "system_dialog.h"
#include "velto/dialog.h"
#include "velto/dialog_win32.h"

namespace velto {

namespace {

// The template chosen by UseDialogTemplate. A null instance means none was chosen, and
// SystemDialog shows the plain message box.
struct DialogTemplate {
  HINSTANCE instance = nullptr;
  std::string name;
  int iconId = 0;
  int textControl = 0;
};

// Set once, when the module is loaded, before any dialog can show.
DialogTemplate g_template;

// Windows-1252 to UTF-16 with the two-pass call; a failed conversion gives an empty string.
std::wstring Wide(std::string_view cp1252) {
  if (cp1252.empty()) return {};
  const int size = static_cast<int>(cp1252.size());
  const int n = MultiByteToWideChar(1252, 0, cp1252.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(1252, 0, cp1252.data(), size, out.data(), n);
  return out;
}

// The lparam at WM_INITDIALOG is the body string SystemDialog passes, which lives on its stack
// until the modal dialog ends.
INT_PTR CALLBACK TemplateProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* text = reinterpret_cast<const std::wstring*>(lparam);
      // LR_SHARED leaves the icon to the system. A missing icon only leaves the dialog without
      // one.
      const auto icon = static_cast<HICON>(
          LoadImageW(g_template.instance, MAKEINTRESOURCEW(g_template.iconId), IMAGE_ICON,
                     GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));
      if (icon != nullptr) {
        SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
      }
      SetDlgItemTextW(dialog, g_template.textControl, text->c_str());
      RECT r{};
      GetWindowRect(dialog, &r);
      const int width = r.right - r.left;
      const int height = r.bottom - r.top;
      // Centres on the primary screen: a 400-pixel-wide dialog on a 1920-pixel screen goes to x =
      // 760.
      SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                   (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      return TRUE;
    }
    case WM_COMMAND:
      // IDOK ends the dialog with 1 and IDCANCEL with 0, the same values the message box path
      // returns.
      if (LOWORD(wparam) == IDOK) {
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      break;
    default:
      break;
  }
  // FALSE leaves every other message to the default dialog handling.
  return FALSE;
}

}  // namespace

int SystemDialog(std::string_view caption, std::string_view text, std::string_view heading,
                 DialogIcon icon) {
  // The template shows only the text: caption, heading and icon are used by the plain box alone.
  if (g_template.instance != nullptr) {
    const std::wstring body = Wide(text);
    const INT_PTR rc = DialogBoxParamW(g_template.instance, Wide(g_template.name).c_str(), nullptr,
                                       TemplateProc, reinterpret_cast<LPARAM>(&body));
    // DialogBoxParamW gives -1 when it cannot show the dialog; otherwise it returns the value
    // passed to EndDialog.
    if (rc >= 0) return rc == 1 ? 1 : 0;
    // The template could not be shown: fall back to the plain box.
  }
  std::string all(text);
  // The heading goes above the text after a blank line.
  if (!heading.empty()) all = std::string(heading) + "\r\n\r\n" + all;
  const UINT style = MB_OK | (icon == DialogIcon::Error ? MB_ICONERROR : MB_ICONINFORMATION);
  const int rc = MessageBoxW(nullptr, Wide(all).c_str(), Wide(caption).c_str(), style);
  return rc == IDOK ? 1 : 0;
}

// The name is copied here and converted from Windows-1252 each time a dialog shows.
void UseDialogTemplate(void* instance, const char* name, int iconId, int textControl) {
  g_template.instance = static_cast<HINSTANCE>(instance);
  g_template.name = name;
  g_template.iconId = iconId;
  g_template.textControl = textControl;
}

}  // namespace velto
