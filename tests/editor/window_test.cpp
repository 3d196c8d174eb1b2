// lirotag.exe driven through its real window, as a user would: the program
// runs as its own process on a file in a temporary folder; the test finds its
// window, sets control texts (WM_SETTEXT), ticks boxes and presses buttons
// (BM_CLICK), picks genres (CB_SETCURSEL), answers the error boxes, and then
// looks at the file's bytes.
//
// Waits below only guard against a hang (kPatience); no result depends on how
// long anything takes.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "editor/resource.h"
#include "base/codepage.h"
#include "base/file_io.h"
#include "metadata/id3v1.h"
#include "metadata/id3v2.h"
#include "metadata/id3v2_pictures.h"
#include "metadata/mpeg_audio.h"
#include "player/winamp_messages.h"
#include "tests/editor/mp3_fixture.h"
#include "tests/editor/picture_fixture.h"
#include "tests/support/other_process_win.h"
#include "tests/support/temp_dir.h"

namespace lirobox {
namespace {

using testing::BareFile;
using testing::BesideThisTest;
using testing::ChildProcess;
using testing::ClassOf;
using testing::ControlText;
using testing::ReadAll;
using testing::TaggedFile;
using testing::UnicodeTaggedFile;
using testing::TempDir;
using testing::ThisFolder;
using testing::WaitUntil;
using testing::WideFromUtf8;
using testing::WideWindowText;
using testing::WindowText;
using testing::WriteAll;

const std::wstring kCannotRead =
    L"\u041D\u0435 \u043C\u043E\u0433\u0443 \u043F\u0440\u043E\u0447\u0438\u0442\u0430\u0442\u044C "
    L"\u0442\u0430\u0433! ";
const std::wstring kCaptionPrefix =
    L"\u0420\u0435\u0434\u0430\u043A\u0442\u043E\u0440 ID3 \u0442\u0435\u0433\u043E\u0432: ";


// LIROTAG_EXE is the program's path relative to this test's folder.
std::string LirotagExe() { return BesideThisTest(LIROTAG_EXE); }

bool IsEditorWindow(HWND w) { return GetDlgItem(w, IDC_ETitle1) != nullptr; }

// One run of lirotag.exe. `command_line` is the whole command line, program
// path included.
class Lirotag : public ChildProcess {
 public:
  explicit Lirotag(const std::string& command_line)
      : ChildProcess(LirotagExe(), command_line) {}

  // The editor's window, once it is shown.
  HWND Window() const { return FindDialog(IsEditorWindow); }
  // A message box of the program with this caption.
  HWND Box(const std::wstring& caption) const {
    return FindDialog([&](HWND w) { return !IsEditorWindow(w) && WideWindowText(w) == caption; });
  }
  bool WindowShown() const { return Shows(IsEditorWindow); }
};

// The text of a message box; its OK button is pressed and the box gone
// before this returns.
std::wstring AnswerBox(HWND box) {
  std::wstring text = WideWindowText(GetDlgItem(box, 0xFFFF));  // the box's text control
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
  return text;
}

void SetText(HWND dialog, int id, const std::string& text) {
  SendDlgItemMessageA(dialog, id, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}
bool Checked(HWND dialog, int id) {
  return SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
}
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != 0; }
int Selection(HWND dialog, int id) {
  return static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0));
}

// A button pressed as with the mouse; the click is handled before this returns.
void Click(HWND dialog, int id) {
  SetActiveWindow(dialog);
  SendDlgItemMessageA(dialog, id, BM_CLICK, 0, 0);
}
// A click whose handler raises a modal box: posted, so the test can answer it.
void PostClick(HWND dialog, int id) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

RECT ScreenRect(HWND w) {
  RECT r = {};
  GetWindowRect(w, &r);
  return r;
}

