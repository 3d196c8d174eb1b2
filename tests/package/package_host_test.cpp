// A first install from the package: the files of the unpacked zip in the
// file manager's plugin folder, no lirobox.ini. The stand-in file manager
// loads the plugin and lists its folder; the plugin says that the settings
// are missing and starts the settings.exe beside it, which opens on the
// proposed defaults. Both plugin files, each in a host of its bitness.
//
// Waits only guard against a hang (kPatience); no result depends on timing.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "settings/settings_ids.h"
#include "tests/support/other_process_win.h"
#include "tests/support/temp_dir.h"

namespace lirobox {
namespace {

using testing::ControlText;
using testing::kPatience;
using testing::ReadAll;
using testing::TempDir;

// A path of the build tree as Windows opens it under Wine (drive Z: is /).
std::string HostPath(std::string p) {
  if (!p.empty() && p[0] == '/') p = "Z:" + p;
  std::replace(p.begin(), p.end(), '/', '\\');
  return p;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Runs a program to its end with its output in a file; the output.
std::string RunToEnd(const std::string& exe, const std::string& arguments, const std::string& outFile) {
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE out = CreateFileA(outFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                           0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return "<cannot make " + outFile + ">";
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out;
  startup.hStdError = out;
  PROCESS_INFORMATION process = {};
  std::string commandLine = "\"" + exe + "\" " + arguments;
  BOOL started = CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                nullptr, &startup, &process);
  CloseHandle(out);
  if (!started) return "<cannot start " + exe + ">";
  if (WaitForSingleObject(process.hProcess, kPatience) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return ReadAll(outFile);
}

struct Found {
  std::string exe;
  HWND dialog = nullptr;
  DWORD pid = 0;
};

std::string ImageOf(DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return {};
  char path[MAX_PATH * 4] = {};
  DWORD size = sizeof(path);
  BOOL ok = QueryFullProcessImageNameA(process, 0, path, &size);
  CloseHandle(process);
  return ok ? std::string(path, size) : std::string();
}

BOOL CALLBACK FindSettingsDialog(HWND w, LPARAM l) {
  auto* found = reinterpret_cast<Found*>(l);
  char title[64] = {};
  GetWindowTextA(w, title, sizeof(title));
  if (!IsWindowVisible(w) || strcmp(title, SETTINGS_TITLE) != 0) return TRUE;
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (Lower(ImageOf(pid)) != Lower(found->exe)) return TRUE;
  found->dialog = w;
  found->pid = pid;
  return FALSE;
}

// The dialog of the settings.exe at `exe`, once it shows.
Found WaitForSettings(const std::string& exe) {
  Found found{exe};
  for (DWORD waited = 0; waited < kPatience && !found.dialog; waited += 50) {
    EnumWindows(FindSettingsDialog, reinterpret_cast<LPARAM>(&found));
    if (!found.dialog) Sleep(50);
  }
  return found;
}

TEST(PackageFirstInstall, TheListingOpensSettingsWhenWinampFolderIsEmpty) {
  const std::string unpacked = HostPath(LIROBOX_UNPACKED_DIR);
  if (!Exists(unpacked + "\\pluginst.inf")) {
    GTEST_SKIP() << "no unpacked package at " << unpacked << " (package_check makes it)";
  }
  struct Case {
    const char* plugin;
    std::string host;
    bool thirtyTwoBit;
  } cases[] = {
      {"lirobox.wfx64", HostPath(LIROBOX_TCHOST64), false},
      {"lirobox.wfx", HostPath(LIROBOX_TCHOST32), true},
  };
  // scripts/test.sh says whether this machine can run 32-bit programs.
  const char* run32 = getenv("LIROBOX_RUN_32BIT");
  const bool can32 = run32 == nullptr || strcmp(run32, "0") != 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plugin);
    if (c.thirtyTwoBit && !can32) {
      printf("%s in the 32-bit host: not run, this machine cannot run 32-bit programs\n", c.plugin);
      continue;
    }
    if (!Exists(c.host)) {
      ADD_FAILURE() << "no host for " << c.plugin << " at " << c.host;
      continue;
    }
    TempDir commander;
    const std::string folder = commander.Path().string() + "\\plugins\\wfx\\lirobox";
    CreateDirectoryA((commander.Path().string() + "\\plugins").c_str(), nullptr);
    CreateDirectoryA((commander.Path().string() + "\\plugins\\wfx").c_str(), nullptr);
    CreateDirectoryA(folder.c_str(), nullptr);
    for (const char* name : {"lirobox.wfx", "lirobox.wfx64", "lirotag.exe", "settings.exe",
                             "liroinfo.exe", "readme.txt", "pluginst.inf"}) {
      ASSERT_TRUE(CopyFileA((unpacked + "\\" + name).c_str(), (folder + "\\" + name).c_str(), FALSE))
          << name;
    }
    if (!can32) {
      // The zip's settings.exe is a 32-bit program: here the 64-bit one
      // stands in for it, so the 64-bit plugin's first install is tried.
      printf("settings.exe: the 64-bit build's, as this machine cannot run the zip's 32-bit one\n");
      ASSERT_TRUE(CopyFileA(HostPath(LIROBOX_SETTINGS64).c_str(), (folder + "\\settings.exe").c_str(), FALSE));
    }

    const std::string output = RunToEnd(
        c.host, "--commander-path \"" + commander.Path().string() + "\" \"" + folder + "\\" + c.plugin + "\" list",
        commander.Path().string() + "\\host.txt");
    EXPECT_NE(output.find("box\tLirobox\tMain ini file not found or have incorrect Winamp path."),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("list failed"), std::string::npos) << output;

    Found settings = WaitForSettings(folder + "\\settings.exe");
    ASSERT_NE(settings.dialog, nullptr) << "the settings dialog beside the plugin did not open";
    // A first install under the file manager's folder: the programs beside it,
    // through %commander_path%.
    EXPECT_EQ(ControlText(settings.dialog, IDC_EDITOR),
              "%commander_path%\\plugins\\wfx\\lirobox\\lirotag.exe");
    EXPECT_EQ(ControlText(settings.dialog, IDC_SETTINGS),
              "%commander_path%\\plugins\\wfx\\lirobox\\settings.exe");

    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, settings.pid);
    PostMessageA(GetDlgItem(settings.dialog, IDCANCEL), BM_CLICK, 0, 0);
    if (process) {
      EXPECT_EQ(WaitForSingleObject(process, kPatience), WAIT_OBJECT_0);
      CloseHandle(process);
    }
    EXPECT_FALSE(Exists(folder + "\\lirobox.ini"));
  }
}

}  // namespace
}  // namespace lirobox
