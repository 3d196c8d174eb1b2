/*
 * Converts the program name and command line to UTF-16, starts the process through CreateProcessW
 * and hands the process handle on to the caller.
 */
#include "player/start_process_win.h"

#include <vector>

#include "base/codepage.h"

namespace lirobox {

HANDLE StartProcess(const std::string& program, const std::string& commandLine, DWORD flags,
                    std::optional<WORD> show) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  // Windows ignores wShowWindow unless STARTF_USESHOWWINDOW is set, so both are set together.
  if (show) {
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = *show;
  }
  PROCESS_INFORMATION pi{};
  const std::wstring wideLine = Utf8ToWchar(commandLine);
  std::vector<wchar_t> cmd(wideLine.begin(), wideLine.end());
  cmd.push_back(L'\0');  // CreateProcessW may write into its command line
  const std::wstring exe = Utf8ToWchar(program);
  if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr,
                      &si, &pi)) {
    return nullptr;
  }
  // The caller gets only the process handle; the thread handle would leak if left open.
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

}  // namespace lirobox