// The window as it shows on the screen, as a BMP beside this test.
void Screenshot(HWND window, const std::string& path) {
  RECT r = ScreenRect(window);
  int w = r.right - r.left, h = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  SelectObject(memory, old);
  size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
  size_t image = stride * static_cast<size_t>(h);
  BITMAPFILEHEADER file = {};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  file.bfSize = static_cast<DWORD>(file.bfOffBits + image);
  std::string out(reinterpret_cast<const char*>(&file), sizeof(file));
  out.append(reinterpret_cast<const char*>(&info.bmiHeader), sizeof(BITMAPINFOHEADER));
  out.append(static_cast<const char*>(bits), image);
  WriteAll(path, out);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

// Base units of a dialog in "MS Sans Serif" 8 pt, found the way the dialog
// manager finds them: the text height, and the average width of the 52 Latin
// letters rounded to the nearest pixel. A standard Windows has 6 x 13.
SIZE DialogBaseUnits() {
  HDC screen = GetDC(nullptr);
  HFONT font = CreateFontA(-MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL,
                           FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "MS Sans Serif");
  HGDIOBJ old = SelectObject(screen, font);
  TEXTMETRICA metrics = {};
  GetTextMetricsA(screen, &metrics);
  const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE extent = {};
  GetTextExtentPoint32A(screen, letters, 52, &extent);
  SelectObject(screen, old);
  DeleteObject(font);
  ReleaseDC(nullptr, screen);
  return SIZE{(extent.cx / 26 + 1) / 2, metrics.tmHeight};
}

TID3v1 LoadID3v1(const std::string& path) {
  TID3v1 tag;
  tag.Load(path);
  return tag;
}
TID3v2 LoadID3v2(const std::string& path) {
  TID3v2 tag;
  tag.Load(path);
  return tag;
}

// ---------------------------------------------------------------------------

// Each test drives one program at a time: Open starts lirotag.exe as the
// plugin starts it (a backslash and the path) on "a.mp3" of the given
// content, in the test's folder, and finds its window.
class LirotagWindow : public ::testing::Test {
 protected:
  void Open(const std::string& content) {
    program.reset();  // the one before ends first
    WriteAll(path, content);
    program.emplace("\\" + path);
    w = program->Window();
  }

  TempDir dir;
  std::string path = dir.File("a.mp3");
  std::optional<Lirotag> program;
  HWND w = nullptr;
};

// The window as it opens: place, size, frame, caption, the controls filled,
// the tab order; a screenshot for the documentation; Cancel writes nothing.
TEST_F(LirotagWindow, OpensFilledAndCancelWritesNothing) {
  // A blank and a character of code page 1252 in the name (paths are UTF-8):
  // the caption shows the path.
  path = dir.File("") + "My Caf\xC3\xA9 Song.mp3";
  ASSERT_TRUE(WriteWholeFile(path, TaggedFile())) << "cannot create " << path;
  program.emplace("\"" + LirotagExe() + "\" " + path);
  ASSERT_TRUE(program->Started());
  w = program->Window();
  ASSERT_NE(w, nullptr);

  EXPECT_EQ(WideWindowText(w), kCaptionPrefix + WideFromUtf8(path));

  // 697 x 351 pixels with the standard base units of the font, in proportion
  // with others: under Wine the font that stands in for MS Sans Serif may be
  // wider (7 x 13 gives 813 x 351).
  const SIZE units = DialogBaseUnits();
  ::testing::Test::RecordProperty("DialogBaseUnits",
                                  std::to_string(units.cx) + "x" + std::to_string(units.cy));
  RECT client = {};
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, MulDiv(697, units.cx, 6));
  EXPECT_EQ(client.bottom, MulDiv(351, units.cy, 13));
  if (units.cx == 6 && units.cy == 13) {
    EXPECT_EQ(client.right, 697);
    EXPECT_EQ(client.bottom, 351);
  }
  RECT frame = ScreenRect(w);
  EXPECT_EQ(frame.left, 85);
  EXPECT_EQ(frame.top, 243);

  LONG style = GetWindowLongA(w, GWL_STYLE);
  LONG exstyle = GetWindowLongA(w, GWL_EXSTYLE);
  EXPECT_TRUE(exstyle & WS_EX_TOOLWINDOW);
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));

  // The four groups: 257 x 163, 257 x 161, 270 x 325 and 167 x 325 pixels
  // with the standard base units; their sizes in dialog units are 171 x 100,
  // 171 x 99, 180 x 200 and 111 x 200.
  struct Group {
    int id;
    const char* caption;
    int width, height;  // dialog units
  } groups[] = {
      {IDC_GroupID3v1, "ID3v1", 171, 100},
      {IDC_GroupMpegInfo, "MPEG Info", 171, 99},
      {IDC_GroupID3v2, "ID3v2", 180, 200},
      {IDC_GroupPicture, "Picture", 111, 200},
  };
  for (const Group& g : groups) {
    SCOPED_TRACE(g.caption);
    RECT r = ScreenRect(GetDlgItem(w, g.id));
    EXPECT_EQ(r.right - r.left, MulDiv(g.width, units.cx, 4));
    EXPECT_EQ(r.bottom - r.top, MulDiv(g.height, units.cy, 8));
    EXPECT_EQ(ControlText(w, g.id), g.caption);
  }

  // Every control lies inside the client area.
  POINT origin = {0, 0};
  ClientToScreen(w, &origin);
  for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    SCOPED_TRACE(GetDlgCtrlID(c));
    RECT r = ScreenRect(c);
    EXPECT_GE(r.left, origin.x);
    EXPECT_GE(r.top, origin.y);
    EXPECT_LE(r.right, origin.x + client.right);
    EXPECT_LE(r.bottom, origin.y + client.bottom);
  }

  // Captions and labels.
  struct Caption {
    int id;
    const char* text;
  } captions[] = {
      {IDC_CID3v1, "ID3v1 Tag"},
      {IDC_CID3v2, "ID3v2 Tag"},
      {IDC_Track1, "Track #"},
      {IDC_Track2, "Track #"},
      {IDC_Title1, "Title"},
      {IDC_Title2, "Title"},
      {IDC_Artist1, "Artist"},
      {IDC_Artist2, "Artist"},
      {IDC_Album1, "Album"},
      {IDC_Album2, "Album"},
      {IDC_Year1, "Year"},
      {IDC_Year2, "Year"},
      {IDC_Genre1, "Genre"},
      {IDC_Genre2, "Genre"},
      {IDC_Comment1, "Comment"},
      {IDC_Comment2, "Comment"},
      {IDC_Composer2, "Composer"},
      {IDC_OArtist2, "Orig. Artist"},
      {IDC_Copyright2, "Copyright"},
      {IDC_Url2, "URL"},
      {IDC_Encoded2, "Encoded by"},
      {IDC_Update, "Update"},
      {IDC_Cancel, "Cancel"},
      {IDC_Button1, "Copy to ID3v2 ->"},
      {IDC_Button2, "<- Copy to ID3v1"},
      {IDC_AddPicture, "Add/Replace picture..."},
      {IDC_SavePicture, "Save picture..."},
      {IDC_RemovePicture, "Remove picture"},
  };
  for (const Caption& c : captions) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ControlText(w, c.id), c.text);
  }

  // Loaded fields.
  EXPECT_TRUE(Checked(w, IDC_CID3v1));
  EXPECT_TRUE(Checked(w, IDC_CID3v2));
  EXPECT_EQ(ControlText(w, IDC_Enum1), "5");
  EXPECT_EQ(ControlText(w, IDC_ETitle1), "Song One");
  EXPECT_EQ(Selection(w, IDC_CBGenre1), 17);
  EXPECT_EQ(ControlText(w, IDC_CBGenre1), "Rock");
  EXPECT_EQ(ControlText(w, IDC_Enum2), "3/12");
  EXPECT_EQ(ControlText(w, IDC_CBGenre2), "Rock");
  EXPECT_EQ(SendDlgItemMessageA(w, IDC_CBGenre1, CB_GETCOUNT, 0, 0), 148);
  EXPECT_EQ(SendDlgItemMessageA(w, IDC_CBGenre2, CB_GETCOUNT, 0, 0), 148);
  EXPECT_EQ(ControlText(w, IDC_EOArtist2), "Language Two");
  EXPECT_EQ(ControlText(w, IDC_PictureInfo), "No picture");
  EXPECT_FALSE(Enabled(w, IDC_SavePicture));
  EXPECT_FALSE(Enabled(w, IDC_RemovePicture));
  EXPECT_TRUE(Enabled(w, IDC_AddPicture));
  EXPECT_EQ(SendDlgItemMessageA(w, IDC_info, EM_GETLINECOUNT, 0, 0), 10);
  const std::string first_line = "Size: " + std::to_string(TaggedFile().size()) + " bytes\r\n";
  EXPECT_EQ(ControlText(w, IDC_info).substr(0, first_line.size()), first_line);

  // Kinds of controls: a fixed list and an editable box; Enter makes a new
  // line in the two memos; Update is the default button.
  auto control_style = [&](int id) { return GetWindowLongA(GetDlgItem(w, id), GWL_STYLE); };
  EXPECT_EQ(control_style(IDC_CBGenre1) & 3, CBS_DROPDOWNLIST);
  EXPECT_EQ(control_style(IDC_CBGenre2) & 3, CBS_DROPDOWN);
  EXPECT_TRUE(control_style(IDC_MComment2) & ES_WANTRETURN);
  EXPECT_TRUE(control_style(IDC_MComment2) & ES_MULTILINE);
  EXPECT_TRUE(control_style(IDC_info) & ES_WANTRETURN);
  EXPECT_TRUE(control_style(IDC_info) & WS_VSCROLL);
  EXPECT_FALSE(control_style(IDC_info) & WS_BORDER);
  EXPECT_EQ(LOWORD(SendMessageA(w, DM_GETDEFID, 0, 0)), IDC_Update);
  EXPECT_EQ(control_style(IDC_Update) & 0x0F, BS_DEFPUSHBUTTON);

  // Tab order, from the first input around to it again.
  const std::vector<int> tab_order = {
      IDC_CID3v1,      IDC_ETitle1, IDC_EArtist1,  IDC_EAlbum1,   IDC_EYear1,     IDC_CBGenre1,
      IDC_EComment1,   IDC_Enum1,   IDC_Enum2,     IDC_CID3v2,    IDC_ETitle2,    IDC_EArtist2,
      IDC_EAlbum2,     IDC_EYear2,  IDC_CBGenre2,  IDC_MComment2, IDC_EComposer2, IDC_EOArtist2,
      IDC_ECopyright2, IDC_EURL2,   IDC_EEncoded2, IDC_AddPicture, IDC_info,       IDC_Update,
      IDC_Cancel,      IDC_Button1, IDC_Button2};
  // (Without a picture "Save picture..." and "Remove picture" are disabled,
  // so the tab skips them.)
  std::vector<int> seen;
  HWND c = GetDlgItem(w, IDC_CID3v1);
  for (size_t i = 0; i < tab_order.size(); ++i) {
    seen.push_back(GetDlgCtrlID(c));
    c = GetNextDlgTabItem(w, c, FALSE);
  }
  EXPECT_EQ(seen, tab_order);
  EXPECT_EQ(GetDlgCtrlID(c), IDC_CID3v1);

  // Painted before the picture is taken: RDW_UPDATENOW sends WM_PAINT.
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Screenshot(w, ThisFolder() + "lirotag_window.bmp");

  // Edits, then Cancel: nothing is written.
  SetText(w, IDC_ETitle1, "changed");
  Click(w, IDC_CID3v2);
  Click(w, IDC_Cancel);
  ASSERT_TRUE(program->Ended());
  EXPECT_EQ(ReadAll(path), TaggedFile());
}

