#pragma once
// The Unix machine's tools (lame, mid3v2, ffprobe) from a test under Wine,
// as oracles and to make real MP3 files. Wine starts a Unix program that a
// Windows program names, but hands back neither its exit status nor a way to
// wait for it: the command runs from a shell script that writes its output
// and status into files, and the test waits, bounded, for the status file.
// Outside Wine every tool is missing, so such tests skip themselves.
#include <windows.h>

#include <atomic>
#include <string>

#include "base/codepage.h"
#include "tests/support/interop.h"
#include "tests/support/other_process_win.h"
#include "tests/support/temp_dir.h"

namespace lirobox::testing {

// The Unix path of a Windows path; empty outside Wine.
inline std::string UnixPathOf(const std::string& windowsPath) {
  using ToUnix = char*(CDECL*)(LPCWSTR);
  static const auto toUnix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32"), "wine_get_unix_file_name")));
  if (toUnix == nullptr) return {};
  char* unix = toUnix(Utf8ToWchar(windowsPath).c_str());
  if (unix == nullptr) return {};
  std::string out = unix;
  HeapFree(GetProcessHeap(), 0, unix);
  return out;
}

// Runs a /bin/sh command on the Unix machine in the Windows folder `folder`;
// true when it exited 0, with its standard output (and error) in `output`.
inline bool RunOnHost(const std::string& command, const std::string& folder, std::string& output) {
  output.clear();
  static std::atomic<int> runs{0};
  const std::string base = folder + "\\host-run-" + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(runs++);
  const std::string unixFolder = UnixPathOf(folder);
  const std::string unixBase = UnixPathOf(base);
  if (unixFolder.empty() || unixBase.empty()) return false;
  WriteAll(base + ".sh", "cd " + ShellQuote(unixFolder) + " || exit 1\n(" + command + ") </dev/null >" +
                             ShellQuote(unixBase + ".out") + " 2>&1\necho $? >" +
                             ShellQuote(unixBase + ".tmp") + "\nmv " + ShellQuote(unixBase + ".tmp") +
                             " " + ShellQuote(unixBase + ".rc") + "\n");
  // The shell is a Unix program: it gets the script's Unix path.
  std::wstring commandLine = Utf8ToWchar("Z:\\bin\\sh \"" + unixBase + ".sh\"");
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    return false;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  std::string status;
  const bool ended = WaitUntil([&] { return ReadWholeFile(base + ".rc", status) && !status.empty(); });
  ReadWholeFile(base + ".out", output);
  for (const char* end : {".sh", ".out", ".rc"}) DeleteFileW(Utf8ToWchar(base + end).c_str());
  return ended && std::atoi(status.c_str()) == 0;
}

// True when every tool named is a program on the Unix machine's PATH.
inline bool HostHasTools(std::initializer_list<const char*> tools, const std::string& folder) {
  std::string command = "true", output;
  for (const char* t : tools) command += " && command -v " + std::string(t);
  return RunOnHost(command, folder, output);
}

}  // namespace lirobox::testing
