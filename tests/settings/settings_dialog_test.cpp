// settings.exe driven through its controls, as a user would: the program runs
// as its own process in a folder of the test's, the test sets control texts
// (WM_SETTEXT), clicks buttons (BM_CLICK), answers the message boxes and then
// looks at lirobox.ini beside the program.
//
// Waits below only guard against a hang (kPatience); no result depends on
// how long anything takes.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "settings/settings_ids.h"
#include "tests/support/other_process_win.h"
#include "tests/support/stand_ins_win.h"
#include "tests/support/temp_dir.h"

namespace lirobox {
namespace {

using testing::BesideThisTest;
using testing::ChildProcess;
using testing::ControlText;
using testing::EnvironmentWith;
using testing::kPatience;
using testing::ReadAll;
using testing::TempDir;
using testing::ThisFolder;
using testing::WaitUntil;
using testing::WindowText;
using testing::WriteAll;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

// The build puts settings.exe in its own folder and the fake player beside
// this test; LIROBOX_SETTINGS_EXE is the path relative to this test's folder.
std::string BuiltSettingsExe() { return BesideThisTest(LIROBOX_SETTINGS_EXE); }
std::string BuiltFakePlayer() { return ThisFolder() + "settings_fake_player.exe"; }

void CopyTo(const std::string& from, const std::string& to) {
  CreateDirectoryA(to.substr(0, to.find_last_of('\\')).c_str(), nullptr);
  ASSERT_TRUE(CopyFileA(from.c_str(), to.c_str(), FALSE)) << from << " -> " << to;
}

void MakeFolders(const std::string& path) {
  for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1)) {
    CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
  }
  CreateDirectoryA(path.c_str(), nullptr);
}

// Environment changes for the started program: a value, or nullopt to unset.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

BOOL CALLBACK CollectStaticText(HWND w, LPARAM l) {
  char cls[32] = {};
  GetClassNameA(w, cls, sizeof(cls));
  if (_stricmp(cls, "Static") == 0) *reinterpret_cast<std::string*>(l) += WindowText(w);
  return TRUE;
}

// One run of settings.exe.
class SettingsProgram : public ChildProcess {
 public:
  // The plugin starts it with an empty command line.
  SettingsProgram(const std::string& exe, const EnvChanges& env)
      : ChildProcess(exe, "", EnvironmentWith(env)) {}

  // The settings dialog (the window with the folder field); null if it never came.
  HWND Dialog() {
    if (!dialog_) {
      dialog_ = FindDialog([](HWND w) { return GetDlgItem(w, IDC_WINAMPFOLDER) != nullptr; });
    }
    return dialog_;
  }

  HWND Control(int id) { return GetDlgItem(Dialog(), id); }
  std::string Text(int id) { return ControlText(Dialog(), id); }
  void SetText(int id, const std::string& text) {
    SendMessageA(Control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  bool Checked(int id) { return SendMessageA(Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  // Posted: OK may open a modal message box, which a sent click would wait for.
  void Click(int id) { PostMessageA(Control(id), BM_CLICK, 0, 0); }
  // Clicks and waits until the dialog has handled it.
  void ClickNow(int id) { SendMessageA(Control(id), BM_CLICK, 0, 0); }

  // A message box of the program; null when the program ends first.
  HWND MessageBoxWindow() {
    return FindDialog([&](HWND w) { return w != dialog_ && !GetDlgItem(w, IDC_WINAMPFOLDER); });
  }

  // The texts of the box's static controls (its message), joined.
  static std::string MessageText(HWND box) {
    std::string text;
    EnumChildWindows(box, CollectStaticText, reinterpret_cast<LPARAM>(&text));
    return text;
  }

  // Presses a button of the box and returns once the box is gone, so that
  // the next box looked for is not this one, still closing.
  static void Answer(HWND box, int button) {
    PostMessageA(GetDlgItem(box, button), BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); })) << "the message box stays open";
  }

  // Waits until the dialog is idle again after a message box closed.
  void Settle() { SendMessageA(Dialog(), WM_NULL, 0, 0); }

 private:
  HWND dialog_ = nullptr;
};

// The fake player: a "Winamp v1.x" window owned by a process whose program
// is the given winamp.exe.
class RunningPlayer {
 public:
  explicit RunningPlayer(const std::string& exe) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    std::string commandLine = "\"" + exe + "\"";
    if (!CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process_)) {
      return;
    }
    for (DWORD waited = 0; waited < kPatience; waited += 20) {
      window_ = FindWindowA("Winamp v1.x", nullptr);
      if (window_) break;
      Sleep(20);
    }
  }
  ~RunningPlayer() {
    if (!process_.hProcess) return;
    if (window_) PostMessageA(window_, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process_.hProcess, kPatience) != WAIT_OBJECT_0) {
      TerminateProcess(process_.hProcess, 1);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }
  bool Ready() const { return window_ != nullptr; }

 private:
  PROCESS_INFORMATION process_ = {};
  HWND window_ = nullptr;
};

