// A program that appends how it was started to "journal.txt" in its own
// folder and ends. One line per start, UTF-8, CR LF at the end:
//
//   <name> [<command line>]
//
// <name> is "lirotag" or "settings" (fixed at build time, so a copy under
// another file name still says what it stands for); the command line is
// GetCommandLineW() exactly, in UTF-8, so any name shows as it was passed
// and an empty one shows as "[]" (Wine gives a program started with an
// empty command line its quoted path instead).
#include <windows.h>

#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
  if (text == nullptr) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? static_cast<size_t>(n) : 1, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  wchar_t module[32768] = {};
  DWORD n = GetModuleFileNameW(nullptr, module, 32767);
  std::wstring folder(module, n);
  folder.resize(folder.find_last_of(L'\\') + 1);
  std::string line = std::string(STUB_NAME) + " [" + Utf8(GetCommandLineW()) + "]\r\n";
  HANDLE h = CreateFileW((folder + L"journal.txt").c_str(), FILE_APPEND_DATA,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(h);
  return 0;
}
