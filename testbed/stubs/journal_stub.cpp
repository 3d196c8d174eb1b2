// A program that appends how it was started to "journal.txt" in its own
// folder and ends. One line per start, CR LF at the end:
//
//   <name> [<command line>]
//
// <name> is "lirotag" or "settings" (fixed at build time, so a copy under
// another file name still says what it stands for); the command line is
// GetCommandLineA() exactly, so an empty one shows as "[]" (Wine gives a
// program started with an empty command line its quoted path instead).
#include <windows.h>

#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char module[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameA(nullptr, module, MAX_PATH);
  std::string folder(module, n);
  folder.resize(folder.find_last_of('\\') + 1);
  const char* commandLine = GetCommandLineA();
  std::string line = std::string(STUB_NAME) + " [" + (commandLine ? commandLine : "") + "]\r\n";
  HANDLE h = CreateFileA((folder + "journal.txt").c_str(), FILE_APPEND_DATA,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(h);
  return 0;
}
