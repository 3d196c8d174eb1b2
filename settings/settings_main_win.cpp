// settings.exe: one dialog over lirobox.ini beside it. The procedure only
// moves values between the controls and settings_logic; every decision about
// a value is made there. The dialog is a Unicode window, so that a name the
// ANSI code page lacks reaches the checks as typed: the controls hold UTF-8
// on this side, lirobox.ini's values are ANSI (InIniCodePage converts).
#include <windows.h>
#include <commdlg.h>
#include <objbase.h>

#include <optional>
#include <string>

#include "base/codepage.h"
#include "base/folder_browser_win.h"
#include "base/path_parts.h"
#include "base/window_text_win.h"
#include "settings/profile_ini_win.h"
#include "settings/settings_ids.h"
#include "settings/settings_logic.h"
#include "settings/surroundings_win.h"

namespace lirobox {
namespace {

struct DialogState {
  Surroundings around;
  PrivateProfileIni ini;
  IniValues shown;
};

int ControlOf(SettingsField field) {
  switch (field) {
    case SettingsField::WinampFolder: return IDC_WINAMPFOLDER;
    case SettingsField::Editor: return IDC_EDITOR;
    case SettingsField::Settings: return IDC_SETTINGS;
    case SettingsField::DisplayMode: return IDC_MODE1;
    case SettingsField::ExtFilter: return IDC_EXTFILTER;
  }
  return IDC_WINAMPFOLDER;
}

void FillControls(HWND dialog, const IniValues& v) {
  // Paths may be as long as Windows allows; the checks on OK say what the
  // plugin can use.
  for (int id : {IDC_WINAMPFOLDER, IDC_EDITOR, IDC_SETTINGS, IDC_EXTFILTER}) {
    SendDlgItemMessageA(dialog, id, EM_SETLIMITTEXT, 32767, 0);
  }
  SetControlText(dialog, IDC_WINAMPFOLDER, AnsiToUtf8(v.WinampFolder));
  SetControlText(dialog, IDC_EDITOR, AnsiToUtf8(v.Editor));
  SetControlText(dialog, IDC_SETTINGS, AnsiToUtf8(v.Settings));
  CheckRadioButton(dialog, IDC_MODE0, IDC_MODE2, IDC_MODE0 + v.DisplayMode);
  SetControlText(dialog, IDC_EXTFILTER, AnsiToUtf8(v.ExtFilter));
  CheckDlgButton(dialog, IDC_BLOCKDEAD, v.BlockDead ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_DISABLEMULTI, v.DisableMulti ? BST_CHECKED : BST_UNCHECKED);
}

// The values as typed, texts in UTF-8.
IniValues ReadControls(HWND dialog) {
  IniValues v;
  v.WinampFolder = ControlText(dialog, IDC_WINAMPFOLDER);
  v.Editor = ControlText(dialog, IDC_EDITOR);
  v.Settings = ControlText(dialog, IDC_SETTINGS);
  v.DisplayMode = -1;  // none chosen; the review refuses it
  for (int mode = 0; mode <= 2; ++mode) {
    if (IsDlgButtonChecked(dialog, IDC_MODE0 + mode) == BST_CHECKED) v.DisplayMode = mode;
  }
  v.ExtFilter = ControlText(dialog, IDC_EXTFILTER);
  v.BlockDead = IsDlgButtonChecked(dialog, IDC_BLOCKDEAD) == BST_CHECKED;
  v.DisableMulti = IsDlgButtonChecked(dialog, IDC_DISABLEMULTI) == BST_CHECKED;
  return v;
}

void ShowFolderNote(HWND dialog, const DialogState& state) {
  const std::string typed = ControlText(dialog, IDC_WINAMPFOLDER);
  SetControlText(dialog, IDC_WINAMPNOTE,
                 FitsCodePage(typed) ? WinampFolderNote(Utf8ToAnsi(typed), state.around)
                                     : "The system code page cannot hold this name.");
}

void FocusField(HWND dialog, SettingsField field) {
  HWND control = GetDlgItem(dialog, ControlOf(field));
  SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
  if (field != SettingsField::DisplayMode) SendMessageA(control, EM_SETSEL, 0, -1);
}

std::string JoinMessages(const std::vector<SettingsProblem>& problems) {
  std::string text;
  for (const SettingsProblem& p : problems) {
    if (!text.empty()) text += "\n\n";
    text += p.Message;
  }
  return text;
}

// OK: check, ask about warnings, write. True when lirobox.ini was written.
bool Apply(HWND dialog, DialogState& state) {
  std::vector<SettingsProblem> notInCodePage;
  const IniValues values = Normalized(InIniCodePage(ReadControls(dialog), notInCodePage));
  SettingsReview review;
  if (notInCodePage.empty()) {
    review = ReviewValues(values, state.around);
  } else {
    review.Errors = std::move(notInCodePage);
  }
  if (!review.Errors.empty()) {
    MessageBoxA(dialog, JoinMessages(review.Errors).c_str(), SETTINGS_TITLE, MB_OK | MB_ICONERROR);
    FocusField(dialog, review.Errors.front().Field);
    return false;
  }
  if (!review.Warnings.empty()) {
    const std::string text = JoinMessages(review.Warnings) + "\n\nSave these settings anyway?";
    if (MessageBoxA(dialog, text.c_str(), SETTINGS_TITLE,
                    MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) {
      FocusField(dialog, review.Warnings.front().Field);
      return false;
    }
  }
  switch (SaveValues(state.ini, values)) {
    case SaveOutcome::Saved:
      return true;
    case SaveOutcome::NotSavedUnchanged: {
      const std::string text = "Could not write \"" + state.ini.Path() +
                               "\". The file is as it was.\n\nA folder under Program Files "
                               "can only be written with administrator rights.";
      MessageBoxA(dialog, text.c_str(), SETTINGS_TITLE, MB_OK | MB_ICONERROR);
      return false;
    }
    case SaveOutcome::NotSavedChanged: {
      const std::string text = "Could not write \"" + state.ini.Path() +
                               "\", and could not put the old file back. Check it before "
                               "the plugin reads it.";
      MessageBoxA(dialog, text.c_str(), SETTINGS_TITLE, MB_OK | MB_ICONERROR);
      return false;
    }
  }
  return false;
}

// The browser works in Unicode, so a chosen name the code page lacks shows
// as it is and OK refuses it with its reason.
void BrowseWinampFolder(HWND dialog, const DialogState& state) {
  FolderChoice choice;
  choice.Owner = dialog;
  choice.Title = "Choose the folder that holds winamp.exe.";
  // Open the browser on the folder already chosen.
  choice.Start = ExpandCommanderPath(ControlText(dialog, IDC_WINAMPFOLDER),
                                     AnsiToUtf8(state.around.CommanderPath));
  choice.NewStyle = true;
  if (const std::optional<std::string> folder = ChooseFolder(choice)) {
    SetControlText(dialog, IDC_WINAMPFOLDER, WithTrailingBackslash(*folder));
  }
}

void BrowseEditor(HWND dialog, const DialogState& state) {
  std::string file(32768, '\0');
  // The file dialog stays in the code page: lirobox.ini holds no other name.
  const std::string current = ExpandCommanderPath(Utf8ToAnsi(ControlText(dialog, IDC_EDITOR)),
                                                  state.around.CommanderPath);
  if (current.size() < file.size()) file.replace(0, current.size(), current);
  const std::string folder = FolderOf(current);
  OPENFILENAMEA info = {};
  info.lStructSize = sizeof(info);
  info.hwndOwner = dialog;
  info.lpstrFilter = "Programs (*.exe)\0*.exe\0All files\0*.*\0";
  info.lpstrFile = file.data();
  info.nMaxFile = static_cast<DWORD>(file.size());
  info.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  info.lpstrTitle = "Choose the tag editor";
  info.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
               OFN_NOCHANGEDIR;
  if (GetOpenFileNameA(&info)) SetControlText(dialog, IDC_EDITOR, AnsiToUtf8(file.c_str()));
}

INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // No exception may cross back into the window manager.
  try {
    auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
      case WM_INITDIALOG:
        state = reinterpret_cast<DialogState*>(lParam);
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        FillControls(dialog, state->shown);
        SetControlText(dialog, IDC_PLAYLISTFILE, PlaylistFileLine(state->around));
        ShowFolderNote(dialog, *state);
        return TRUE;
      case WM_COMMAND:
        if (state == nullptr) return FALSE;
        switch (LOWORD(wParam)) {
          case IDOK:
            if (Apply(dialog, *state)) EndDialog(dialog, IDOK);
            return TRUE;
          case IDCANCEL:  // also Esc and the close box
            EndDialog(dialog, IDCANCEL);
            return TRUE;
          case IDC_WINAMPFOLDER:
            if (HIWORD(wParam) == EN_CHANGE) ShowFolderNote(dialog, *state);
            return TRUE;
          case IDC_BROWSEWINAMP:
            BrowseWinampFolder(dialog, *state);
            return TRUE;
          case IDC_BROWSEEDITOR:
            BrowseEditor(dialog, *state);
            return TRUE;
        }
        return FALSE;
    }
  } catch (...) {
    MessageBoxA(dialog, "Out of memory.", SETTINGS_TITLE, MB_OK | MB_ICONERROR);
  }
  return FALSE;
}

}  // namespace
}  // namespace lirobox

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  using namespace lirobox;
  INT_PTR result = IDCANCEL;
  // The folder browser's new style needs COM on this thread.
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  try {
    DialogState state{LookAround(), PrivateProfileIni(FolderOf(ThisProgramPath()) + "lirobox.ini"), {}};
    state.shown = LoadValues(state.ini, state.around);
    result = DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_SETTINGS), nullptr, SettingsDialogProc,
                             reinterpret_cast<LPARAM>(&state));
  } catch (...) {
    MessageBoxA(nullptr, "Out of memory.", SETTINGS_TITLE, MB_OK | MB_ICONERROR);
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return result == IDOK ? SETTINGS_EXIT_SAVED : SETTINGS_EXIT_CANCELLED;
}