// A key pressed while a control has the focus, as the keyboard delivers it:
// through the program's message loop, where the dialog manager sees it.
void PressKey(HWND dialog, int id, UINT key) {
  HWND control = GetDlgItem(dialog, id);
  SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
  // Focusing an edit selects its text; type at its end instead.
  SendMessageA(control, EM_SETSEL, static_cast<WPARAM>(-1), -1);
  const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
  PostMessageW(control, WM_KEYDOWN, key, scan | 1);
  PostMessageW(control, WM_KEYUP, key, scan | 0xC0000001);
}

// Returns once the edit has handled every message posted to it so far: a
// marker posted behind them sets its text limit, which is then read back.
bool Drain(HWND edit) {
  static LRESULT marker = 0x7000;
  const LRESULT mine = ++marker;
  PostMessageW(edit, EM_SETLIMITTEXT, mine, 0);
  return WaitUntil([&] { return SendMessageW(edit, EM_GETLIMITTEXT, 0, 0) == mine; });
}

// Enter in a memo, as typed: the key passes the dialog's message loop, whose
// TranslateMessage makes the character that the memo takes. Whether Wine
// makes a character from a posted key depends on the display's keyboard
// map; where it makes none, the character is posted as the keyboard would
// have made it, once the key itself is handled.
void PressEnterInMemo(HWND dialog, int id) {
  HWND memo = GetDlgItem(dialog, id);
  const std::string before = WindowText(memo);
  PressKey(dialog, id, VK_RETURN);
  // The first marker follows the key; the second follows any character
  // that the key made.
  ASSERT_TRUE(Drain(memo));
  ASSERT_TRUE(Drain(memo));
  if (WindowText(memo) == before) {
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(VK_RETURN, MAPVK_VK_TO_VSC)) << 16;
    PostMessageW(memo, WM_CHAR, L'\r', scan | 1);
    ASSERT_TRUE(Drain(memo));
  }
}

