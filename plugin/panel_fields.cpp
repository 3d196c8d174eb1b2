/*
 * Places two playlist-entry columns behind the column engine's own in one index range. Look-up and
 * get both pick out the panel's indices first and pass the rest to the engine.
 */
#include "plugin/panel_fields.h"

#include "base/codepage.h"
#include "base/file_io.h"
#include "columns/host_buffer.h"

namespace lirobox {
namespace {

// Must keep the order of PanelField: kFieldExists less kContentFieldCount is 1, the second row.
constexpr FieldInfo kPanelOnly[] = {
    {"Position", ft_numeric_32, "", false},
    {"Exists", ft_boolean, "", false},
};

// A negative maxlen would convert to a huge size_t, so it counts as no room.
std::size_t Room(int maxlen) { return maxlen > 0 ? static_cast<std::size_t>(maxlen) : 0; }

}  // namespace

const FieldInfo* PanelFieldAt(int index) {
  if (index >= kContentFieldCount && index < kPanelFieldCount) {
    return &kPanelOnly[index - kContentFieldCount];
  }
  return FieldAt(index);
}

int GetPanelValue(ColumnValues& columns, const std::string& path, int index, TextUnits units,
                  void* buffer, int maxlen, int flags, const PanelEntry& entry) {
  // The panel's own facts need no analysis.
  if (index == kFieldPosition) {
    FieldValue position;
    if (entry.position > 0) position = {ft_numeric_32, {}, entry.position};
    return WriteFieldValue(position, units, buffer, maxlen);
  }
  if (index == kFieldExists) {
    // The file system is asked at each get, so the answer can differ from the time of the listing.
    return WriteFieldValue({ft_boolean, {}, FileExists(path) ? 1 : 0}, units, buffer, maxlen);
  }
  return columns.Get(path, index, units, buffer, maxlen, flags);
}

DefaultView PanelDefaultView() {
  static constexpr int kColumns[] = {kFieldTitle, kFieldArtist, kFieldAlbum, kFieldLength};
  DefaultView view;
  view.contents = "[=tc.size]";
  view.headers = "Size";
  // One loop extends both strings, keeping headers and contents in step; a field added here also
  // needs its width below.
  for (int field : kColumns) {
    const char* name = FieldAt(field)->name;
    view.contents += std::string("\\n[=<fs>.") + name + "]";
    view.headers += std::string("\\n") + name;
  }
  view.widths = "148,23,-60,150,120,120,-60";
  view.options = "-1|0";
  return view;
}

bool CopyViewText(const std::string& text, char* buffer, int maxlen) {
  return CopyWhole(text, buffer, Room(maxlen));
}

bool CopyViewText(const std::string& text, char16_t* buffer, int maxlen) {
  // Converted before the copy, so the room is measured in UTF-16 units, not UTF-8 bytes.
  return CopyWhole(Utf8ToWide(text), buffer, Room(maxlen));
}

}  // namespace lirobox
