/*
 * Builds one command line from the program and its arguments, starts it with CreateProcessW and
 * waits for it to end. Input comes from NUL, and both outputs go to files in `scratch`, which are
 * read once the process is gone. If the start fails, the result keeps its defaults.
 */
#include <windows.h>

#include "base/codepage.h"
#include "tests/cli/run_program.h"
#include "tests/support/temp_dir.h"

namespace lirobox::testing {
namespace {

// Quotes an argument the way the C runtime splits a command line.
std::string Quote(const std::string& arg) {
  // An empty argument needs quotes, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
    } else if (c == '"') {
      out.append(backslashes * 2 + 1, '\\');
      out += '"';
      backslashes = 0;
      continue;
    } else {
      backslashes = 0;
    }
    out += c;
  }
  out.append(backslashes, '\\');
  out += '"';
  return out;
}

HANDLE CreateCapture(const std::string& path) {
  // TRUE makes the handle inheritable; without it the child could not use it as its output.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileW(Utf8ToWchar(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& scratch) {
  ProgramResult result;
  std::string out_path = scratch + "\\stdout.txt";
  std::string err_path = scratch + "\\stderr.txt";
  HANDLE out = CreateCapture(out_path);
  HANDLE err = CreateCapture(err_path);
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE in = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                          OPEN_EXISTING, 0, nullptr);
  std::string command = Quote(program);
  for (const std::string& a : args) command += " " + Quote(a);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in;
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  // The Unicode command line, so an argument may hold any character.
  std::wstring wide_command = Utf8ToWchar(command);
  // CreateProcessW may write into the command line, so it gets a writable buffer.
  BOOL started = CreateProcessW(Utf8ToWchar(program).c_str(), wide_command.data(), nullptr, nullptr,
                                TRUE, 0, nullptr, nullptr, &si, &pi);
  CloseHandle(out);
  CloseHandle(err);
  if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
  if (!started) return result;
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  if (GetExitCodeProcess(pi.hProcess, &code)) result.exit_code = static_cast<int>(code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  result.out = ReadAll(out_path);
  result.err = ReadAll(err_path);
  return result;
}

}  // namespace lirobox::testing