std::string Profile(const std::string& ini, const char* section, const char* key) {
  char value[4096] = {};
  GetPrivateProfileStringA(section, key, "<missing>", value, sizeof(value), ini.c_str());
  return value;
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A plugin folder in a temporary file-manager folder, with settings.exe in it,
// a player folder that holds winamp.exe, and a tag editor.
struct Install {
  TempDir dir;
  std::string commander = dir.Path().string();
  std::string pluginFolder = commander + "\\plugins\\wfx\\lirobox\\";
  std::string settingsExe = pluginFolder + "settings.exe";
  std::string ini = pluginFolder + "lirobox.ini";
  std::string playerFolder = commander + "\\Amp";
  std::string editor = pluginFolder + "lirotag.exe";

  Install() {
    MakeFolders(pluginFolder.substr(0, pluginFolder.size() - 1));
    MakeFolders(playerFolder);
    CopyTo(BuiltSettingsExe(), settingsExe);
    WriteAll(playerFolder + "\\winamp.exe", "");
    WriteAll(editor, "");
  }

  // No player window of ours, no install folder that holds one.
  EnvChanges Env(std::optional<std::string> commanderPath) const {
    return {{"commander_path", std::move(commanderPath)},
            {"ProgramFiles", commander + "\\PF"},
            {"ProgramFiles(x86)", commander + "\\PF86"},
            {"ProgramW6432", commander + "\\PF64"}};
  }
};

class SettingsDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Exists(BuiltSettingsExe())) << BuiltSettingsExe();
    ASSERT_EQ(FindWindowA("Winamp v1.x", nullptr), nullptr)
        << "another player window would change what the program proposes";
  }

  // Starts the program and waits for its dialog.
  static void Start(std::optional<SettingsProgram>& program, const Install& install,
                    const EnvChanges& env) {
    program.emplace(install.settingsExe, env);
    ASSERT_TRUE(program->Started());
    ASSERT_NE(program->Dialog(), nullptr) << "the settings dialog did not appear";
  }

  // Values that pass every check, so that OK saves without a question.
  static void FillGood(SettingsProgram& p, const Install& install) {
    p.SetText(IDC_WINAMPFOLDER, install.playerFolder);
    p.SetText(IDC_EDITOR, install.editor);
    p.SetText(IDC_SETTINGS, install.settingsExe);
  }
};

