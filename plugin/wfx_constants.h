#pragma once
// The result and status constants of the file manager's file-system plugin
// interface, as far as this plugin uses them: portable, for the panel's
// operations. The callbacks and the exports are in wfx_win.h.

// Results of FsPutFile and FsGetFile.
inline constexpr int FS_FILE_OK = 0;
inline constexpr int FS_FILE_EXISTS = 1;
inline constexpr int FS_FILE_NOTFOUND = 2;
inline constexpr int FS_FILE_READERROR = 3;
inline constexpr int FS_FILE_WRITEERROR = 4;
inline constexpr int FS_FILE_USERABORT = 5;
inline constexpr int FS_FILE_NOTSUPPORTED = 6;

// FsGetFile: CopyFlags.
inline constexpr int FS_COPYFLAGS_OVERWRITE = 1;
inline constexpr int FS_COPYFLAGS_RESUME = 2;
inline constexpr int FS_COPYFLAGS_MOVE = 4;

// FsExtractCustomIcon: ExtractFlags, and its results.
inline constexpr int FS_ICONFLAG_SMALL = 1;
inline constexpr int FS_ICONFLAG_BACKGROUND = 2;
inline constexpr int FS_ICON_USEDEFAULT = 0;
inline constexpr int FS_ICON_EXTRACTED = 1;
inline constexpr int FS_ICON_EXTRACTED_DESTROY = 2;
inline constexpr int FS_ICON_DELAYED = 3;

// Results of FsGetPreviewBitmap: no picture (the file manager draws its
// own), or a bitmap handed over (the file manager deletes it).
inline constexpr int FS_BITMAP_NONE = 0;
inline constexpr int FS_BITMAP_EXTRACTED = 1;

// FsGetBackgroundFlags: copies out (FsGetFile) may run in the background.
inline constexpr int BG_DOWNLOAD = 1;

// Results of FsExecuteFile.
inline constexpr int FS_EXEC_OK = 0;
inline constexpr int FS_EXEC_ERROR = 1;

// FsStatusInfo: InfoStartEnd.
inline constexpr int FS_STATUS_START = 0;
inline constexpr int FS_STATUS_END = 1;

// FsStatusInfo: InfoOperation.
inline constexpr int FS_STATUS_OP_LIST = 1;
inline constexpr int FS_STATUS_OP_GET_SINGLE = 2;
inline constexpr int FS_STATUS_OP_GET_MULTI = 3;
inline constexpr int FS_STATUS_OP_PUT_SINGLE = 4;
inline constexpr int FS_STATUS_OP_PUT_MULTI = 5;
inline constexpr int FS_STATUS_OP_DELETE = 8;
