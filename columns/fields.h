#pragma once
// The column engine's fields: the field table, one value model (FieldValue),
// each field's value for one analysed file, and the one writer of a value
// into the file manager's buffer. Portable: the exports convert names and
// strings at their edge.

#include <cstdint>
#include <string>
#include <string_view>

#include "columns/content_interface.h"
#include "metadata/id3v1.h"
#include "metadata/id3v2.h"
#include "metadata/mpeg_audio.h"

namespace lirobox {

// Field indexes, in the order the plugins declare them: the content plugin
// offers these kContentFieldCount fields; the panel offers them and its own
// after them (plugin/panel_fields.h).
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
};
inline constexpr int kContentFieldCount = kFieldExactLength + 1;

struct FieldInfo {
  const char* name;   // ASCII, no '.', '|' or ':'
  int type;           // ft_...
  const char* units;  // '|'-separated; empty for every field here
  bool slow;          // answered ft_delayed under CONTENT_DELAYIFSLOW
};

// The field at `index`, or nullptr past the last field (and for a negative
// index).
const FieldInfo* FieldAt(int index);

// What GetSupportedFieldFlags answers for field `index`: contflags_edit for
// the tag texts a set can change (Title .. Comment), 0 for any other field
// (what the audio or the file says) and past the last; for -1 the flags of
// every field or-ed.
int FieldFlags(int index);
// The field's value can be set (FieldFlags has contflags_edit).
inline bool Editable(int index) { return index >= kFieldTitle && index <= kFieldComment; }

// What GetSupportedField answers for `field`: its type, with its name and
// units written into the two buffers of `maxlen` bytes (cut to fit);
// ft_nomorefields for a null field (past the last) or null buffers.
int DeclareField(const FieldInfo* field, char* name, char* units, int maxlen);

// One value: `type` is the field's type, or ft_fieldempty / ft_fileerror /
// ft_nosuchfield. The text is borrowed from what the value was made from
// (the readers, the caller's scratch string, a FileFields) and lives as long
// as that does.
struct FieldValue {
  int type = ft_fieldempty;
  std::string_view text;  // ft_string: UTF-8, never empty
  // ft_numeric_32: the number; ft_boolean: 0 or 1; ft_time: whole seconds,
  // the hours kept to what ft_time holds (65,535).
  int32_t number = 0;
};

// What a value needs besides the three analyses.
struct FieldSource {
  // False when the file could not be read: every field is ft_fileerror.
  bool readable = true;
  // The exact play time in seconds for Exact length; negative when unknown
  // (ft_fieldempty).
  double exact_seconds = -1;
};

// The value of field `index` for a file whose tags and audio were analysed
// (AnalyseMp3: the tags TMPEGaudio read, or read beside it when it found no
// frame). A text may be made in `scratch`, which must outlive the value.
//   Title, Artist, Album, Year, Genre, Comment: the ID3v2 text when not
//     empty, else the ID3v1 one through the code page (Genre: the name of
//     its index); empty text is ft_fieldempty.
//   Track: the ID3v2 track number when above 0, else ID3v1's; 0 is empty.
//   Length (ft_time) and Seconds: WholeSeconds of the duration, the panel's
//     size column in play-time mode; Bitrate (kbit/s), Sample rate (Hz),
//     Channels (the channel-mode text), VBR (a VBR header in the first
//     frame), Encoder: ft_fieldempty when no frame was found.
//   Tags: "ID3v1", "ID3v2.<major>" or both, a blank between; none is empty.
//   Exact length: ExactLengthValue(source.exact_seconds).
// ft_nosuchfield for an index FieldAt does not know.
FieldValue ValueOf(int index, const TID3v1& id3v1, const TID3v2& id3v2, const TMPEGaudio& mpeg,
                   const FieldSource& source, std::string& scratch);

// Exact length's value: `seconds` truncated to whole seconds (ft_time);
// ft_fieldempty when negative (unknown, or no frames to count).
FieldValue ExactLengthValue(double seconds);

// The character form of a string written into the file manager's buffer.
enum class TextUnits {
  Ansi,  // single bytes of the code page (Utf8ToAnsi); answered ft_string
  Wide,  // UTF-16 units (Utf8ToWideInto); answered ft_stringw
};

// The fields Title .. Tags of one readable file as ValueOf gives them, kept
// small for the analysis cache: a type and a number each, and the texts in
// one string.
class FileFields {
 public:
  FileFields();  // every field empty
  FileFields(const TID3v1& id3v1, const TID3v2& id3v2, const TMPEGaudio& mpeg);
  // ValueOf(index, ...) of the file it was made from, for kFieldTitle ..
  // kFieldTags, its text borrowed from this object; ft_nosuchfield for any
  // other index.
  FieldValue Value(int index) const;

 private:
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

}  // namespace lirobox
