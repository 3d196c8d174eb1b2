// The ID3v2 tag, reading side: the tag header, the size rule, the
// frame loops of major versions 2, 3 and 4, and the text decoding. Save and
// Remove live in id3v2_writer.cpp.
#include "metadata/id3v2.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/codepage.h"
#include "base/file_io.h"
#include "base/whole_number.h"
#include "metadata/id3v1.h"
#include "metadata/id3v2_frames.h"
#include "metadata/tag_file_write.h"

namespace lirobox {
namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

}  // namespace

std::string TrimText(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

bool ReadTagHeader(const std::string& path, TagInfo& info) {
  File f;
  if (!f.Open(path, OpenMode::Read)) return false;
  return ReadTagHeader(f, f.Size(), info);
}

bool ReadTagHeader(File& file, int64_t size, TagInfo& info) {
  char header[kTagHeaderSize] = {};
  int64_t got = file.ReadAt(0, header, sizeof header);
  if (got < 0) return false;
  // The bytes that were read go into the header fields, as many as there are
  // (the rest stay zero).
  static_cast<TagHeader&>(info) = *ParseTagHeader(std::string_view(header, sizeof header));
  if (size < 0) return false;
  info.FileSize = size;
  return got == static_cast<int64_t>(sizeof header);
}

int64_t TotalTagSize(const TagInfo& info) {
  // Looser than the writer: size bytes with a top bit set are used as they
  // are, and the footer flag counts in every major version.
  int64_t size = int64_t{*info.BodySize(HeaderRules::Loose)} + kTagHeaderSize;
  if (info.Flags & kTagFooter) size += kTagFooterSize;
  if (size > info.FileSize) return 0;
  return size;
}

namespace {

// Content bytes read for a frame whose data lies behind ID3v2.4 format
// flags: enough for kFrameContentLimit bytes of data after the flags' extra
// bytes and unsynchronisation.
constexpr int64_t kFlaggedContentLimit = 2 * kFrameContentLimit + 8;

// The frame loop on a file open for reading whose size is `file_size`: every
// frame of a slot's id gives the slot its first kFrameContentLimit bytes of
// data (zero-filled to that length); the last such frame with a text
// encoding byte of 0 to 3 is the slot's, but for the comment (see
// CommentChoice).
// The frames of an ID3v2.2 tag that have no ID3v2.3 form go to `unkept`.
void ReadFrames(File& file, int64_t file_size, TagInfo& info, std::vector<std::string>* unkept) {
  const int64_t tag_size = TotalTagSize(info);
  if (file_size < 0 || tag_size == 0) return;
  const uint8_t major = info.MajorVersion;
  const int64_t body_size =
      tag_size - kTagHeaderSize - ((info.Flags & kTagFooter) ? kTagFooterSize : 0);
  FileTagFrames tag(file, body_size, major, info.Flags);
  if (!tag.Ready()) return;
  TagBodyBytes* body = &tag.Body();
  CommentChoice comment;
  std::string content;
  for (const FramePlace& place : ListFrames(*body, major, info.Flags)) {
    const std::optional<Slot> slot = FindSlot(place.Header.Id(), major);
    if (unkept != nullptr && major == 2 && !HasV23Form(place.Header.Id())) {
      unkept->emplace_back(place.Header.Id());
    }
    if (!slot) continue;
    if (*slot == Slot::Comment && comment.Final()) continue;
    const int64_t limit = place.Header.FormatFlags != 0 || (info.Flags & kTagUnsynchronisation)
                              ? kFlaggedContentLimit
                              : kFrameContentLimit;
    // A frame whose first bytes the file does not hold ends the frames.
    const int64_t want = std::min<int64_t>(place.Header.Size, limit);
    if (!body->Read(place.ContentStart, want, content) ||
        static_cast<int64_t>(content.size()) < want) {
      break;
    }
    std::optional<std::string> data = UnflaggedFrameData(place.Header, content, major, info.Flags);
    if (!data) continue;
    data->resize(kFrameContentLimit);  // an empty frame reads as encoding 0, no text
    if (static_cast<unsigned char>((*data)[0]) > 3) continue;
    if (*slot == Slot::Comment && !comment.Offer(*data)) continue;
    info.Text(*slot) = std::move(*data);
  }
}

}  // namespace


namespace {

constexpr unsigned char kLatin1 = 0, kUtf16 = 1, kUtf16Be = 2, kUtf8 = 3;

unsigned char EncodingOf(std::string_view content) {
  return content.empty() ? kLatin1 : static_cast<unsigned char>(content[0]);
}

// UTF-16 text up to its first zero unit. A first unit FE FF (as read with
// the byte order `big_endian`) is a byte-order mark; with `follow_mark` a
// first unit FF FE is one too and turns the order round.
std::u16string Utf16Units(std::string_view bytes, bool big_endian, bool follow_mark) {
  std::u16string out;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const unsigned b0 = static_cast<unsigned char>(bytes[i]);
    const unsigned b1 = static_cast<unsigned char>(bytes[i + 1]);
    const char16_t unit = static_cast<char16_t>(big_endian ? b0 << 8 | b1 : b1 << 8 | b0);
    if (unit == 0) break;
    if (i == 0 && unit == 0xFEFF) continue;
    if (i == 0 && unit == 0xFFFE && follow_mark) {
      big_endian = !big_endian;
      continue;
    }
    out += unit;
  }
  return out;
}

// Single-byte text, trimmed, and its UTF-8 form through the code page.
FrameText AnsiText(std::string_view bytes) {
  std::string ansi = TrimText(bytes);
  std::string utf8 = AnsiToUtf8(ansi);
  return {std::move(ansi), std::move(utf8)};
}

// ISO-8859-1 text, trimmed: the bytes as they are (ANSI) and each byte as the
// code point of the same value (UTF-8).
FrameText Latin1Text(std::string_view bytes, TextForms forms) {
  std::string ansi = TrimText(bytes);
  std::u16string units;
  for (char c : ansi) units += static_cast<char16_t>(static_cast<unsigned char>(c));
  std::string utf8 = WideToUtf8(units);
  if (forms == TextForms::Utf8Only) ansi.clear();
  return {std::move(ansi), std::move(utf8)};
}

// UTF-8 text, trimmed, and its ANSI form converted unit by unit.
FrameText Utf8Text(std::string_view utf8) {
  std::string text = TrimText(utf8);
  std::string ansi = WideToAnsi(Utf8ToWide(text));
  return {std::move(ansi), std::move(text)};
}

// The first `count` code points of UTF-8 text.
std::string FirstCodePoints(const std::string& utf8, size_t count) {
  size_t end = 0;
  for (size_t n = 0; end < utf8.size() && n < count; ++n) {
    ++end;
    while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) ++end;
  }
  return utf8.substr(0, end);
}

}  // namespace