// The close button and Esc end the program without writing, like Cancel.
TEST_F(LirotagWindow, CloseAndEscapeWriteNothing) {
  struct Case {
    const char* name;
    bool escape;
  } cases[] = {
      {"CloseButton", false},
      {"Escape", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(TaggedFile());
    ASSERT_NE(w, nullptr);
    SetText(w, IDC_ETitle2, "changed");
    if (c.escape) {
      PressKey(w, IDC_ETitle2, VK_ESCAPE);
    } else {
      PostMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    ASSERT_TRUE(program->Ended());
    EXPECT_EQ(ReadAll(path), TaggedFile());
  }
}

// Enter in either memo starts a new line; in any other input it presses the
// default button, Update.
TEST_F(LirotagWindow, EnterInMemosStartsNewLineElsewherePressesUpdate) {
  Open(TaggedFile());
  ASSERT_NE(w, nullptr);

  for (int memo : {IDC_MComment2, IDC_info}) {
    SCOPED_TRACE(memo);
    std::string before = ControlText(w, memo);
    PressEnterInMemo(w, memo);
    EXPECT_EQ(ControlText(w, memo), before + "\r\n");
    ASSERT_TRUE(program->Running());
  }
  EXPECT_EQ(ReadAll(path), TaggedFile());

  SetText(w, IDC_ETitle1, "By Enter");
  PressKey(w, IDC_ETitle1, VK_RETURN);
  ASSERT_TRUE(program->Ended());
  EXPECT_EQ(LoadID3v1(path).Title, "By Enter");
}

// Edits through the controls, Update, and the file's bytes afterwards. The
// plugin's command line form: a backslash and the path.
TEST_F(LirotagWindow, UpdateWritesWhatTheWindowShows) {
  Open(TaggedFile());
  ASSERT_NE(w, nullptr);

  SetText(w, IDC_Enum1, "300");
  SetText(w, IDC_ETitle1, "0123456789012345678901234567890123456789");
  SendDlgItemMessageA(w, IDC_CBGenre1, CB_SETCURSEL, 8, 0);
  SetText(w, IDC_ETitle2, "0123456789012345678901234567890123456789");
  SetText(w, IDC_MComment2, "first line\r\nsecond line");
  SetText(w, IDC_CBGenre2, "Free Genre");
  Click(w, IDC_Update);
  ASSERT_TRUE(program->Ended());

  std::string after = ReadAll(path);
  ASSERT_GE(after.size(), 128u);
  std::string block = after.substr(after.size() - 128);
  EXPECT_EQ(block.substr(0, 3), "TAG");
  EXPECT_EQ(static_cast<unsigned char>(block[125]), 0);
  EXPECT_EQ(static_cast<unsigned char>(block[126]), 44);
  EXPECT_EQ(static_cast<unsigned char>(block[127]), 8);
  EXPECT_EQ(LoadID3v1(path).Title, "012345678901234567890123456789");
  TID3v2 v2 = LoadID3v2(path);
  EXPECT_EQ(v2.Title, "0123456789012345678901234567890123456789");
  EXPECT_EQ(v2.Comment, "first line\r\nsecond line");
  EXPECT_EQ(v2.Genre, "Free Genre");
  EXPECT_EQ(v2.TrackText, "3/12") << "the track was not edited: its text stays whole";
}

// A window of the media player's class on a thread of its own that handles
// its messages, counting the requests to read the playlist's titles again.
class PlayerWindowStandIn {
 public:
  PlayerWindowStandIn() {
    thread_ = std::thread([this] { Run(); });
    while (!ready_) Sleep(5);
  }
  ~PlayerWindowStandIn() {
    PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
    thread_.join();
  }
  int Asked() const { return asked_; }

 private:
  static LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_WA_IPC && wParam == 0 && lParam == IPC_REFRESHPLCACHE) {
      ++asked_;
      return 0;
    }
    return DefWindowProcA(w, msg, wParam, lParam);
  }
  void Run() {
    threadId_ = GetCurrentThreadId();
    WNDCLASSA c = {};
    c.lpfnWndProc = Proc;
    c.hInstance = GetModuleHandleA(nullptr);
    c.lpszClassName = kWinampWindowClass;
    RegisterClassA(&c);
    HWND w = CreateWindowA(kWinampWindowClass, "player", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                           c.hInstance, nullptr);
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue, for WM_QUIT
    ready_ = true;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    DestroyWindow(w);
    UnregisterClassA(kWinampWindowClass, c.hInstance);
  }

  static inline std::atomic<int> asked_{0};
  std::atomic<bool> ready_{false};
  DWORD threadId_ = 0;
  std::thread thread_;
};

