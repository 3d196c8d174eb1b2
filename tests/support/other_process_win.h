#pragma once
// Another program's process and windows, seen from a Windows test: starting
// it with a command line and an environment, finding its dialogs and message
// boxes, reading their texts, and waiting for it with bounded patience.
//
// The waits only guard against a hang; no result depends on how long
// anything takes.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lirobox::testing {

// How long a test waits for another program before it calls it stuck.
constexpr DWORD kPatience = 60000;

// Polls until `done` holds; false when it still does not after kPatience.
template <typename F>
bool WaitUntil(F done) {
  for (DWORD waited = 0; waited < kPatience; waited += 20) {
    if (done()) return true;
    Sleep(20);
  }
  return done();
}

// The folder of this test program, ending in a backslash.
inline std::string ThisFolder() {
  char path[MAX_PATH * 4] = {};
  GetModuleFileNameA(nullptr, path, sizeof(path));
  std::string p = path;
  return p.substr(0, p.find_last_of('\\') + 1);
}

// A file of the build given relative to this test's folder, with forward
// slashes as the build writes them.
inline std::string BesideThisTest(std::string relative) {
  std::replace(relative.begin(), relative.end(), '/', '\\');
  return ThisFolder() + relative;
}

// The text of a window of any process. WM_GETTEXT, not GetWindowText, which
// does not ask a control of another process.
inline std::string WindowText(HWND w) {
  LRESULT n = SendMessageA(w, WM_GETTEXTLENGTH, 0, 0);
  std::string text(static_cast<size_t>(n) + 1, '\0');
  LRESULT got = SendMessageA(w, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(got));
  return text;
}

// The text of control `id` of a dialog of any process.
inline std::string ControlText(HWND dialog, int id) { return WindowText(GetDlgItem(dialog, id)); }

inline std::wstring WideWindowText(HWND w) {
  LRESULT n = SendMessageW(w, WM_GETTEXTLENGTH, 0, 0);
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  LRESULT got = SendMessageW(w, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(got));
  return text;
}

inline std::string ClassOf(HWND w) {
  char cls[64] = {};
  GetClassNameA(w, cls, sizeof(cls));
  return cls;
}

struct DialogSearch {
  DWORD pid;
  std::vector<HWND> found;
};

inline BOOL CALLBACK CollectDialogWindow(HWND w, LPARAM l) {
  auto* s = reinterpret_cast<DialogSearch*>(l);
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  if (owner == s->pid && IsWindowVisible(w) && ClassOf(w) == "#32770") s->found.push_back(w);
  return TRUE;
}

// The visible dialog-class windows of a process: its dialogs and the message
// boxes it raises.
inline std::vector<HWND> DialogWindowsOf(DWORD pid) {
  DialogSearch search{pid, {}};
  EnumWindows(CollectDialogWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// This process's environment block with some variables changed: a value of
// std::nullopt removes the variable. Names compare without case, and the
// block is sorted as Windows sorts it.
inline std::string EnvironmentWith(const std::map<std::string, std::optional<std::string>>& changes) {
  auto upper = [](std::string s) {
    for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
  };
  std::map<std::string, std::string> vars;  // upper-cased name -> "name=value"
  char* block = GetEnvironmentStringsA();
  for (const char* p = block; *p; p += strlen(p) + 1) {
    std::string entry = p;
    size_t eq = entry.find('=', 1);  // names such as "=C:" start with '='
    if (eq == std::string::npos) continue;
    vars[upper(entry.substr(0, eq))] = entry;
  }
  FreeEnvironmentStringsA(block);
  for (const auto& [name, value] : changes) {
    if (value) {
      vars[upper(name)] = name + "=" + *value;
    } else {
      vars.erase(upper(name));
    }
  }
  std::string out;
  for (const auto& [key, entry] : vars) {
    out += entry;
    out.push_back('\0');
  }
  out.push_back('\0');
  return out;
}

// UTF-8 text as the W functions take it.
inline std::wstring WideFromUtf8(const std::string& text) {
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

// One run of a windowed program. A program still running when the object
// goes is ended, so that no test leaves one behind.
class ChildProcess {
 public:
  // `exe` and `command_line` are UTF-8 (the program gets the command line
  // through CreateProcessW, so any character reaches it); `command_line` is
  // the whole command line, program path included where the program expects
  // it; `environment` is a block as EnvironmentWith makes it (ANSI), or empty
  // for this process's own.
  ChildProcess(const std::string& exe, const std::string& command_line,
               std::string environment = {}) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    std::wstring line = WideFromUtf8(command_line);
    started_ = CreateProcessW(WideFromUtf8(exe).c_str(), line.data(), nullptr, nullptr, FALSE,
                              CREATE_DEFAULT_ERROR_MODE,
                              environment.empty() ? nullptr : environment.data(), nullptr,
                              &startup, &process_) != 0;
    if (started_) WaitForInputIdle(process_.hProcess, kPatience);
  }
  ~ChildProcess() {
    if (!started_) return;
    if (Running()) {
      TerminateProcess(process_.hProcess, 99);
      WaitForSingleObject(process_.hProcess, kPatience);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return started_; }
  bool Running() const { return started_ && WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }
  // True when the program ends by itself within kPatience.
  bool Ended() const {
    return started_ && WaitForSingleObject(process_.hProcess, kPatience) == WAIT_OBJECT_0;
  }
  // The program's exit code, or 999 when it does not end.
  DWORD ExitCode() const {
    if (!Ended()) return 999;
    DWORD code = 999;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }

  // The first of the program's dialog windows for which `match` holds, once
  // it is shown; null when the program ends first or after kPatience.
  template <typename F>
  HWND FindDialog(F match) const {
    for (DWORD waited = 0; waited < kPatience; waited += 20) {
      for (HWND w : DialogWindowsOf(process_.dwProcessId)) {
        if (match(w)) return w;
      }
      if (!Running()) return nullptr;
      Sleep(20);
    }
    return nullptr;
  }
  // Whether such a window is shown now.
  template <typename F>
  bool Shows(F match) const {
    for (HWND w : DialogWindowsOf(process_.dwProcessId)) {
      if (match(w)) return true;
    }
    return false;
  }

 private:
  bool started_ = false;
  PROCESS_INFORMATION process_ = {};
};

}  // namespace lirobox::testing