FrameText DecodeText(std::string_view content, TextForms forms) {
  const unsigned char encoding = EncodingOf(content);
  if (encoding >= kUtf16 && encoding <= kUtf8) {
    const std::string_view text = content.substr(1);
    std::u16string units;
    if (encoding == kUtf8) {
      units = Utf8ToWide(text.substr(0, text.find('\0')));
    } else {
      units = Utf16Units(text, encoding == kUtf16Be, encoding == kUtf16);
    }
    std::string utf8 = TrimText(WideToUtf8(units));
    if (forms == TextForms::Utf8Only) return {{}, std::move(utf8)};
    return {TrimText(WideToAnsi(units)), std::move(utf8)};
  }
  // The bytes as they are, encoding byte included (trimmed away when it is 0).
  FrameText t = AnsiText(content);
  if (forms == TextForms::Utf8Only) t.Ansi.clear();
  return t;
}

namespace {
// The form a rule about the ANSI form looks at (see PickText).
std::string& RuleForm(FrameText& t, TextForms forms) {
  return forms == TextForms::Utf8Only ? t.Utf8 : t.Ansi;
}
}  // namespace

FrameText PickText(std::string_view first, std::string_view second, TextForms forms) {
  FrameText t = DecodeText(first, forms);
  if (RuleForm(t, forms).empty()) t = DecodeText(second, forms);
  return t;
}

