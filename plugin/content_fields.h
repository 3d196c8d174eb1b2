#pragma once
// The columns both plugins offer the file manager: the field table, each
// field's value for one analysed file, how a value goes into the file
// manager's buffer, and the panel's default column view. Portable: the
// exports convert names and strings at their edge.

#include <cstdint>
#include <string>
#include <string_view>

#include "metadata/id3v1.h"
#include "metadata/id3v2.h"
#include "metadata/mpeg_audio.h"
#include "plugin/content_types.h"

namespace lirobox {

// Field indexes, in the order the plugins declare them. The content plugin
// offers kFieldTitle .. kFieldExactLength (kContentFieldCount fields), the
// panel all kPanelFieldCount.
enum ContentField : int {
  kFieldTitle,
  kFieldArtist,
  kFieldAlbum,
  kFieldYear,
  kFieldTrack,
  kFieldGenre,
  kFieldComment,
  kFieldLength,
  kFieldSeconds,
  kFieldBitrate,
  kFieldSampleRate,
  kFieldChannels,
  kFieldVbr,
  kFieldEncoder,
  kFieldTags,
  kFieldExactLength,
  kFieldPosition,  // panel only
  kFieldExists,    // panel only
};
inline constexpr int kContentFieldCount = kFieldExactLength + 1;
inline constexpr int kPanelFieldCount = kFieldExists + 1;

struct FieldInfo {
  const char* name;   // ASCII, no '.', '|' or ':'
  int type;           // ft_...
  const char* units;  // '|'-separated; empty for every field here
  bool slow;          // answered ft_delayed under CONTENT_DELAYIFSLOW
};

// The field at `index`, or nullptr past the panel's last field (and for a
// negative index).
const FieldInfo* FieldAt(int index);

// One value. `type` is the field's type, or ft_fieldempty / ft_fileerror /
// ft_nosuchfield; only the member the type names is meaningful.
struct FieldValue {
  int type = ft_fieldempty;
  std::string text;   // ft_string, in UTF-8
  int32_t number = 0; // ft_numeric_32
  bool flag = false;  // ft_boolean
  uint16_t hour = 0, minute = 0, second = 0;  // ft_time
};

// What a value needs besides the three analyses.
struct FieldSource {
  // False when the file could not be read: every file field is ft_fileerror.
  bool readable = true;
  // The exact play time in seconds for Exact length; negative when unknown
  // (ft_fieldempty).
  double exact_seconds = -1;
  // Panel only: the entry's 1-based playlist index (0: none, ft_fieldempty)
  // and whether its file exists. Both are answered even when the file cannot
  // be read.
  int32_t position = 0;
  bool exists = false;
};

// The value of field `index` for a file whose tags and audio were analysed
// separately (as liroinfo does: the tag readers inside TMPEGaudio are reset
// when it finds no frame).
//   Title, Artist, Album, Year, Genre, Comment: the ID3v2 text when not
//     empty, else the ID3v1 one through the code page (Genre: the name of
//     its index); empty text is ft_fieldempty.
//   Track: the ID3v2 track number when above 0, else ID3v1's; 0 is empty.
//   Length (ft_time) and Seconds: WholeSeconds of the duration, the panel's
//     size column in play-time mode; Bitrate (kbit/s), Sample rate (Hz),
//     Channels (the channel-mode text), VBR (a VBR header in the first
//     frame), Encoder: ft_fieldempty when no frame was found.
//   Tags: "ID3v1", "ID3v2.<major>" or both, a blank between; none is empty.
//   Exact length: source.exact_seconds truncated to whole seconds.
// ft_nosuchfield for an index FieldAt does not know.
FieldValue ValueOf(int index, const TID3v1& id3v1, const TID3v2& id3v2, const TMPEGaudio& mpeg,
                   const FieldSource& source);

// One value with its text borrowed (content_fields.cpp).
struct FieldRef;

// The character form of a string written into the file manager's buffer.
enum class TextUnits {
  Ansi,  // single bytes of the code page (Utf8ToAnsi); answered ft_string
  Wide,  // UTF-16 units (Utf8ToWide); answered ft_stringw
};

// The fields Title .. Tags of one readable file as ValueOf gives them, kept
// small for the analysis cache: a type and a number each, and the texts in
// one string.
class FileFields {
 public:
  FileFields();  // every field empty
  FileFields(const TID3v1& id3v1, const TID3v2& id3v2, const TMPEGaudio& mpeg);
  // ValueOf(index, ...) of the file it was made from, for kFieldTitle ..
  // kFieldTags; ft_nosuchfield for any other index.
  FieldValue Value(int index) const;
  // WriteFieldValue(Value(index), ...) without the copy of a text.
  int Write(int index, TextUnits units, void* buffer, int maxlen) const;

 private:
  FieldRef RefAt(int index) const;

  static constexpr int kCount = kFieldTags + 1;
  std::string texts_;            // each string field's text, ended by a zero byte
  int32_t numbers_[kCount] = {}; // the number, flag, seconds or offset into texts_
  int8_t types_[kCount] = {};
};

// Writes `value` into `buffer` of `maxlen` bytes as the file manager reads
// it and returns the type to answer:
//   ft_numeric_32 an int32, ft_boolean an int32 0/1, ft_time three uint16
//   (hour, minute, second); ft_string a zero-terminated text cut to fit
//   (at most maxlen - 1 bytes, or for Wide maxlen / 2 - 1 units, never
//   ending in the first half of a surrogate pair), answered ft_string or
//   ft_stringw as `units` says.
// ft_fieldempty, ft_fileerror and ft_nosuchfield are answered as they are,
// with nothing written; so is ft_fieldempty for a buffer too small for the
// value's type (a string needs room for its terminator).
int WriteFieldValue(const FieldValue& value, TextUnits units, void* buffer, int maxlen);

// The panel's default column view for a plugin whose file-system name is
// `fs_name`; the fields are separated by the two characters '\' 'n':
//   contents  [=tc.size]\n[=<fs>.Title]\n[=<fs>.Artist]\n[=<fs>.Album]\n[=<fs>.Length]
//   headers   Size\nTitle\nArtist\nAlbum\nLength
//   widths    148,23,-60,150,120,120,-60   (name, extension, then each column;
//             a negative width is right-aligned)
//   options   -1|0
struct DefaultView {
  std::string contents, headers, widths, options;
};
DefaultView PanelDefaultView(std::string_view fs_name);

}  // namespace lirobox
