/*
 * Turns the tag and audio analyses of one file into column values and puts a value into the file
 * manager's buffer. ValueOf picks a field's value from the readers, WriteFieldValue encodes it,
 * and a FieldValue passes between them. Its text is only a view, so the readers and the scratch
 * string have to stay alive and unchanged until it is written. FileFields runs ValueOf once for
 * its fields and keeps copies, so later answers need no readers.
 */
#include "columns/fields.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "base/codepage.h"
#include "columns/host_buffer.h"

namespace lirobox {

namespace {

// Rows are found by position, so they must stay in the order of ContentField. A surplus row does
// not compile, but a missing one would leave a last entry with a null name.
constexpr std::array<FieldInfo, kContentFieldCount> kFields{{
    {"Title", ft_string, "", false},
    {"Artist", ft_string, "", false},
    {"Album", ft_string, "", false},
    {"Year", ft_string, "", false},
    {"Track", ft_numeric_32, "", false},
    {"Genre", ft_string, "", false},
    {"Comment", ft_string, "", false},
    {"Length", ft_time, "", false},
    {"Seconds", ft_numeric_32, "", false},
    {"Bitrate", ft_numeric_32, "", false},
    {"Sample rate", ft_numeric_32, "", false},
    {"Channels", ft_string, "", false},
    {"VBR", ft_boolean, "", false},
    {"Encoder", ft_string, "", false},
    {"Tags", ft_string, "", false},
    {"Exact length", ft_time, "", true},
}};

// Empty text keeps the default type ft_fieldempty, so an ft_string made here has at least one
// byte.
FieldValue TextValue(std::string_view utf8) {
  FieldValue r;
  if (!utf8.empty()) {
    r.type = ft_string;
    r.text = utf8;
  }
  return r;
}

// The ID3v2 text when it has one, else the ID3v1 field through the code page.
FieldValue EitherText(const std::string& v2_utf8, const std::string& v1_ansi,
                      std::string& scratch) {
  return TextValue(!v2_utf8.empty() ? std::string_view(v2_utf8) : AnsiToUtf8(v1_ansi, scratch));
}

FieldValue Number(int type, int32_t n) {
  FieldValue r;
  r.type = type;
  r.number = n;
  return r;
}

constexpr uint32_t kMaxHours = 0xFFFF;

FieldValue Time(uint32_t seconds) {
  // Only the hours are capped; minutes and seconds survive. 235,929,665 s (65536:01:05) becomes
  // 235,926,065 s (65535:01:05). The cap also keeps the result within int32_t.
  if (seconds / 3600 > kMaxHours) seconds = kMaxHours * 3600 + seconds % 3600;
  return Number(ft_time, static_cast<int32_t>(seconds));
}

FieldValue Answer(int type) { return Number(type, 0); }

std::string_view TagsText(const TID3v1& id3v1, const TID3v2& id3v2, std::string& scratch) {
  // The scratch string is shared between fields, so a text left from an earlier one must go before
  // the appends below.
  scratch.clear();
  if (id3v1.Present) scratch = "ID3v1";
  if (id3v2.Present) {
    if (!scratch.empty()) scratch += ' ';
    scratch += "ID3v2." + std::to_string(id3v2.MajorVersion);
  }
  return scratch;
}

std::string_view GenreText(const TID3v1& id3v1, const TID3v2& id3v2) {
  if (!id3v2.GenreUtf8().empty()) return id3v2.GenreUtf8();
  // The bound check protects the table lookup: an index from kGenreCount up has no name and gives
  // an empty field.
  if (id3v1.Present && id3v1.GenreIndex < kGenreCount) return GenreNames[id3v1.GenreIndex];
  return {};
}

}  // namespace

FieldValue ValueOf(int index, const TID3v1& id3v1, const TID3v2& id3v2, const TMPEGaudio& mpeg,
                   const FieldSource& source, std::string& scratch) {
  // The index is checked before the file, so an unknown field is ft_nosuchfield even when the file
  // is unreadable.
  if (!FieldAt(index)) return Answer(ft_nosuchfield);
  if (!source.readable) return Answer(ft_fileerror);

  const bool audio = mpeg.FirstFrame.Found;
  switch (static_cast<ContentField>(index)) {
    case kFieldTitle:
      return EitherText(id3v2.TitleUtf8(), id3v1.Title, scratch);
    case kFieldArtist:
      return EitherText(id3v2.ArtistUtf8(), id3v1.Artist, scratch);
    case kFieldAlbum:
      return EitherText(id3v2.AlbumUtf8(), id3v1.Album, scratch);
    case kFieldYear:
      return EitherText(id3v2.YearUtf8(), id3v1.Year, scratch);
    case kFieldComment:
      return EitherText(id3v2.CommentUtf8(), id3v1.Comment, scratch);
    case kFieldGenre:
      return TextValue(GenreText(id3v1, id3v2));
    case kFieldTrack: {
      const int32_t track = id3v2.Track > 0 ? id3v2.Track : id3v1.Track;
      return track > 0 ? Number(ft_numeric_32, track) : FieldValue{};
    }
    case kFieldTags:
      return TextValue(TagsText(id3v1, id3v2, scratch));
    // Handled before the frame check because it rests on source.exact_seconds alone, not on mpeg.
    case kFieldExactLength:
      return ExactLengthValue(source.exact_seconds);
    default:
      break;
  }
  // The fields below describe the audio, so without a frame they are empty rather than zero.
  if (!audio) return FieldValue{};
  switch (static_cast<ContentField>(index)) {
    case kFieldLength:
      return Time(WholeSeconds(mpeg.Duration()));
    case kFieldSeconds:
      // The size column's number: the low 32 bits, as the file manager reads them.
      return Number(ft_numeric_32, static_cast<int32_t>(WholeSeconds(mpeg.Duration())));
    case kFieldBitrate:
      return Number(ft_numeric_32, mpeg.BitRate());
    case kFieldSampleRate:
      return Number(ft_numeric_32, mpeg.SampleRate());
    case kFieldChannels:
      scratch = mpeg.ChannelMode();
      return TextValue(scratch);
    case kFieldVbr:
      return Number(ft_boolean, VariableBitRate(mpeg.VBR) ? 1 : 0);
    case kFieldEncoder:
      scratch = AnsiToUtf8(mpeg.Encoder());
      return TextValue(scratch);
    default:
      // Reached by a field that is in the table but has no case in either switch.
      return Answer(ft_nosuchfield);
  }
}

namespace {

// Hours, minutes and seconds of an ft_time value.
struct Hms {
  uint16_t hour, minute, second;
};
// 3725 gives 1, 2 and 5. The hours fit 16 bits because Time has capped them.
Hms SplitTime(int32_t number) {
  const auto seconds = static_cast<uint32_t>(number);
  return {static_cast<uint16_t>(seconds / 3600), static_cast<uint16_t>(seconds / 60 % 60),
          static_cast<uint16_t>(seconds % 60)};
}

// A zero-terminated text cut to fit `room` bytes (see WriteFieldValue).
int WriteText(std::string_view utf8, TextUnits units, unsigned char* out, size_t room) {
  if (units == TextUnits::Ansi) {
    if (room < 1) return ft_fieldempty;
    CopyCut(Utf8ToAnsi(utf8), reinterpret_cast<char*>(out), room);
    return ft_string;
  }
  // An odd byte is left unused: 7 bytes hold 3 units, two of text and the terminator.
  const size_t units_room = room / sizeof(char16_t);
  if (units_room < 1) return ft_fieldempty;
  const size_t n = Utf8ToWideInto(utf8, out, units_room - 1);
  // n counts UTF-16 units, so the offset is scaled to bytes. Writing through memset needs no
  // alignment of the buffer.
  std::memset(out + n * sizeof(char16_t), 0, sizeof(char16_t));
  return ft_stringw;
}

}  // namespace

int WriteFieldValue(const FieldValue& value, TextUnits units, void* buffer, int maxlen) {
  auto* out = static_cast<unsigned char*>(buffer);
  // A negative maxlen must not reach size_t, where it would become a huge room.
  const size_t room = maxlen > 0 ? static_cast<size_t>(maxlen) : 0;
  switch (value.type) {
    case ft_numeric_32:
    case ft_boolean:
      if (room < sizeof value.number) return ft_fieldempty;
      std::memcpy(out, &value.number, sizeof value.number);
      return value.type;
    case ft_time: {
      const Hms t = SplitTime(value.number);
      const uint16_t hms[3] = {t.hour, t.minute, t.second};
      if (room < sizeof hms) return ft_fieldempty;
      std::memcpy(out, hms, sizeof hms);
      return ft_time;
    }
    case ft_string:
      return WriteText(value.text, units, out, room);
    default:
      // Negative types are answers without a value and pass through; any other type not handled
      // above is answered as empty.
      return value.type < 0 ? value.type : ft_fieldempty;
  }
}

const FieldInfo* FieldAt(int index) {
  if (index < 0 || index >= kContentFieldCount) return nullptr;
  return &kFields[index];
}

int FieldFlags(int index) {
  if (index != -1) return Editable(index) ? contflags_edit : 0;
  // For -1 the function calls itself with real indexes only, so the recursion is one level deep.
  int flags = 0;
  for (int i = 0; i < kContentFieldCount; ++i) flags |= FieldFlags(i);
  return flags;
}

int DeclareField(const FieldInfo* field, char* name, char* units, int maxlen) {
  if (field == nullptr || name == nullptr || units == nullptr || maxlen < 1) {
    return ft_nomorefields;
  }
  CopyCut(field->name, name, static_cast<std::size_t>(maxlen));
  CopyCut(field->units, units, static_cast<std::size_t>(maxlen));
  return field->type;
}

FieldValue ExactLengthValue(double seconds) {
  // Written as a negation so that NaN, which fails every comparison, is empty too.
  if (!(seconds >= 0)) return FieldValue{};
  return Time(WholeSeconds(seconds));
}

// The zeros from the member initializers are not ft_fieldempty, so the types need filling.
FileFields::FileFields() { std::fill(std::begin(types_), std::end(types_), ft_fieldempty); }

FileFields::FileFields(const TID3v1& id3v1, const TID3v2& id3v2, const TMPEGaudio& mpeg) {
  // The texts are gathered first, so that the kept string is allocated
  // once, at its size. (No thread_local buffer: in a plugin DLL its
  // destructor could run at a thread's exit after the DLL is unloaded.)
  std::string texts, scratch;
  texts.reserve(512);
  for (int i = 0; i < kCount; ++i) {
    // The default FieldSource means a readable file with unknown exact length; that field lies
    // outside kCount and is not kept.
    const FieldValue r = ValueOf(i, id3v1, id3v2, mpeg, FieldSource{}, scratch);
    types_[i] = static_cast<int8_t>(r.type);
    if (r.type == ft_string) {
      // The offset is taken before the append: after "Help" at 0 the next text starts at 5. The
      // copy must be made in this pass, since the next ValueOf may overwrite scratch.
      numbers_[i] = static_cast<int32_t>(texts.size());
      texts.append(r.text).push_back('\0');
    } else {
      numbers_[i] = r.number;
    }
  }
  texts_.assign(texts);
}

FieldValue FileFields::Value(int index) const {
  if (index < 0 || index >= kCount) return Answer(ft_nosuchfield);
  // The stored zero byte marks where the text ends. The view points into texts_, so it is valid
  // only while this object lives unchanged.
  if (types_[index] == ft_string) return TextValue(texts_.c_str() + numbers_[index]);
  return Number(types_[index], numbers_[index]);
}

}  // namespace lirobox
