#pragma once
// The resource ids of the entries' icons in the plugin's DLL (panel_icons.rc):
// each icon holds a 16 and a 32 pixel image.
#define IDI_ENTRY_PLAYING 201
#define IDI_ENTRY_PAUSED 202
#define IDI_ENTRY_MISSING 203
