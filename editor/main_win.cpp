// lirotag's window: the dialog of lirotag.rc and a TagView over its controls.
// The dialog procedure only forwards control notifications to TForm1
// (form_logic.h), which holds all of the behaviour. The dialog is a Unicode
// window (DialogBoxParamW) and every control is reached through the W
// functions, so any text shows and can be typed; TagView's UTF-8 is
// converted here.

#include <windows.h>
#include <commdlg.h>
#include <objbase.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "editor/form_logic.h"
#include "editor/resource.h"
#include "base/codepage.h"
#include "base/picture_win.h"
#include "base/window_text_win.h"
#include "player/winamp_messages.h"

namespace lirobox {
namespace {

// Client area in pixels for base units of 6 x 13 (MS Sans Serif 8 pt at 96
// DPI), and where the window opens.
constexpr int kClientWidth = 697;
constexpr int kClientHeight = 351;
constexpr int kStandardBaseX = 6;
constexpr int kStandardBaseY = 13;
constexpr int kLeft = 85;
constexpr int kTop = 243;

constexpr int kEdits[] = {
    IDC_Enum1,      IDC_ETitle1,   IDC_EArtist1,    IDC_EAlbum1, IDC_EYear1,    IDC_EComment1,
    IDC_Enum2,      IDC_ETitle2,   IDC_EArtist2,    IDC_EAlbum2, IDC_EYear2,    IDC_MComment2,
    IDC_EComposer2, IDC_EOArtist2, IDC_ECopyright2, IDC_EURL2,   IDC_EEncoded2, IDC_info};

std::wstring Wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

// The picture dialogs' choices: a path as long as Windows takes.
constexpr DWORD kPathRoom = 32768;
constexpr wchar_t kPictureFilter[] =
    L"Pictures (*.jpg;*.jpeg;*.png)\0*.jpg;*.jpeg;*.png\0All files (*.*)\0*.*\0";

class DialogView final : public TagView {
 public:
  void Attach(HWND dialog) { dialog_ = dialog; }
  // Boxes raised while the window is being filled have no owner: the window
  // is not on screen yet, and may never be.
  void SetShown() { shown_ = true; }

