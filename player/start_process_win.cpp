#include "player/start_process_win.h"

#include <vector>

namespace lirobox {

HANDLE StartProcess(const std::string& program, const std::string& commandLine, DWORD flags,
                    std::optional<WORD> show) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  if (show) {
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = *show;
  }
  PROCESS_INFORMATION pi{};
  std::vector<char> cmd(commandLine.begin(), commandLine.end());
  cmd.push_back('\0');  // CreateProcessA may write into its command line
  if (!CreateProcessA(program.c_str(), cmd.data(), nullptr, nullptr, FALSE, flags, nullptr,
                      nullptr, &si, &pi)) {
    return nullptr;
  }
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

}  // namespace lirobox
