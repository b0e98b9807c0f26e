// The toolkit's dialog layer on Windows, shown for real and answered as a
// user would: a message box without owner, its caption, its text in the
// system's characters, the icon asked for, and what it returns.
//
// Prints one line per check; the exit code is the number of failed checks.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "velto/dialog.h"
#include "wine_checks.h"

namespace {

// The pixels of an icon, to tell one icon from another.
std::vector<unsigned char> Pixels(HICON icon) {
  std::vector<unsigned char> bits;
  ICONINFO info{};
  if (icon == nullptr || !GetIconInfo(icon, &info)) return bits;
  HBITMAP image = info.hbmColor != nullptr ? info.hbmColor : info.hbmMask;
  BITMAP bm{};
  GetObjectW(image, sizeof bm, &bm);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = bm.bmWidth;
  bi.bmiHeader.biHeight = bm.bmHeight;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  bits.resize(static_cast<std::size_t>(bm.bmWidth) * static_cast<std::size_t>(bm.bmHeight) * 4);
  HDC dc = GetDC(nullptr);
  GetDIBits(dc, image, 0, static_cast<UINT>(bm.bmHeight), bits.data(), &bi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
  if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
  return bits;
}

// What the user saw, and the button pressed.
struct Seen {
  WPARAM button = IDOK;
  bool found = false;
  bool owned = false;
  std::wstring caption;
  std::wstring text;
  std::vector<unsigned char> icon;
};

BOOL CALLBACK ReadChild(HWND child, LPARAM param) {
  auto* seen = reinterpret_cast<Seen*>(param);
  wchar_t cls[32] = {};
  GetClassNameW(child, cls, 32);
  if (lstrcmpiW(cls, L"Static") != 0) return TRUE;
  if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
    seen->icon = Pixels(reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0)));
    return TRUE;
  }
  wchar_t text[512] = {};
  GetWindowTextW(child, text, 512);
  if (text[0] != 0) seen->text = text;
  return TRUE;
}

DWORD WINAPI Answer(LPVOID param) {
  auto* seen = static_cast<Seen*>(param);
  for (int i = 0; i < 200; ++i) {
    HWND box = FindWindowW(nullptr, L"E R R O");
    if (box != nullptr && IsWindowVisible(box)) {
      seen->found = true;
      seen->owned = GetWindow(box, GW_OWNER) != nullptr;
      wchar_t caption[128] = {};
      GetWindowTextW(box, caption, 128);
      seen->caption = caption;
      EnumChildWindows(box, ReadChild, reinterpret_cast<LPARAM>(seen));
      PostMessageW(box, WM_COMMAND, seen->button, 0);
      return 0;
    }
    Sleep(25);
  }
  return 0;
}

Seen Show(velto::DialogIcon icon, WPARAM button, int* result) {
  Seen seen;
  seen.button = button;
  HANDLE t = CreateThread(nullptr, 0, Answer, &seen, 0, nullptr);
  *result = velto::ShowDialog("E R R O", "Opera\xE7\xE3o Cancelada", {}, icon);
  WaitForSingleObject(t, 10000);
  CloseHandle(t);
  return seen;
}

}  // namespace

int main() {
  const auto error = Pixels(LoadIconA(nullptr, IDI_ERROR));
  const auto information = Pixels(LoadIconA(nullptr, IDI_INFORMATION));
  Check(!error.empty() && error != information, "the system's error and information icons differ");

  int result = -1;
  Seen seen = Show(velto::DialogIcon::Error, IDOK, &result);
  Check(seen.found, "the message box shows");
  Check(!seen.owned, "without an owner");
  Check(seen.caption == L"E R R O", "with its caption");
  Check(seen.text == L"Opera\u00E7\u00E3o Cancelada",
        "its Windows-1252 text in the system's characters");
  Check(seen.icon == error, "the error icon");
  Check(result == 1, "OK gives 1");

  seen = Show(velto::DialogIcon::Information, IDOK, &result);
  Check(seen.icon == information, "the information icon when asked for");

  std::printf("%d failed\n", g_failures);
  return g_failures;
}