  std::string Text(int id) const override { return ControlText(dialog_, id); }
  void SetText(int id, std::string_view text) override { SetControlText(dialog_, id, text); }
  bool Checked(int id) const override { return IsDlgButtonChecked(dialog_, id) == BST_CHECKED; }
  void SetChecked(int id, bool checked) override {
    CheckDlgButton(dialog_, id, checked ? BST_CHECKED : BST_UNCHECKED);
  }
  void SetEnabled(int id, bool enabled) override { EnableWindow(GetDlgItem(dialog_, id), enabled); }
  void SetEntries(int id, const std::vector<std::string>& entries) override {
    SendDlgItemMessageW(dialog_, id, CB_RESETCONTENT, 0, 0);
    for (const std::string& e : entries) {
      const std::wstring entry = Utf8ToWchar(e);
      SendDlgItemMessageW(dialog_, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    }
  }
  int Selection(int id) const override {
    LRESULT index = SendDlgItemMessageW(dialog_, id, CB_GETCURSEL, 0, 0);
    return index == CB_ERR ? -1 : static_cast<int>(index);
  }
  void SetSelection(int id, int index) override {
    SendDlgItemMessageW(dialog_, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  }
  void SetCaption(std::u16string_view caption) override {
    SetWindowTextW(dialog_, Wide(caption).c_str());
  }
  void ShowError(std::u16string_view caption, std::u16string_view text) override {
    MessageBoxW(shown_ ? dialog_ : nullptr, Wide(text).c_str(), Wide(caption).c_str(),
                MB_OK | MB_ICONERROR);
  }
  bool AskYesNo(std::u16string_view caption, std::u16string_view text) override {
    return MessageBoxW(shown_ ? dialog_ : nullptr, Wide(text).c_str(), Wide(caption).c_str(),
                       MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
  }
  std::optional<PixelSize> ShowPicture(std::string_view bytes) override {
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
    bitmap_ = nullptr;
    std::optional<PixelSize> size;
    if (std::optional<DecodedPicture> picture = DecodePicture(bytes)) {
      const RECT box = PictureArea();
      // Small covers are enlarged to fill the box as well.
      bitmap_ = ScaledBitmap(*picture, box.right - box.left, box.bottom - box.top, true,
                             GetSysColor(COLOR_BTNFACE));
      size = PixelSize{picture->Width, picture->Height};
    }
    InvalidateRect(GetDlgItem(dialog_, IDC_Picture), nullptr, TRUE);
    return size;
  }
  std::optional<std::string> AskPictureToOpen() override {
    std::wstring file(kPathRoom, L'\0');
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = dialog_;
    ofn.lpstrFilter = kPictureFilter;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = kPathRoom;
    ofn.lpstrTitle = L"Add or replace picture";
    ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                OFN_NOCHANGEDIR;
    if (!GetOpenFileNameW(&ofn)) return std::nullopt;
    return WcharToUtf8(file.c_str());
  }
  std::optional<std::string> AskPictureToSave(std::string_view name) override {
    std::wstring file(kPathRoom, L'\0');
    const std::wstring proposed = Utf8ToWchar(name);
    proposed.copy(file.data(), std::min<size_t>(proposed.size(), kPathRoom - 1));
    const size_t dot = proposed.rfind(L'.');
    const std::wstring extension = dot == std::wstring::npos ? L"" : proposed.substr(dot + 1);
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = dialog_;
    ofn.lpstrFilter = kPictureFilter;
    ofn.nFilterIndex = extension == L"bin" ? 2 : 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = kPathRoom;
    ofn.lpstrDefExt = extension.c_str();
    ofn.lpstrTitle = L"Save picture";
    ofn.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                OFN_NOCHANGEDIR;
    if (!GetSaveFileNameW(&ofn)) return std::nullopt;
    return WcharToUtf8(file.c_str());
  }
  // The picture box (an owner-drawn static): a frame, the picture centred
  // inside it on the button face.
  void DrawPicture(const DRAWITEMSTRUCT& item) const {
    RECT all = item.rcItem;
    FillRect(item.hDC, &all, GetSysColorBrush(COLOR_BTNFACE));
    FrameRect(item.hDC, &all, GetSysColorBrush(COLOR_BTNSHADOW));
    if (bitmap_ == nullptr) return;
    BITMAP info = {};
    GetObjectW(bitmap_, sizeof(info), &info);
    const RECT box = PictureArea();
    HDC memory = CreateCompatibleDC(item.hDC);
    HGDIOBJ old = SelectObject(memory, bitmap_);
    BitBlt(item.hDC, box.left + (box.right - box.left - info.bmWidth) / 2,
           box.top + (box.bottom - box.top - info.bmHeight) / 2, info.bmWidth, info.bmHeight,
           memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
  }
  ~DialogView() override {
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
  }
  void Close() override { EndDialog(dialog_, 0); }
  void AskPlayerToReadTitles() override {
    HWND player = FindWindowA(kWinampWindowClass, nullptr);
    DWORD_PTR ignored = 0;
    // A player that does not answer within the limit is left as it is.
    if (player != nullptr) {
      SendMessageTimeoutW(player, WM_WA_IPC, 0, IPC_REFRESHPLCACHE, SMTO_ABORTIFHUNG, 3000, &ignored);
    }
  }

 private:
  // Inside the picture box's frame, in its client coordinates.
  RECT PictureArea() const {
    RECT r = {};
    GetClientRect(GetDlgItem(dialog_, IDC_Picture), &r);
    InflateRect(&r, -2, -2);
    if (r.right <= r.left) r.right = r.left + 1;
    if (r.bottom <= r.top) r.bottom = r.top + 1;
    return r;
  }

  HWND dialog_ = nullptr;
  bool shown_ = false;
  HBITMAP bitmap_ = nullptr;  // the shown picture, fitted to the box
};

struct Editor {
  explicit Editor(std::string command_line) : form(view, std::move(command_line)) {}
  DialogView view;
  TForm1 form;
};

// Opens the window at its place with its client area, scaled by how far the
// font's base units differ from the standard ones.
void PlaceWindow(HWND dialog) {
  RECT units = {0, 0, 4, 8};
  MapDialogRect(dialog, &units);
  RECT r = {0, 0, MulDiv(kClientWidth, units.right, kStandardBaseX),
            MulDiv(kClientHeight, units.bottom, kStandardBaseY)};
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(dialog, GWL_EXSTYLE)));
  SetWindowPos(dialog, nullptr, kLeft, kTop, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* editor = reinterpret_cast<Editor*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      editor = reinterpret_cast<Editor*>(lparam);
      SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(editor));
      editor->view.Attach(dialog);
      PlaceWindow(dialog);
      HINSTANCE instance = GetModuleHandleW(nullptr);
      auto icon = reinterpret_cast<LPARAM>(LoadIconW(instance, MAKEINTRESOURCEW(IDI_Lirotag)));
      SendMessageW(dialog, WM_SETICON, ICON_BIG, icon);
      SendMessageW(dialog, WM_SETICON, ICON_SMALL, icon);
      // No input limits what is typed; the ID3v1 capacities apply on saving.
      for (int id : kEdits) SendDlgItemMessageW(dialog, id, EM_SETLIMITTEXT, 0, 0);
      SendDlgItemMessageW(dialog, IDC_CBGenre2, CB_LIMITTEXT, 0, 0);
      editor->form.FormCreate();
      editor->view.SetShown();
      return TRUE;
    }
    case WM_COMMAND:
      if (editor == nullptr || HIWORD(wparam) != BN_CLICKED) return FALSE;
      switch (LOWORD(wparam)) {
        case IDC_CID3v1:
          editor->form.CID3v1Click();
          return TRUE;
        case IDC_CID3v2:
          editor->form.CID3v2Click();
          return TRUE;
        case IDC_Button1:
          editor->form.Button1Click();
          return TRUE;
        case IDC_Button2:
          editor->form.Button2Click();
          return TRUE;
        // Enter and Esc arrive here too, as IDOK and IDCANCEL; so does the
        // close button, which the dialog manager turns into IDCANCEL.
        case IDC_Update:
          editor->form.UpdateClick();
          return TRUE;
        case IDC_Cancel:
          editor->form.CancelClick();
          return TRUE;
        case IDC_AddPicture:
          editor->form.AddPictureClick();
          return TRUE;
        case IDC_SavePicture:
          editor->form.SavePictureClick();
          return TRUE;
        case IDC_RemovePicture:
          editor->form.RemovePictureClick();
          return TRUE;
      }
      return FALSE;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      if (editor == nullptr || wparam != IDC_Picture) return FALSE;
      editor->view.DrawPicture(*item);
      return TRUE;
    }
    case WM_CTLCOLOREDIT:
      // The information memo sits on the button face like a label.
      if (reinterpret_cast<HWND>(lparam) == GetDlgItem(dialog, IDC_info)) {
        SetBkColor(reinterpret_cast<HDC>(wparam), GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace
}  // namespace lirobox

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // The whole command line, program path included: the path is derived from it.
  lirobox::Editor editor(lirobox::WcharToUtf8(GetCommandLineW()));
  // The file dialogs and the picture decoder use COM: one single-threaded
  // apartment for the window's thread.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_TForm1), nullptr, lirobox::DialogProc,
                  reinterpret_cast<LPARAM>(&editor));
  if (SUCCEEDED(com)) CoUninitialize();
  return 0;
}
