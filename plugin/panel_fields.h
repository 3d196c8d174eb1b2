#pragma once
// The panel's own columns beside the column engine's: Position and Exists
// (facts of a playlist entry, not of its file), the panel's get that
// answers them and hands every other field to ColumnValues, and the
// panel's default column view.

#include <cstdint>
#include <string>
#include <string_view>

#include "columns/column_values.h"
#include "columns/fields.h"

namespace lirobox {

// The panel's fields after the engine's kContentFieldCount.
enum PanelField : int {
  kFieldPosition = kContentFieldCount,  // the entry's 1-based playlist index
  kFieldExists,                         // whether the entry's file exists
};
inline constexpr int kPanelFieldCount = kFieldExists + 1;

// The panel's field at `index` (the engine's, then its own), or nullptr
// past the last (and for a negative index).
const FieldInfo* PanelFieldAt(int index);

// What the panel knows of one of its entries beyond the file.
struct PanelEntry {
  int32_t position = 0;  // 1-based playlist index; 0: not in the last listing
};

// A get of the panel's field `index` for the entry whose file is `path`:
// Position (ft_fieldempty without a place) and Exists answered from `entry`
// and the file system, also for a file that cannot be read; every other
// field by `columns` (see ColumnValues::Get).
int GetPanelValue(ColumnValues& columns, const std::string& path, int index, TextUnits units,
                  void* buffer, int maxlen, int flags, const PanelEntry& entry);

// The panel's default column view; the fields are separated by the two
// characters '\' 'n'. The file manager reads "<fs>" as "this file system's own
// fields", whatever name the plugin was installed under, and "tc" as its own:
//   contents  [=tc.size]\n[=<fs>.Title]\n[=<fs>.Artist]\n[=<fs>.Album]\n[=<fs>.Length]
//   headers   Size\nTitle\nArtist\nAlbum\nLength
//   widths    148,23,-60,150,120,120,-60   (name, extension, then each column;
//             a negative width is right-aligned)
//   options   -1|0
struct DefaultView {
  std::string contents, headers, widths, options;
};
DefaultView PanelDefaultView();

// Copies a view text into a buffer of `maxlen` units with its terminator;
// false (and the buffer left empty) when it does not fit whole: a cut view
// would name a broken field.
bool CopyViewText(const std::string& text, char* buffer, int maxlen);
bool CopyViewText(const std::string& text, char16_t* buffer, int maxlen);

}  // namespace lirobox
