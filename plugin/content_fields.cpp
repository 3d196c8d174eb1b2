/*
 * Works out the columns of one file from its tag and audio readers and puts them into the file
 * manager's buffer. ValueOf decides a field's type and value, and WriteFieldValue turns that value
 * into bytes. FileFields runs ValueOf once for each field up to Tags and packs the answers, so
 * later gets need no reader; its Write sends texts straight from the packed string and the rest
 * through Value and WriteFieldValue. The field table is looked up by index and also supplies the
 * names for the default view.
 */
#include "plugin/content_fields.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "metadata/codepage.h"

namespace lirobox {
namespace {

// Looked up by ContentField value, so the rows must stand in the order of that enum. The array
// size catches an extra row at compile time, but a missing one would leave a last entry with a
// null name.
constexpr std::array<FieldInfo, kPanelFieldCount> kFields{{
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
    {"Position", ft_numeric_32, "", false},
    {"Exists", ft_boolean, "", false},
}};

// An empty text keeps the default type ft_fieldempty, so callers need not test for it.
FieldValue Text(std::string utf8) {
  FieldValue v;
  if (!utf8.empty()) {
    v.type = ft_string;
    v.text = std::move(utf8);
  }
  return v;
}

// The ID3v2 text when it has one, else the ID3v1 field through the code page.
FieldValue EitherText(const std::string& v2_utf8, const std::string& v1_ansi) {
  // The choice is made per field: a title can come from ID3v2 while the artist of the same file
  // comes from ID3v1.
  return Text(!v2_utf8.empty() ? v2_utf8 : AnsiToUtf8(v1_ansi));
}

FieldValue Number(int32_t n) {
  FieldValue v;
  v.type = ft_numeric_32;
  v.number = n;
  return v;
}

FieldValue Flag(bool b) {
  FieldValue v;
  v.type = ft_boolean;
  v.flag = b;
  return v;
}

// Splits whole seconds: 3725 gives 1:02:05. The hour is capped at 65535 so that it fits its 16
// bits.
FieldValue Time(uint32_t seconds) {
  FieldValue v;
  v.type = ft_time;
  v.hour = static_cast<uint16_t>(std::min<uint32_t>(seconds / 3600, 0xFFFF));
  v.minute = static_cast<uint16_t>(seconds / 60 % 60);
  v.second = static_cast<uint16_t>(seconds % 60);
  return v;
}

// An answer without a value, for codes such as ft_fileerror.
FieldValue Answer(int type) {
  FieldValue v;
  v.type = type;
  return v;
}

std::string TagsText(const TID3v1& id3v1, const TID3v2& id3v2) {
  std::string out;
  if (id3v1.Present) out = "ID3v1";
  if (id3v2.Present) {
    if (!out.empty()) out += ' ';
    out += "ID3v2." + std::to_string(id3v2.MajorVersion);
  }
  return out;
}

std::string GenreText(const TID3v1& id3v1, const TID3v2& id3v2) {
  if (!id3v2.GenreUtf8().empty()) return id3v2.GenreUtf8();
  // The bound keeps the look-up inside GenreNames; an index at or above kGenreCount gives no
  // genre.
  if (id3v1.Present && id3v1.GenreIndex < kGenreCount) return GenreNames[id3v1.GenreIndex];
  return {};
}

// A zero-terminated text cut to fit `room` bytes (see WriteFieldValue).
int WriteText(std::string_view utf8, TextUnits units, unsigned char* out, size_t room) {
  if (units == TextUnits::Ansi) {
    // Without this test room - 1 would wrap around and nothing would be cut.
    if (room < 1) return ft_fieldempty;
    std::string text = Utf8ToAnsi(utf8);
    text.resize(std::min(text.size(), room - 1));
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = 0;
    return ft_string;
  }
  // The room is counted in whole units: 9 bytes hold 4, that is 3 of text and the terminator.
  const size_t units_room = room / sizeof(char16_t);
  if (units_room < 1) return ft_fieldempty;
  std::u16string text = Utf8ToWide(utf8);
  if (text.size() > units_room - 1) {
    text.resize(units_room - 1);
    // The cut may fall between the halves of a surrogate pair; the first half left alone is
    // dropped.
    if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF) text.pop_back();
  }
  text.push_back(0);
  std::memcpy(out, text.data(), text.size() * sizeof(char16_t));
  return ft_stringw;
}

}  // namespace