uint16_t ParseTrack(std::string_view slot, TextForms forms) {
  FrameText decoded = DecodeText(slot, forms);
  std::string t = std::move(RuleForm(decoded, forms));
  const size_t slash = t.find('/');
  if (slash != std::string::npos) t.resize(slash);
  const std::optional<int32_t> value = ParseWholeNumber(t, kTrackTextNumber);
  if (!value) return 0;
  return static_cast<uint16_t>(static_cast<uint32_t>(*value) & 0xFFFF);
}

FrameText PickYear(std::string_view first, std::string_view second, TextForms forms) {
  FrameText t = DecodeText(first, forms);
  if (RuleForm(t, forms).empty()) {
    t = DecodeText(second, forms);
    if (t.Ansi.size() > 4) t.Ansi.resize(4);
    t.Utf8 = FirstCodePoints(t.Utf8, 4);
  }
  return t;
}

namespace {

// The genre a leading "(n)", "(RX)" or "(CR)" reference names; nullptr for
// any other parenthesised text (which is not a reference) and for a number
// past the ID3v1 list ("" then: the reference is dropped all the same).
const char* GenreReference(std::string_view inside, bool& is_reference) {
  is_reference = true;
  if (inside == "RX") return "Remix";
  if (inside == "CR") return "Cover";
  if (inside.empty() || inside.size() > 3) {
    is_reference = false;
    return nullptr;
  }
  unsigned n = 0;
  for (char c : inside) {
    if (c < '0' || c > '9') {
      is_reference = false;
      return nullptr;
    }
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  return n < kGenreCount ? GenreNames[n] : "";
}

// ID3v2.3 genre text: leading references to the ID3v1 list, then an
// optional refinement. "(17)Live" is "Live", "(17)" alone is "Rock",
// "((text" is the text "(text"; parentheses elsewhere are the text's own.
std::string GenreFromText(const std::string& text) {
  std::string_view rest(text);
  const char* first = nullptr;
  while (rest.size() >= 2 && rest[0] == '(' && rest[1] != '(') {
    const size_t close = rest.find(')');
    if (close == std::string_view::npos) break;
    bool is_reference = false;
    const char* name = GenreReference(rest.substr(1, close - 1), is_reference);
    if (!is_reference) break;
    if (first == nullptr) first = name;
    rest.remove_prefix(close + 1);
  }
  if (rest.size() >= 2 && rest[0] == '(' && rest[1] == '(') rest.remove_prefix(1);
  if (rest.empty() && first != nullptr) return first;
  return std::string(rest);
}

}  // namespace

FrameText CleanGenre(std::string_view slot, TextForms forms) {
  FrameText t = DecodeText(slot, forms);
  for (std::string* s : {&t.Ansi, &t.Utf8}) *s = GenreFromText(*s);
  return t;
}

FrameText TextAfterDescription(std::string_view content, bool with_language, TextForms forms) {
  if (content.empty()) return {};
  const char encoding = content[0];
  std::string_view rest = content.substr(std::min<size_t>(with_language ? 4 : 1, content.size()));
  const unsigned char e = static_cast<unsigned char>(encoding);
  if (e == kUtf16 || e == kUtf16Be) {
    for (size_t i = 0; i + 1 < rest.size(); i += 2) {
      if (rest[i] == 0 && rest[i + 1] == 0) {
        rest.remove_prefix(i + 2);
        break;
      }
    }
  } else {
    const size_t zero = rest.find('\0');
    if (zero != std::string_view::npos) rest.remove_prefix(zero + 1);
  }
  // The URL is ISO-8859-1 whatever the description's encoding.
  if (!with_language && e >= kUtf16 && e <= kUtf8) {
    return Latin1Text(rest.substr(0, rest.find('\0')), forms);
  }
  std::string text(1, encoding);
  text.append(rest.data(), rest.size());
  return DecodeText(text, forms);
}

void TID3v2::Reset() {
  Present = false;
  MajorVersion = 0;
  TagSize = 0;
  Title.clear();
  Artist.clear();
  Album.clear();
  Track = 0;
  TrackText.clear();
  Year.clear();
  Genre.clear();
  Comment.clear();
  Composer.clear();
  EncodedBy.clear();
  Copyright.clear();
  Language.clear();
  Url.clear();
  utf8_ = {};
  loaded_.reset();
  unkept_.clear();
  picture_edits_.clear();
}

void TID3v2::SetPicture(NewPicture picture) {
  const uint8_t type = picture.Type;
  picture_edits_.push_back({type, std::move(picture)});
}

void TID3v2::RemovePicture(uint8_t type) { picture_edits_.push_back({type, std::nullopt}); }

TID3v2::Loaded TID3v2::Snapshot() const {
  return {Title,     Artist,    Album,    TrackText, Year, Genre, Comment, Composer,
          EncodedBy, Copyright, Language, Url,       Track, utf8_};
}

bool TID3v2::Changed(Id3v2Field field) const {
  if (!loaded_) return true;
  const Loaded& l = *loaded_;
  const TextsUtf8& u = l.Utf8;
  switch (field) {
    case Id3v2Field::Title: return Title != l.Title || utf8_.Title != u.Title;
    case Id3v2Field::Artist: return Artist != l.Artist || utf8_.Artist != u.Artist;
    case Id3v2Field::Album: return Album != l.Album || utf8_.Album != u.Album;
    case Id3v2Field::Track:
      return Track != l.Track || TrackText != l.TrackText || utf8_.TrackText != u.TrackText;
    case Id3v2Field::Year: return Year != l.Year || utf8_.Year != u.Year;
    case Id3v2Field::Genre: return Genre != l.Genre || utf8_.Genre != u.Genre;
    case Id3v2Field::Comment: return Comment != l.Comment || utf8_.Comment != u.Comment;
    case Id3v2Field::Composer: return Composer != l.Composer || utf8_.Composer != u.Composer;
    case Id3v2Field::EncodedBy: return EncodedBy != l.EncodedBy || utf8_.EncodedBy != u.EncodedBy;
    case Id3v2Field::Copyright: return Copyright != l.Copyright || utf8_.Copyright != u.Copyright;
    case Id3v2Field::Language: return Language != l.Language || utf8_.Language != u.Language;
    case Id3v2Field::Url: return Url != l.Url || utf8_.Url != u.Url;
  }
  return true;
}

void TID3v2::Set(std::string TID3v2::*field, std::string TextsUtf8::*utf8, FrameText text) {
  this->*field = std::move(text.Ansi);
  utf8_.*utf8 = std::move(text.Utf8);
}

bool TID3v2::Load(const std::string& path) {
  Reset();
  // A save cut short by a crash or a power cut is put right first.
  if (!RecoverInterruptedSave(path)) return false;
  File f;
  if (!f.Open(path, OpenMode::Read)) return false;
  return Load(f, f.Size());
}

bool TID3v2::Load(File& file, int64_t size, TextForms forms) {
  Reset();
  TagInfo info;
  if (!ReadTagHeader(file, size, info)) return false;
  loaded_ = Snapshot();  // a file without a tag: every field empty
  if (!info.IsId3()) return true;
  Present = true;
  MajorVersion = info.MajorVersion;
  TagSize = static_cast<int32_t>(TotalTagSize(info));
  if (MajorVersion < 2 || MajorVersion > 4 || TagSize == 0) return true;

  ReadFrames(file, info.FileSize, info, &unkept_);

  const TagInfo& s = info;
  using T = TID3v2;
  using U = TextsUtf8;
  const TextForms f = forms;
  Set(&T::Title, &U::Title, PickText(s.Text(Slot::Title), s.Text(Slot::ContentGroup), f));
  Set(&T::Artist, &U::Artist, PickText(s.Text(Slot::Artist), s.Text(Slot::OriginalArtist), f));
  Set(&T::Album, &U::Album, PickText(s.Text(Slot::Album), s.Text(Slot::OriginalAlbum), f));
  Track = ParseTrack(s.Text(Slot::Track), f);
  Set(&T::TrackText, &U::TrackText, DecodeText(s.Text(Slot::Track), f));
  Set(&T::Year, &U::Year, PickYear(s.Text(Slot::Year), s.Text(Slot::RecordingTime), f));
  Set(&T::Genre, &U::Genre, CleanGenre(s.Text(Slot::Genre), f));
  Set(&T::Comment, &U::Comment, TextAfterDescription(s.Text(Slot::Comment), true, f));
  Set(&T::Composer, &U::Composer, DecodeText(s.Text(Slot::Composer), f));
  Set(&T::EncodedBy, &U::EncodedBy, DecodeText(s.Text(Slot::EncodedBy), f));
  Set(&T::Copyright, &U::Copyright, DecodeText(s.Text(Slot::Copyright), f));
  Set(&T::Language, &U::Language, DecodeText(s.Text(Slot::Language), f));
  Set(&T::Url, &U::Url, TextAfterDescription(s.Text(Slot::Url), false, f));
  loaded_ = Snapshot();
  return true;
}

void TID3v2::SetTitle(std::string_view v) { Set(&TID3v2::Title, &TextsUtf8::Title, AnsiText(v)); }
void TID3v2::SetArtist(std::string_view v) { Set(&TID3v2::Artist, &TextsUtf8::Artist, AnsiText(v)); }
void TID3v2::SetAlbum(std::string_view v) { Set(&TID3v2::Album, &TextsUtf8::Album, AnsiText(v)); }
void TID3v2::SetYear(std::string_view v) { Set(&TID3v2::Year, &TextsUtf8::Year, AnsiText(v)); }
void TID3v2::SetGenre(std::string_view v) { Set(&TID3v2::Genre, &TextsUtf8::Genre, AnsiText(v)); }
void TID3v2::SetComment(std::string_view v) {
  Set(&TID3v2::Comment, &TextsUtf8::Comment, AnsiText(v));
}
void TID3v2::SetComposer(std::string_view v) {
  Set(&TID3v2::Composer, &TextsUtf8::Composer, AnsiText(v));
}
void TID3v2::SetEncodedBy(std::string_view v) {
  Set(&TID3v2::EncodedBy, &TextsUtf8::EncodedBy, AnsiText(v));
}
void TID3v2::SetCopyright(std::string_view v) {
  Set(&TID3v2::Copyright, &TextsUtf8::Copyright, AnsiText(v));
}
void TID3v2::SetLanguage(std::string_view v) {
  Set(&TID3v2::Language, &TextsUtf8::Language, AnsiText(v));
}
void TID3v2::SetUrl(std::string_view v) { Set(&TID3v2::Url, &TextsUtf8::Url, AnsiText(v)); }

void TID3v2::SetTrackTextUtf8(std::string_view v) {
  Set(&TID3v2::TrackText, &TextsUtf8::TrackText, Utf8Text(v));
  Track = ParseTrack(std::string(1, '\3') + utf8_.TrackText, TextForms::Utf8Only);
}

void TID3v2::SetTitleUtf8(std::string_view v) {
  Set(&TID3v2::Title, &TextsUtf8::Title, Utf8Text(v));
}
void TID3v2::SetArtistUtf8(std::string_view v) {
  Set(&TID3v2::Artist, &TextsUtf8::Artist, Utf8Text(v));
}
void TID3v2::SetAlbumUtf8(std::string_view v) {
  Set(&TID3v2::Album, &TextsUtf8::Album, Utf8Text(v));
}
void TID3v2::SetYearUtf8(std::string_view v) {
  Set(&TID3v2::Year, &TextsUtf8::Year, Utf8Text(v));
}
void TID3v2::SetGenreUtf8(std::string_view v) {
  Set(&TID3v2::Genre, &TextsUtf8::Genre, Utf8Text(v));
}
void TID3v2::SetCommentUtf8(std::string_view v) {
  Set(&TID3v2::Comment, &TextsUtf8::Comment, Utf8Text(v));
}
void TID3v2::SetComposerUtf8(std::string_view v) {
  Set(&TID3v2::Composer, &TextsUtf8::Composer, Utf8Text(v));
}
void TID3v2::SetEncodedByUtf8(std::string_view v) {
  Set(&TID3v2::EncodedBy, &TextsUtf8::EncodedBy, Utf8Text(v));
}
void TID3v2::SetCopyrightUtf8(std::string_view v) {
  Set(&TID3v2::Copyright, &TextsUtf8::Copyright, Utf8Text(v));
}
void TID3v2::SetLanguageUtf8(std::string_view v) {
  Set(&TID3v2::Language, &TextsUtf8::Language, Utf8Text(v));
}
void TID3v2::SetUrlUtf8(std::string_view v) {
  Set(&TID3v2::Url, &TextsUtf8::Url, Utf8Text(v));
}

}  // namespace lirobox
