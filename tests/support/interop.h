#pragma once
// External programs used as test oracles (taggers, encoders). Native builds
// only: on Windows every lookup reports the tool missing, so interop tests
// skip themselves there.
//
//   std::string py = PythonWithModule("mutagen");
//   if (py.empty()) GTEST_SKIP() << "python3 with mutagen not available";
//   ASSERT_EQ(RunShell(py + " -c " + ShellQuote(script) + " " + ShellQuote(path)), 0);
#include <cstdio>
#include <cstdlib>
#include <string>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace lirobox::testing {

// Single-quoted for /bin/sh.
inline std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// Runs a /bin/sh command line; its exit status, or -1.
inline int RunShell(const std::string& command) {
#ifdef _WIN32
  (void)command;
  return -1;
#else
  int status = std::system(command.c_str());
  if (status == -1 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
#endif
}

// Runs a command line and collects its standard output; false when it could
// not be run or exited non-zero.
inline bool RunCapture(const std::string& command, std::string& out) {
  out.clear();
#ifdef _WIN32
  (void)command;
  return false;
#else
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return false;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = ::pclose(p);
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
#endif
}

// True when `name` is a program on PATH.
inline bool HaveTool(const std::string& name) {
  return RunShell("command -v " + ShellQuote(name) + " >/dev/null 2>&1") == 0;
}

// A Python 3 interpreter that can import `module` ("" when none can): the one
// on PATH first, then the system's (Debian packages such as python3-mutagen
// install there even when another python3 comes first on PATH).
inline std::string PythonWithModule(const std::string& module) {
  for (const char* python : {"python3", "/usr/bin/python3"}) {
    if (RunShell(std::string(python) + " -c " + ShellQuote("import " + module) +
                 " >/dev/null 2>&1") == 0) {
      return python;
    }
  }
  return {};
}

}  // namespace lirobox::testing