// The panel starts the editor: after Update has saved, the player is asked
// once to read its titles again; Cancel asks nothing.
TEST_F(LirotagWindow, UpdateAsksThePlayerToReadItsTitlesAgain) {
  PlayerWindowStandIn player;
  const int before = player.Asked();
  Open(TaggedFile());
  ASSERT_NE(w, nullptr);
  SetText(w, IDC_ETitle2, "New title");
  Click(w, IDC_Update);
  ASSERT_TRUE(program->Ended());
  EXPECT_EQ(LoadID3v2(path).Title, "New title");
  EXPECT_EQ(player.Asked(), before + 1);
  Open(TaggedFile());
  ASSERT_NE(w, nullptr);
  Click(w, IDC_Cancel);
  ASSERT_TRUE(program->Ended());
  EXPECT_EQ(player.Asked(), before + 1);
}

std::wstring WideText(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }
void SetWideText(HWND dialog, int id, const std::wstring& text) {
  SendDlgItemMessageW(dialog, id, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Under code page 1252, a file whose name is Japanese opens; the window shows
// the Japanese and Cyrillic text of its ID3v2 tag and its ID3v1 bytes as 1252
// text; Cyrillic, CJK and Greek set or typed into the fields are saved as
// they are in the ID3v2 tag, and with one '?' per character in ID3v1.
TEST_F(LirotagWindow, ShowsAndSavesTextOutsideTheCodePage) {
  EXPECT_EQ(GetACP(), 1252u) << "the case is meant for a code page without these characters";
  path = dir.File(std::string(testing::kJapaneseTitle) + ".mp3");
  ASSERT_TRUE(WriteWholeFile(path, UnicodeTaggedFile()));
  program.emplace("\\" + path);
  w = program->Window();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(IsWindowUnicode(w));
  EXPECT_TRUE(IsWindowUnicode(GetDlgItem(w, IDC_ETitle2)));
  EXPECT_EQ(WideWindowText(w), kCaptionPrefix + WideFromUtf8(path));

  auto shown = [&](int id) { return WideWindowText(GetDlgItem(w, id)); };
  EXPECT_EQ(shown(IDC_ETitle2), WideText(testing::kJapaneseTitle16));
  EXPECT_EQ(shown(IDC_EArtist2), WideText(testing::kCyrillicArtist16));
  EXPECT_EQ(shown(IDC_EAlbum2), WideFromUtf8(std::string(testing::kMixedAlbum)));
  EXPECT_EQ(shown(IDC_MComment2), WideText(testing::kTwoLineComment16));
  EXPECT_EQ(shown(IDC_ETitle1), L"Caf\u00E9");
  EXPECT_EQ(shown(IDC_EArtist1), L"M\u00FCller");

  const std::wstring song = L"\u041F\u0435\u0441\u043D\u044F";         // Cyrillic
  const std::wstring tower = L"\u6771\u4EAC\u30BF\u30EF\u30FC";        // Japanese
  const std::wstring greek = L"\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC";
  SetWideText(w, IDC_ETitle2, song);
  SetWideText(w, IDC_EArtist2, tower);
  SetWideText(w, IDC_MComment2, greek + L"\r\n" + tower);
  SetWideText(w, IDC_ETitle1, song);
  SetWideText(w, IDC_EArtist1, L"Caf\u00E9 " + tower);
  // Typed: characters arrive one by one as the keyboard's input method
  // delivers them to a Unicode window.
  SetWideText(w, IDC_EComposer2, L"");
  HWND composer = GetDlgItem(w, IDC_EComposer2);
  const std::wstring typed = L"\u6771\u4EAC \u0416";
  for (wchar_t c : typed) PostMessageW(composer, WM_CHAR, c, 1);
  EXPECT_TRUE(WaitUntil([&] { return shown(IDC_EComposer2) == typed; }))
      << "the memo shows " << WideToUtf8(std::u16string(shown(IDC_EComposer2).begin(),
                                                         shown(IDC_EComposer2).end()));
  Click(w, IDC_Update);
  ASSERT_TRUE(program->Ended());

  auto utf8 = [](const std::wstring& text) {
    return WideToUtf8(std::u16string(text.begin(), text.end()));
  };
  TID3v2 v2 = LoadID3v2(path);
  EXPECT_EQ(v2.TitleUtf8(), utf8(song));
  EXPECT_EQ(v2.ArtistUtf8(), utf8(tower));
  EXPECT_EQ(v2.CommentUtf8(), utf8(greek + L"\r\n" + tower));
  EXPECT_EQ(v2.ComposerUtf8(), utf8(typed));
  EXPECT_EQ(v2.AlbumUtf8(), testing::kMixedAlbum) << "a field not edited stays";
  TID3v1 v1 = LoadID3v1(path);
  EXPECT_EQ(v1.Title, "?????");
  EXPECT_EQ(v1.Artist, "Caf\xE9 ?????");
  EXPECT_EQ(v1.Year, "2001");
}

// Unticking both boxes removes both tags; the enabling rule follows the
// boxes; ticking ID3v1 on a file without one adds 128 bytes.
TEST_F(LirotagWindow, CheckBoxesDecideWriteOrRemove) {
  {
    Open(TaggedFile());
    ASSERT_NE(w, nullptr);
    Click(w, IDC_CID3v1);
    Click(w, IDC_CID3v2);
    EXPECT_FALSE(Checked(w, IDC_CID3v1));
    EXPECT_FALSE(Enabled(w, IDC_ETitle1));
    EXPECT_FALSE(Enabled(w, IDC_Enum2));
    EXPECT_FALSE(Enabled(w, IDC_EEncoded2));
    EXPECT_EQ(ControlText(w, IDC_ETitle1), "Song One");  // disabled inputs keep their texts
    Click(w, IDC_Update);
    ASSERT_TRUE(program->Ended());
    EXPECT_EQ(ReadAll(path), testing::CbrFrames(20).str());
  }
  {
    Open(BareFile());
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(Checked(w, IDC_CID3v1));
    EXPECT_FALSE(Enabled(w, IDC_ETitle1));
    EXPECT_EQ(ControlText(w, IDC_Enum1), "0");
    EXPECT_EQ(Selection(w, IDC_CBGenre1), CB_ERR);
    Click(w, IDC_CID3v1);
    EXPECT_TRUE(Enabled(w, IDC_ETitle1));
    SetText(w, IDC_ETitle1, "New");
    Click(w, IDC_Update);
    ASSERT_TRUE(program->Ended());
    std::string after = ReadAll(path);
    ASSERT_EQ(after.size(), BareFile().size() + 128);
    EXPECT_EQ(after.substr(0, BareFile().size()), BareFile());
    EXPECT_EQ(LoadID3v1(path).Title, "New");
    EXPECT_EQ(LoadID3v1(path).GenreIndex, 255);
  }
}

TEST_F(LirotagWindow, CopyButtons) {
  Open(TaggedFile());
  ASSERT_NE(w, nullptr);

  Click(w, IDC_Button1);
  EXPECT_EQ(ControlText(w, IDC_Enum2), "5");
  EXPECT_EQ(ControlText(w, IDC_ETitle2), "Song One");
  EXPECT_EQ(ControlText(w, IDC_CBGenre2), "Rock");
  EXPECT_EQ(ControlText(w, IDC_MComment2), "Comment One");

  SendDlgItemMessageA(w, IDC_CBGenre1, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  Click(w, IDC_Button1);
  EXPECT_EQ(ControlText(w, IDC_CBGenre2), "");

  SetText(w, IDC_ETitle2, "Back");
  SetText(w, IDC_CBGenre2, "jazz");
  SetText(w, IDC_MComment2, "one\r\ntwo");
  Click(w, IDC_Button2);
  EXPECT_EQ(ControlText(w, IDC_ETitle1), "Back");
  EXPECT_EQ(Selection(w, IDC_CBGenre1), 8);
  EXPECT_EQ(ControlText(w, IDC_EComment1), "one\r\ntwo");

  SetText(w, IDC_CBGenre2, "no such genre");
  Click(w, IDC_Button2);
  EXPECT_EQ(Selection(w, IDC_CBGenre1), 8);

  Click(w, IDC_Cancel);
  ASSERT_TRUE(program->Ended());
  EXPECT_EQ(ReadAll(path), TaggedFile());
}

// A bad track number: the framework's box, nothing written, the window stays
// and takes a corrected number.
TEST_F(LirotagWindow, BadTrackNumberThenCorrected) {
  Open(TaggedFile());
  ASSERT_NE(w, nullptr);

  SetText(w, IDC_Enum1, "seven");
  PostClick(w, IDC_Update);
  HWND box = program->Box(L"Lirobox Lirotag");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(AnswerBox(box), L"'seven' is not a valid integer value.");
  EXPECT_TRUE(program->Running());
  EXPECT_EQ(ReadAll(path), TaggedFile());
  EXPECT_EQ(ControlText(w, IDC_Enum1), "seven");

  SetText(w, IDC_Enum1, "7");
  Click(w, IDC_Update);
  ASSERT_TRUE(program->Ended());
  EXPECT_EQ(LoadID3v1(path).Track, 7);
}

// A file that another program holds open without sharing cannot be written:
// the error box names the tag and the path, the window stays, and once the
// file is free a second Update writes it.
TEST_F(LirotagWindow, LockedFileReportsAndAllowsRetry) {
  Open(TaggedFile());
  ASSERT_NE(w, nullptr);

  HANDLE lock = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  SetText(w, IDC_ETitle1, "After retry");
  PostClick(w, IDC_Update);
  HWND box = program->Box(L"Error");
  ASSERT_NE(box, nullptr);
  std::wstring text = AnswerBox(box);
  EXPECT_NE(text.find(L"ID3v1"), std::wstring::npos) << std::string(text.begin(), text.end());
  EXPECT_NE(text.find(WideFromUtf8(path)), std::wstring::npos);
  EXPECT_TRUE(program->Running());
  CloseHandle(lock);
  EXPECT_EQ(ReadAll(path), TaggedFile());

  Click(w, IDC_Update);
  ASSERT_TRUE(program->Ended());
  EXPECT_EQ(LoadID3v1(path).Title, "After retry");
}

// The colour on the screen at a point of a control, given as fractions of
// its width and height.
COLORREF ScreenColour(HWND dialog, int id, double x, double y) {
  RECT r = ScreenRect(GetDlgItem(dialog, id));
  HDC screen = GetDC(nullptr);
  COLORREF c = GetPixel(screen, r.left + static_cast<int>((r.right - r.left) * x),
                        r.top + static_cast<int>((r.bottom - r.top) * y));
  ReleaseDC(nullptr, screen);
  return c;
}
// Within 48 of `rgb` (0xRRGGBB) in each channel: a JPEG is not exact.
bool Near(COLORREF c, uint32_t rgb) {
  const int want[] = {static_cast<int>(rgb >> 16 & 0xFF), static_cast<int>(rgb >> 8 & 0xFF),
                      static_cast<int>(rgb & 0xFF)};
  const int got[] = {GetRValue(c), GetGValue(c), GetBValue(c)};
  for (int i = 0; i < 3; ++i) {
    if (std::abs(want[i] - got[i]) > 48) return false;
  }
  return true;
}
std::string Hex(COLORREF c) {
  char text[16];
  snprintf(text, sizeof(text), "%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  return text;
}

// The first "Edit" window at or below `w`.
HWND EditWithin(HWND w) {
  if (ClassOf(w) == "Edit") return w;
  for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (HWND edit = EditWithin(c)) return edit;
  }
  return nullptr;
}

// The file name field of a file dialog: the edit of the (extended) combo box
// cmb13 (0x47C), or the plain edit edt1 (0x480).
HWND FileNameField(HWND dialog) {
  for (int id : {0x47C, 0x480}) {
    if (HWND c = GetDlgItem(dialog, id)) {
      if (HWND edit = EditWithin(c)) return edit;
    }
  }
  return nullptr;
}

// A window's children, for a failure message: "id class" each.
std::string Children(HWND parent) {
  std::string out;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    out += std::to_string(GetDlgCtrlID(c)) + " " + ClassOf(c) + " '" + WindowText(c) + "'; ";
    if (GetWindow(c, GW_CHILD) != nullptr) out += "[" + Children(c) + "] ";
  }
  return out;
}

// The frames of the file's ID3v2 tag, as the library reads them.
std::vector<TagFrame> TagFrames(const std::string& file) {
  if (file.size() < 10 || file.compare(0, 3, "ID3") != 0) return {};
  auto byte = [&](size_t at) { return static_cast<unsigned char>(file[at]); };
  const size_t size = (byte(6) << 21) | (byte(7) << 14) | (byte(8) << 7) | byte(9);
  return ReadWholeFrames(std::string_view(file).substr(10, size), byte(3), byte(5));
}

// The cover of a file with three pictures (front JPEG, back and artist PNGs)
// among other frames shows with its line; "Add/Replace picture..." through
// the real open dialog puts a PNG in its place, and "Update" writes it: the
// front cover is the PNG's bytes with its description kept, the back and
// artist pictures and every other frame are unchanged byte for byte.
TEST_F(LirotagWindow, ShowsTheCoverAndReplacesItOnUpdate) {
  const std::string original = testing::ThreePictures();
  ASSERT_EQ(testing::SmallJpeg().size(), 296u);
  ASSERT_EQ(testing::kNewPng.size(), 4898u);
  Open(original);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(ControlText(w, IDC_PictureInfo),
            "Front cover, 32 x 8, 296 bytes");
  EXPECT_TRUE(Enabled(w, IDC_SavePicture));
  EXPECT_TRUE(Enabled(w, IDC_RemovePicture));
  // The bitmap: the JPEG's red left half and blue right half, fitted across
  // the box; above it the box's background.
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  EXPECT_TRUE(WaitUntil([&] { return Near(ScreenColour(w, IDC_Picture, 0.25, 0.5), 0xFF0000); }))
      << Hex(ScreenColour(w, IDC_Picture, 0.25, 0.5));
  EXPECT_TRUE(Near(ScreenColour(w, IDC_Picture, 0.75, 0.5), 0x0000FF))
      << Hex(ScreenColour(w, IDC_Picture, 0.75, 0.5));
  EXPECT_FALSE(Near(ScreenColour(w, IDC_Picture, 0.25, 0.1), 0xFF0000));

  // The open dialog: the PNG's path typed into its file name field, then OK.
  const std::string png_path = dir.File("new cover.png");
  WriteAll(png_path, testing::kNewPng);
  PostClick(w, IDC_AddPicture);
  HWND dialog = program->Box(L"Add or replace picture");
  ASSERT_NE(dialog, nullptr);
  HWND field = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (field = FileNameField(dialog)) != nullptr; }))
      << Children(dialog);
  SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(WideFromUtf8(png_path).c_str()));
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
  const std::string line =
      "Front cover, 40 x 30, 4,898 bytes";
  EXPECT_TRUE(WaitUntil([&] { return ControlText(w, IDC_PictureInfo) == line; }))
      << ControlText(w, IDC_PictureInfo);
  EXPECT_EQ(ReadAll(path), original) << "nothing is written before Update";
  // The PNG: green left half, yellow right half.
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  EXPECT_TRUE(WaitUntil([&] { return Near(ScreenColour(w, IDC_Picture, 0.25, 0.5), 0x00FF00); }))
      << Hex(ScreenColour(w, IDC_Picture, 0.25, 0.5));
  EXPECT_TRUE(Near(ScreenColour(w, IDC_Picture, 0.75, 0.5), 0xFFFF00))
      << Hex(ScreenColour(w, IDC_Picture, 0.75, 0.5));

  Click(w, IDC_Update);
  ASSERT_TRUE(program->Ended());

  const std::vector<PictureInfo> pictures = ListPictures(path);
  ASSERT_EQ(pictures.size(), 3u);
  EXPECT_EQ(pictures[0].Type, kBackCover);
  EXPECT_EQ(pictures[1].Type, kFrontCover);
  EXPECT_EQ(pictures[1].Mime, "image/png");
  EXPECT_EQ(pictures[1].Description, "the front");
  EXPECT_EQ(ReadPictureData(path, pictures[1]), testing::kNewPng);
  EXPECT_EQ(pictures[2].Type, kPictureArtist);
  EXPECT_EQ(ReadPictureData(path, pictures[0]), testing::kBackPng);
  EXPECT_EQ(ReadPictureData(path, pictures[2]), testing::kArtistPng);

  // Frame by frame against the original: TIT2, COMM, TXXX, APIC (back),
  // APIC (front), APIC (artist), PRIV; only the front cover's differs.
  const std::vector<TagFrame> before = TagFrames(original), after = TagFrames(ReadAll(path));
  ASSERT_EQ(before.size(), 7u);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE(before[i].Id + " #" + std::to_string(i));
    EXPECT_EQ(after[i].Id, before[i].Id);
    if (i == 4) {
      EXPECT_NE(after[i].Content, before[i].Content);
      EXPECT_TRUE(after[i].Content.ends_with(testing::kNewPng));
    } else {
      EXPECT_EQ(after[i], before[i]);
    }
  }
  // The audio and the ID3v1 tag after the tag, as they were.
  const std::string now = ReadAll(path);
  const size_t audio = original.size() - testing::CbrFrames(20).size() - 128;
  EXPECT_TRUE(now.ends_with(original.substr(audio)));
}


