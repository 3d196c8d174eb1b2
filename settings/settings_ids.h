#pragma once
// Resource and control ids of the settings dialog. Shared by the resource
// script, the dialog code and the tests that drive the window.

#define IDD_SETTINGS 100

#define IDC_WINAMPFOLDER 1001
#define IDC_BROWSEWINAMP 1002
#define IDC_WINAMPNOTE 1003
#define IDC_EDITOR 1004
#define IDC_BROWSEEDITOR 1005
#define IDC_SETTINGS 1006
#define IDC_MODE0 1010
#define IDC_MODE1 1011
#define IDC_MODE2 1012
#define IDC_EXTFILTER 1013
#define IDC_BLOCKDEAD 1014
#define IDC_DISABLEMULTI 1015
#define IDC_PLAYLISTFILE 1016

// The window's title, by which tests find it.
#define SETTINGS_TITLE "Lirobox settings"

// Exit codes of settings.exe.
#define SETTINGS_EXIT_SAVED 0
#define SETTINGS_EXIT_CANCELLED 1
