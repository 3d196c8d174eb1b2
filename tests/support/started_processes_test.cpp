// A process a test leaves running is ended when that test ends, and so is
// the process it started in turn.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lirobox::testing {
namespace {

DWORD g_child = 0;
DWORD g_grandchild = 0;

std::string ThisProgram() {
  char path[MAX_PATH * 2] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  return path;
}

// Starts this program running one test; its process id, 0 on failure.
DWORD StartThisProgram(const std::string& filter) {
  std::string line = "\"" + ThisProgram() + "\" --gtest_also_run_disabled_tests --gtest_filter=" + filter;
  std::vector<char> cmd(line.begin(), line.end());
  cmd.push_back('\0');
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    return 0;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return pi.dwProcessId;
}

// The file in which the child `child` leaves the id of the process it
// started.
std::string GrandchildIdFile(DWORD child) {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  return std::string(temp) + "LIROBOX_GRANDCHILD_" + std::to_string(child);
}

bool IsRunning(DWORD id) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
  if (process == nullptr) return false;
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

// Run only as a child: sleeps, so that it outlives the test that started it.
TEST(StartedProcesses, DISABLED_Sleeper) { Sleep(120000); }

// Run only as a child: starts a sleeper of its own, writes its id where the
// parent finds it (the environment cannot carry it back: a file named by
// its own id), then sleeps.
TEST(StartedProcesses, DISABLED_StarterOfASleeper) {
  const DWORD sleeper = StartThisProgram("StartedProcesses.DISABLED_Sleeper");
  const std::string file = GrandchildIdFile(GetCurrentProcessId());
  HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(h, &sleeper, sizeof sleeper, &written, nullptr);
  CloseHandle(h);
  Sleep(120000);
}

TEST(StartedProcesses, ATestLeavesAChildAndAGrandchildRunning) {
  g_child = StartThisProgram("StartedProcesses.DISABLED_StarterOfASleeper");
  ASSERT_NE(g_child, 0u);
  const std::string file = GrandchildIdFile(g_child);
  for (int waited = 0; waited < 60000 && g_grandchild == 0; waited += 50) {
    HANDLE h = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      DWORD id = 0, read = 0;
      if (ReadFile(h, &id, sizeof id, &read, nullptr) && read == sizeof id) g_grandchild = id;
      CloseHandle(h);
    }
    if (g_grandchild == 0) Sleep(50);
  }
  DeleteFileA(file.c_str());
  ASSERT_NE(g_grandchild, 0u) << "the child did not start its own";
  EXPECT_TRUE(IsRunning(g_child));
  EXPECT_TRUE(IsRunning(g_grandchild));
}

TEST(StartedProcesses, TheNextTestFindsThemEnded) {
  ASSERT_NE(g_child, 0u) << "runs after the test before";
  EXPECT_FALSE(IsRunning(g_child));
  EXPECT_FALSE(IsRunning(g_grandchild));
}

}  // namespace
}  // namespace lirobox::testing