const FieldInfo* FieldAt(int index) {
  if (index < 0 || index >= kPanelFieldCount) return nullptr;
  return &kFields[index];
}

FieldValue ValueOf(int index, const TID3v1& id3v1, const TID3v2& id3v2, const TMPEGaudio& mpeg,
                   const FieldSource& source) {
  if (!FieldAt(index)) return Answer(ft_nosuchfield);
  // The panel's own fields do not need the file's content.
  if (index == kFieldPosition) return source.position > 0 ? Number(source.position) : FieldValue{};
  if (index == kFieldExists) return Flag(source.exists);
  if (!source.readable) return Answer(ft_fileerror);

  // The first switch answers what needs no audio frame. Its default leads on to the frame test and
  // the second switch, so a new audio field belongs in the second one.
  const bool audio = mpeg.FirstFrame.Found;
  switch (static_cast<ContentField>(index)) {
    case kFieldTitle:
      return EitherText(id3v2.TitleUtf8(), id3v1.Title);
    case kFieldArtist:
      return EitherText(id3v2.ArtistUtf8(), id3v1.Artist);
    case kFieldAlbum:
      return EitherText(id3v2.AlbumUtf8(), id3v1.Album);
    case kFieldYear:
      return EitherText(id3v2.YearUtf8(), id3v1.Year);
    case kFieldComment:
      return EitherText(id3v2.CommentUtf8(), id3v1.Comment);
    case kFieldGenre:
      return Text(GenreText(id3v1, id3v2));
    case kFieldTrack: {
      const int32_t track = id3v2.Track > 0 ? id3v2.Track : id3v1.Track;
      return track > 0 ? Number(track) : FieldValue{};
    }
    case kFieldTags:
      return Text(TagsText(id3v1, id3v2));
    case kFieldExactLength:
      // Written as a negation so that a NaN is answered as empty too.
      if (!(source.exact_seconds >= 0)) return FieldValue{};
      return Time(WholeSeconds(source.exact_seconds));
    default:
      break;
  }
  if (!audio) return FieldValue{};
  switch (static_cast<ContentField>(index)) {
    case kFieldLength:
      return Time(WholeSeconds(mpeg.Duration()));
    case kFieldSeconds:
      // The size column's number: the low 32 bits, as the file manager reads them.
      return Number(static_cast<int32_t>(WholeSeconds(mpeg.Duration())));
    case kFieldBitrate:
      return Number(mpeg.BitRate());
    case kFieldSampleRate:
      return Number(mpeg.SampleRate());
    case kFieldChannels:
      return Text(mpeg.ChannelMode());
    case kFieldVbr:
      return Flag(mpeg.VBR.Found);
    case kFieldEncoder:
      return Text(AnsiToUtf8(mpeg.Encoder()));
    default:
      return Answer(ft_nosuchfield);
  }
}

FileFields::FileFields() { std::fill(std::begin(types_), std::end(types_), ft_fieldempty); }