TEST_F(SettingsDialog, FirstRunProposesTheDefaultsAndCancelWritesNothing) {
  struct Case {
    const char* name;
    bool tokenExpected;
    std::optional<std::string> (*commander)(const Install&);
  } cases[] = {
      {"UnderFileManager", true, [](const Install& i) -> std::optional<std::string> { return i.commander; }},
      // The variable and the program's folder may differ in the case of letters.
      {"UnderFileManagerOtherCase", true,
       [](const Install& i) -> std::optional<std::string> {
         std::string upper = i.commander;
         for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
         return upper;
       }},
      {"FileManagerElsewhere", false,
       [](const Install& i) -> std::optional<std::string> { return i.commander + "\\plugins\\wf"; }},
      {"NoFileManager", false, [](const Install&) -> std::optional<std::string> { return std::nullopt; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install install;
    // A running player whose program lies in a folder of its own.
    const std::string playerExe = install.commander + "\\Player\\winamp.exe";
    CopyTo(BuiltFakePlayer(), playerExe);
    RunningPlayer player(playerExe);
    ASSERT_TRUE(player.Ready());

    std::optional<SettingsProgram> p;
    Start(p, install, install.Env(c.commander(install)));
    const std::string rest = "\\plugins\\wfx\\lirobox\\";
    const std::string folder = c.tokenExpected ? "%commander_path%" + rest : install.pluginFolder;
    EXPECT_EQ(p->Text(IDC_EDITOR), folder + "lirotag.exe");
    EXPECT_EQ(p->Text(IDC_SETTINGS), folder + "settings.exe");
    EXPECT_EQ(Lower(p->Text(IDC_WINAMPFOLDER)), Lower(install.commander + "\\Player\\"));
    EXPECT_EQ(p->Text(IDC_WINAMPNOTE), "winamp.exe is in this folder.");
    // The fake player knows no folder questions: its program folder.
    EXPECT_EQ(Lower(p->Text(IDC_PLAYLISTFILE)), Lower(install.commander + "\\Player\\winamp.m3u"));
    EXPECT_FALSE(p->Checked(IDC_MODE0));
    EXPECT_TRUE(p->Checked(IDC_MODE1));
    EXPECT_FALSE(p->Checked(IDC_MODE2));
    EXPECT_EQ(p->Text(IDC_EXTFILTER), "mp3");
    EXPECT_TRUE(p->Checked(IDC_BLOCKDEAD));
    EXPECT_TRUE(p->Checked(IDC_DISABLEMULTI));

    p->Click(IDCANCEL);
    EXPECT_EQ(p->ExitCode(), static_cast<DWORD>(SETTINGS_EXIT_CANCELLED));
    EXPECT_FALSE(Exists(install.ini)) << "Cancel must not create lirobox.ini";
  }
}

TEST_F(SettingsDialog, FirstRunFindsThePlayerInTheProgramFilesFolder) {
  Install install;
  MakeFolders(install.commander + "\\PF86");
  WriteAll(install.commander + "\\PF86\\winamp.exe", "");  // not in a Winamp folder: not taken
  MakeFolders(install.commander + "\\PF64\\Winamp");
  WriteAll(install.commander + "\\PF64\\Winamp\\winamp.exe", "");
  std::optional<SettingsProgram> p;
  Start(p, install, install.Env(install.commander));
  EXPECT_EQ(Lower(p->Text(IDC_WINAMPFOLDER)), Lower(install.commander + "\\PF64\\Winamp\\"));
  EXPECT_EQ(p->Text(IDC_PLAYLISTFILE), "(no player is running)");
  p->Click(IDCANCEL);
  EXPECT_EQ(p->ExitCode(), static_cast<DWORD>(SETTINGS_EXIT_CANCELLED));
}

TEST_F(SettingsDialog, OkWritesEveryKey) {
  Install install;
  std::optional<SettingsProgram> p;
  Start(p, install, install.Env(install.commander));
  FillGood(*p, install);
  p->SetText(IDC_SETTINGS, "%commander_path%\\plugins\\wfx\\lirobox\\settings.exe");
  p->ClickNow(IDC_MODE2);
  p->SetText(IDC_EXTFILTER, "mp3:mp2");
  p->ClickNow(IDC_BLOCKDEAD);  // on by default: now off
  EXPECT_TRUE(p->Checked(IDC_MODE2));
  EXPECT_FALSE(p->Checked(IDC_MODE1)) << "the mode buttons form one group";
  p->Click(IDOK);
  ASSERT_EQ(p->ExitCode(), static_cast<DWORD>(SETTINGS_EXIT_SAVED));

  EXPECT_EQ(Profile(install.ini, "Path", "WinampFolder"), install.playerFolder + "\\")
      << "the plugin joins \"winamp.exe\" plainly, so the folder ends in a backslash";
  EXPECT_EQ(Profile(install.ini, "Path", "Editor"), install.editor);
  EXPECT_EQ(Profile(install.ini, "Path", "Settings"), "%commander_path%\\plugins\\wfx\\lirobox\\settings.exe");
  EXPECT_EQ(Profile(install.ini, "Mode", "DisplayMode"), "2");
  EXPECT_EQ(Profile(install.ini, "Mode", "ExtFilter"), "mp3:mp2");
  EXPECT_EQ(Profile(install.ini, "Mode", "BlockDead"), "0");
  EXPECT_EQ(Profile(install.ini, "Mode", "DisableMulti"), "1");
}

TEST_F(SettingsDialog, ShowsTheFileAndCancelLeavesItByteForByte) {
  const std::string original =
      "; kept as it is\r\n"
      "[Path]\r\n"
      "WinampFolder=D:\\Amp\\\r\n"
      "Editor=%commander_path%\\lirotag.exe\r\n"
      "[Mode]\r\n"
      "DisplayMode=0x2\r\n"
      "BlockDead=0\r\n"
      "ExtFilter=mp3:ogg\r\n"
      "[Other]\r\n"
      "Key=1\r\n";
  struct Case {
    const char* name;
    void (*leave)(SettingsProgram&);
  } cases[] = {
      {"CancelButton", [](SettingsProgram& p) { p.Click(IDCANCEL); }},
      {"CloseBox", [](SettingsProgram& p) { PostMessageA(p.Dialog(), WM_CLOSE, 0, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install install;
    WriteAll(install.ini, original);
    std::optional<SettingsProgram> p;
    Start(p, install, install.Env(install.commander));
    EXPECT_EQ(p->Text(IDC_WINAMPFOLDER), "D:\\Amp\\");
    EXPECT_EQ(p->Text(IDC_EDITOR), "%commander_path%\\lirotag.exe");
    EXPECT_EQ(p->Text(IDC_SETTINGS), "");
    EXPECT_TRUE(p->Checked(IDC_MODE2)) << "DisplayMode=0x2";
    EXPECT_EQ(p->Text(IDC_EXTFILTER), "mp3:ogg");
    EXPECT_FALSE(p->Checked(IDC_BLOCKDEAD));
    EXPECT_TRUE(p->Checked(IDC_DISABLEMULTI)) << "missing: the plugin's default";

    FillGood(*p, install);
    p->ClickNow(IDC_MODE0);
    c.leave(*p);
    EXPECT_EQ(p->ExitCode(), static_cast<DWORD>(SETTINGS_EXIT_CANCELLED));
    EXPECT_EQ(ReadAll(install.ini), original);
  }
}

TEST_F(SettingsDialog, APathTooLongForThePluginIsRefusedNotCut) {
  struct Case {
    const char* name;
    int control;
  } cases[] = {
      {"WinampFolder", IDC_WINAMPFOLDER},
      {"Editor", IDC_EDITOR},
      {"Settings", IDC_SETTINGS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install install;
    std::optional<SettingsProgram> p;
    Start(p, install, install.Env(install.commander));
    FillGood(*p, install);
    // 300 bytes, ending in a backslash so that the folder keeps its length.
    const std::string tooLong = "C:\\" + std::string(296, 'x') + "\\";
    p->SetText(c.control, tooLong);
    p->Click(IDOK);
    HWND box = p->MessageBoxWindow();
    ASSERT_NE(box, nullptr) << "no message box; the program ended";
    const std::string message = SettingsProgram::MessageText(box);
    EXPECT_NE(message.find("300 bytes"), std::string::npos) << message;
    EXPECT_NE(message.find("255"), std::string::npos) << message;
    SettingsProgram::Answer(box, IDOK);
    p->Settle();
    EXPECT_TRUE(p->Running()) << "the dialog stays open for a shorter path";
    EXPECT_EQ(p->Text(c.control), tooLong) << "the text is left as typed, not cut";
    EXPECT_FALSE(Exists(install.ini));
    p->Click(IDCANCEL);
    EXPECT_EQ(p->ExitCode(), static_cast<DWORD>(SETTINGS_EXIT_CANCELLED));
    EXPECT_FALSE(Exists(install.ini));
  }
}

TEST_F(SettingsDialog, AFolderWithoutWinampExeIsNamedAndMayBeKept) {
  Install install;
  const std::string empty = install.commander + "\\Empty";
  MakeFolders(empty);
  std::optional<SettingsProgram> p;
  Start(p, install, install.Env(install.commander));
  FillGood(*p, install);
  EXPECT_EQ(p->Text(IDC_WINAMPNOTE), "winamp.exe is in this folder.");
  p->SetText(IDC_WINAMPFOLDER, empty);
  EXPECT_EQ(p->Text(IDC_WINAMPNOTE), "This folder holds no winamp.exe.");
  // The note follows "%commander_path%" as the plugin expands it.
  p->SetText(IDC_WINAMPFOLDER, "%commander_path%\\Amp");
  EXPECT_EQ(p->Text(IDC_WINAMPNOTE), "winamp.exe is in this folder.");
  p->SetText(IDC_WINAMPFOLDER, empty);

  p->Click(IDOK);
  HWND box = p->MessageBoxWindow();
  ASSERT_NE(box, nullptr);
  EXPECT_NE(SettingsProgram::MessageText(box).find("holds no winamp.exe"), std::string::npos)
      << SettingsProgram::MessageText(box);
  SettingsProgram::Answer(box, IDNO);
  p->Settle();
  EXPECT_TRUE(p->Running()) << "No keeps the dialog open";
  EXPECT_FALSE(Exists(install.ini));

  p->Click(IDOK);
  box = p->MessageBoxWindow();
  ASSERT_NE(box, nullptr);
  SettingsProgram::Answer(box, IDYES);
  ASSERT_EQ(p->ExitCode(), static_cast<DWORD>(SETTINGS_EXIT_SAVED));
  EXPECT_EQ(Profile(install.ini, "Path", "WinampFolder"), empty + "\\");
}

// The stand-in player keeps its playlist in a profile folder: the dialog
// shows the file the panel reads there. A folder whose name code page 1252
// lacks is refused, as lirobox.ini could only hold it with "?".
TEST_F(SettingsDialog, ShowsTheRunningPlayersPlaylistAndRefusesANameTheCodePageLacks) {
  Install install;
  const std::string playerFolder = install.commander + "\\Player\\";
  const std::string profile = install.commander + "\\Profile";
  CopyTo(testing::BuiltFile(LIROBOX_WINAMP_EXE), playerFolder + "winamp.exe");
  MakeFolders(profile);
  WriteAll(playerFolder + "mode.txt", "profile " + profile + "\r\n");
  WriteAll(profile + "\\winamp.m3u8", "#EXTM3U\r\n");
  RunningPlayer player(playerFolder + "winamp.exe");
  ASSERT_TRUE(player.Ready());

  std::optional<SettingsProgram> p;
  Start(p, install, install.Env(install.commander));
  EXPECT_EQ(Lower(p->Text(IDC_PLAYLISTFILE)), Lower(profile + "\\winamp.m3u8"));
  EXPECT_NE(GetWindowLongA(p->Control(IDC_PLAYLISTFILE), GWL_STYLE) & ES_READONLY, 0);

  FillGood(*p, install);
  const wchar_t* cyrillic = L"C:\\\u041C\u0443\u0437\u044B\u043A\u0430\\";
  SendMessageW(p->Control(IDC_WINAMPFOLDER), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(cyrillic));
  EXPECT_EQ(p->Text(IDC_WINAMPNOTE), "The system code page cannot hold this name.");
  p->Click(IDOK);
  HWND box = p->MessageBoxWindow();
  ASSERT_NE(box, nullptr) << "no message box; the program ended";
  const std::string message = SettingsProgram::MessageText(box);
  EXPECT_NE(message.find("The Winamp folder holds a character that the system code page (1252)"),
            std::string::npos)
      << message;
  SettingsProgram::Answer(box, IDOK);
  p->Settle();
  EXPECT_TRUE(p->Running()) << "the dialog stays open for another folder";
  EXPECT_FALSE(Exists(install.ini));

  // A Latin-1 name fits the code page and is written in it.
  p->SetText(IDC_WINAMPFOLDER, install.playerFolder);
  const wchar_t* latin = L"C:\\Caf\u00E9\\lirotag.exe";
  SendMessageW(p->Control(IDC_EDITOR), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(latin));
  p->Click(IDOK);
  box = p->MessageBoxWindow();  // the editor does not exist: a warning
  ASSERT_NE(box, nullptr);
  SettingsProgram::Answer(box, IDYES);
  ASSERT_EQ(p->ExitCode(), static_cast<DWORD>(SETTINGS_EXIT_SAVED));
  EXPECT_EQ(Profile(install.ini, "Path", "Editor"), "C:\\Caf\xE9\\lirotag.exe");
}

TEST_F(SettingsDialog, AFileThatCannotBeWrittenIsReportedAndKept) {
  Install install;
  const std::string original = "[Path]\r\nWinampFolder=D:\\Old\\\r\n";
  WriteAll(install.ini, original);
  // Another program holds the file open for reading only, so it cannot be
  // written (a read-only attribute would not stop root under Wine).
  HANDLE held = CreateFileA(install.ini.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::optional<SettingsProgram> p;
  Start(p, install, install.Env(install.commander));
  FillGood(*p, install);
  p->Click(IDOK);
  HWND box = p->MessageBoxWindow();
  EXPECT_NE(box, nullptr) << "no message box; the program ended";
  if (box) {
    const std::string message = SettingsProgram::MessageText(box);
    EXPECT_NE(message.find("Could not write"), std::string::npos) << message;
    EXPECT_NE(message.find("as it was"), std::string::npos) << message;
    SettingsProgram::Answer(box, IDOK);
    p->Settle();
    EXPECT_TRUE(p->Running()) << "the dialog stays open";
    p->Click(IDCANCEL);
    EXPECT_EQ(p->ExitCode(), static_cast<DWORD>(SETTINGS_EXIT_CANCELLED));
  }
  CloseHandle(held);
  EXPECT_EQ(ReadAll(install.ini), original);
}

}  // namespace
}  // namespace lirobox
