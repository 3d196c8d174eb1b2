#pragma once
// Running tchost.exe and the stand-ins under Wine from a test, and reading
// what they leave behind: the host's output, the journals, the listings.
#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "player/winamp_messages.h"
#include "tests/support/other_process_win.h"
#include "tests/support/stand_ins_win.h"

namespace lirobox::testing {

inline std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return out;
    start = tab + 1;
  }
}

// Lines of `lines` that start with `prefix`.
inline Lines Starting(const Lines& lines, const std::string& prefix) {
  Lines out;
  for (const auto& l : lines) {
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  }
  return out;
}

// Waits, bounded, until the file holds a line equal to `line` (programs the
// plugin starts run on their own); the lines it holds then.
inline Lines WaitForLine(const std::string& path, const std::string& line) {
  Lines lines;
  for (int i = 0; i < 400; ++i) {
    lines = FileLines(path);
    for (const auto& l : lines) {
      if (l == line) return lines;
    }
    Sleep(50);
  }
  return lines;
}

struct RunResult {
  bool ended = false;
  DWORD exitCode = 0;
  std::string output;
  Lines lines;
};

// Runs a console program with its output captured, in `folder`, with the
// given environment block (empty: this process's). `exe`, `commandLine` and
// `folder` are UTF-8; the program gets them through CreateProcessW. Bounded: a program that
// does not end is killed and reported as not ended.
inline RunResult RunCaptured(const std::string& exe, const std::string& commandLine,
                             const std::string& folder, const std::string& environment) {
  RunResult result;
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return result;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = writeEnd;
  si.hStdError = writeEnd;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi{};
  std::wstring cmd = WideFromUtf8(commandLine);
  BOOL started = CreateProcessW(WideFromUtf8(exe).c_str(), cmd.data(), nullptr, nullptr, TRUE, 0,
                                environment.empty() ? nullptr : const_cast<char*>(environment.data()),
                                WideFromUtf8(folder).c_str(), &si, &pi);
  CloseHandle(writeEnd);
  if (!started) {
    CloseHandle(readEnd);
    return result;
  }
  // Programs the host starts may hold the pipe's write end (Wine hands the
  // standard handles on), so the end of the pipe is not waited for: read
  // what is there while the host runs, and what is left once it has ended.
  std::string data;
  auto drain = [&] {
    for (;;) {
      DWORD available = 0;
      if (!PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) || available == 0) return;
      std::string chunk(available, '\0');
      DWORD got = 0;
      if (!ReadFile(readEnd, chunk.data(), available, &got, nullptr) || got == 0) return;
      data.append(chunk.data(), got);
    }
  };
  for (int waited = 0; !result.ended && waited < 180000; waited += 20) {
    drain();
    result.ended = WaitForSingleObject(pi.hProcess, 20) == WAIT_OBJECT_0;
  }
  if (!result.ended) TerminateProcess(pi.hProcess, 99);
  drain();
  GetExitCodeProcess(pi.hProcess, &result.exitCode);
  CloseHandle(readEnd);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  result.output = data;
  result.lines = SplitLines(data);
  return result;
}

// One listing of the host's output.
struct Listed {
  std::string size, date, attributes, name;
};
struct Listing {
  std::string path;
  std::vector<Listed> entries;
  int error = 0;  // the last error of a failed listing, else 0
};

inline std::vector<Listing> Listings(const Lines& lines) {
  std::vector<Listing> out;
  for (const auto& l : lines) {
    auto f = Fields(l);
    if (f[0] == "list" && f.size() == 2) {
      out.push_back({f[1], {}, 0});
    } else if (f[0] == "entry" && f.size() == 5 && !out.empty()) {
      out.back().entries.push_back({f[1], f[2], f[3], f[4]});
    } else if (f[0] == "list failed" && f.size() == 2 && !out.empty()) {
      out.back().error = std::stoi(f[1]);
    }
  }
  return out;
}

inline std::vector<std::string> NamesOf(const Listing& listing) {
  std::vector<std::string> out;
  for (const auto& e : listing.entries) out.push_back(e.name);
  return out;
}

}  // namespace lirobox::testing