FileFields::FileFields(const TID3v1& id3v1, const TID3v2& id3v2, const TMPEGaudio& mpeg) {
  for (int i = 0; i < kCount; ++i) {
    // The default source counts as readable, and its missing exact time and position do not matter
    // because the loop ends at Tags.
    const FieldValue v = ValueOf(i, id3v1, id3v2, mpeg, FieldSource{});
    types_[i] = static_cast<int8_t>(v.type);
    switch (v.type) {
      case ft_string:
        // An offset, not a pointer, so it stays right when texts_ grows or the object is copied.
        // With "Abc" as the first text at 0, the next one starts at 4, after the zero byte.
        numbers_[i] = static_cast<int32_t>(texts_.size());
        texts_.append(v.text).push_back('\0');
        break;
      case ft_time:
        // The inverse of Time: 1:02:05 becomes 3725, and Value splits it again. Even the capped
        // hour of 65535 fits in 32 bits.
        numbers_[i] = v.hour * 3600 + v.minute * 60 + v.second;
        break;
      case ft_boolean:
        numbers_[i] = v.flag ? 1 : 0;
        break;
      default:
        numbers_[i] = v.number;
    }
  }
  // The object is kept for long in the cache, so spare capacity is given back.
  texts_.shrink_to_fit();
}

FieldValue FileFields::Value(int index) const {
  if (index < 0 || index >= kCount) return Answer(ft_nosuchfield);
  const int32_t n = numbers_[index];
  switch (types_[index]) {
    case ft_string:
      return Text(std::string(texts_.c_str() + n));
    case ft_time:
      return Time(static_cast<uint32_t>(n));
    case ft_boolean:
      return Flag(n != 0);
    case ft_numeric_32:
      return Number(n);
    default:
      // Codes without a value, such as ft_fieldempty, come back as they were stored.
      return Answer(types_[index]);
  }
}

int FileFields::Write(int index, TextUnits units, void* buffer, int maxlen) const {
  // The range test must come before types_ is read; a bad index goes on to Value, which answers
  // ft_nosuchfield.
  if (index >= 0 && index < kCount && types_[index] == ft_string) {
    // The text straight from where it is kept.
    const size_t room = maxlen > 0 ? static_cast<size_t>(maxlen) : 0;
    return WriteText(texts_.c_str() + numbers_[index], units, static_cast<unsigned char*>(buffer),
                     room);
  }
  return WriteFieldValue(Value(index), units, buffer, maxlen);
}

int WriteFieldValue(const FieldValue& value, TextUnits units, void* buffer, int maxlen) {
  auto* out = static_cast<unsigned char*>(buffer);
  // A negative maxlen counts as no room. The buffer itself is not tested, so null is allowed only
  // when maxlen is 0 or the value has nothing to write.
  const size_t room = maxlen > 0 ? static_cast<size_t>(maxlen) : 0;
  switch (value.type) {
    case ft_numeric_32:
    case ft_boolean: {
      if (room < sizeof(int32_t)) return ft_fieldempty;
      const int32_t n = value.type == ft_boolean ? (value.flag ? 1 : 0) : value.number;
      std::memcpy(out, &n, sizeof n);
      return value.type;
    }
    case ft_time: {
      // Copied as bytes in this order, so the buffer needs no alignment.
      const uint16_t hms[3] = {value.hour, value.minute, value.second};
      if (room < sizeof hms) return ft_fieldempty;
      std::memcpy(out, hms, sizeof hms);
      return ft_time;
    }
    case ft_string:
      return WriteText(value.text, units, out, room);
    default:
      // The answer codes are negative and pass through; a positive type with no case here is
      // answered as empty.
      return value.type < 0 ? value.type : ft_fieldempty;
  }
}

DefaultView PanelDefaultView(std::string_view fs_name) {
  // Each column here needs its own number in widths: these four, Size, the name and the extension
  // make the seven there.
  static constexpr int kColumns[] = {kFieldTitle, kFieldArtist, kFieldAlbum, kFieldLength};
  const std::string fs(fs_name);
  DefaultView view;
  view.contents = "[=tc.size]";
  view.headers = "Size";
  for (int field : kColumns) {
    view.contents += "\\n[=" + fs + "." + kFields[field].name + "]";
    view.headers += std::string("\\n") + kFields[field].name;
  }
  view.widths = "148,23,-60,150,120,120,-60";
  view.options = "-1|0";
  return view;
}

}  // namespace lirobox