// Command lines that end the program before its window shows.
TEST_F(LirotagWindow, EndsWithoutWindow) {
  struct Case {
    const char* name;
    const char* file;  // created with audio, or "" for none
    const char* name_on_command_line;
    bool quoted;
    bool error_box;
  } cases[] = {
      {"NotMp3", "a.txt", "a.txt", false, false},
      {"QuotedFilePath", "a.mp3", "a.mp3", true, true},
      {"MissingFile", "", "missing.mp3", false, true},
      {"TooShort", "short.mp3", "short.mp3", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    std::string content = std::string(c.name) == "TooShort" ? std::string(5, 'x') : BareFile();
    if (*c.file) WriteAll(folder.File(c.file), content);
    std::string file_path = folder.File(c.name_on_command_line);
    std::string argument = c.quoted ? "\"" + file_path + "\"" : file_path;
    Lirotag run("\"" + LirotagExe() + "\" " + argument);
    ASSERT_TRUE(run.Started());
    if (c.error_box) {
      HWND box = run.Box(L"Error");
      ASSERT_NE(box, nullptr);
      EXPECT_FALSE(run.WindowShown());
      EXPECT_EQ(AnswerBox(box), kCannotRead + WideFromUtf8(argument));
    }
    ASSERT_TRUE(run.Ended());
    if (*c.file) {
      EXPECT_EQ(ReadAll(folder.File(c.file)), content);
    }
  }
}

}  // namespace
}  // namespace lirobox
