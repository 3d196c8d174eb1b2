// Writing and removing the ID3v2 tag. Save reads the file's tag whole,
// puts the changed fields into their frames, builds the tag in memory and
// either writes it over the old tag (same length, the file keeps its size)
// or copies the file behind it into "<file>~", which then replaces the file
// in one step. The user's file is never deleted first, so a failure
// at any point leaves it as it was.
#include "metadata/id3v2_writer.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/codepage.h"
#include "base/file_io.h"
#include "metadata/id3v2_frames.h"
#include "metadata/id3v2_pictures.h"

namespace lirobox {
namespace {

constexpr int64_t kHeaderSize = kTagHeaderSize;

// Text encoding bytes.
constexpr uint8_t kLatin1 = 0;
constexpr uint8_t kUtf16 = 1;
constexpr uint8_t kUtf8 = 3;

// FF FE, then the units low byte first.
void AppendUtf16(std::string& out, std::u16string_view units) {
  out.push_back('\xFF');
  out.push_back('\xFE');
  for (char16_t u : units) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  }
}

// The text encoding byte and the bytes of `text` (UTF-8) in a changed frame:
// ASCII as ISO-8859-1; other text as UTF-16 with a byte-order mark in
// ID3v2.3, as UTF-8 in ID3v2.4.
uint8_t EncodingFor(uint8_t major, bool ascii) {
  if (ascii) return kLatin1;
  return major == 4 ? kUtf8 : kUtf16;
}

void AppendEncoded(std::string& out, std::string_view text, uint8_t encoding) {
  if (encoding == kUtf16) {
    AppendUtf16(out, Utf8ToWide(text));
  } else {
    out.append(text);
  }
}

void AppendTerminator(std::string& out, uint8_t encoding) {
  out.append(encoding == kUtf16 ? 2 : 1, '\0');
}

// A text frame's content.
std::string TextContent(std::string_view text, uint8_t major) {
  const uint8_t encoding = EncodingFor(major, IsAscii(text));
  std::string out(1, static_cast<char>(encoding));
  AppendEncoded(out, text, encoding);
  return out;
}

// A comment frame's content: the language and the description of the frame
// it replaces ("eng" and none for a new one), then the comment.
std::string CommentContent(std::string_view text, const std::string* old_data, uint8_t major) {
  std::string language = "eng";
  std::string description;
  if (old_data != nullptr && old_data->size() >= 4) {
    language = old_data->substr(1, 3);
    description = CommentDescription(*old_data);
  }
  const uint8_t encoding = EncodingFor(major, IsAscii(text) && IsAscii(description));
  std::string out(1, static_cast<char>(encoding));
  out += language;
  if (encoding == kUtf16 && description.empty()) {
    // FF FE 00 00: a mark, then the terminator (readers such as FFmpeg
    // insist on the mark).
    out.append("\xFF\xFE", 2);
  } else {
    AppendEncoded(out, description, encoding);
  }
  AppendTerminator(out, encoding);
  AppendEncoded(out, text, encoding);
  return out;
}

// A user URL frame's content: the description of the frame it replaces,
// then the URL, which is ISO-8859-1 (the ANSI field's bytes) whatever the
// description's encoding.
std::string UrlContent(std::string_view url, const std::string* old_data, uint8_t major) {
  std::string description;
  if (old_data != nullptr) description = DescriptionOf(*old_data, 0);
  const uint8_t encoding = EncodingFor(major, IsAscii(description));
  std::string out(1, static_cast<char>(encoding));
  AppendEncoded(out, description, encoding);
  AppendTerminator(out, encoding);
  out.append(url);
  return out;
}
// An ID3v2 tag whose size reaches past the end of the file.
bool ClaimsMoreThanTheFile(const TagInfo& info) { return info.IsId3() && TotalTagSize(info) == 0; }

}  // namespace

std::string FieldText(const std::string& ansi, const std::string& utf8) {
  if (WideToAnsi(Utf8ToWide(utf8)) == ansi) return utf8;
  return AnsiToUtf8(ansi);
}

void PrepareHeader(TagInfo& info, int64_t frames_size, uint8_t major) {
  int64_t new_size = kHeaderSize + frames_size;
  const int64_t old_size = TotalTagSize(info);
  info.RewriteNeeded = !info.IsId3() || old_size < new_size || old_size > kRewriteTagSize;
  const int64_t padding = info.RewriteNeeded ? kRewriteTagSize - new_size : old_size - new_size;
  info.PaddingSize = static_cast<int32_t>(std::max<int64_t>(padding, 0));
  new_size += info.PaddingSize;
  static_cast<TagHeader&>(info) = V23TagHeader(static_cast<uint32_t>(new_size - kHeaderSize));
  info.MajorVersion = major;
}

namespace {

// Where each field is read from and written to.
struct FieldRule {
  Id3v2Field field;
  Slot slot;
  const char* fallback;  // read when the slot's frame has no text; or null
};

constexpr FieldRule kFieldRules[] = {
    {Id3v2Field::Title, Slot::Title, "TIT1"},
    {Id3v2Field::Artist, Slot::Artist, "TOPE"},
    {Id3v2Field::Album, Slot::Album, "TOAL"},
    {Id3v2Field::Track, Slot::Track, nullptr},
    {Id3v2Field::Year, Slot::Year, "TDRC"},
    {Id3v2Field::Genre, Slot::Genre, nullptr},
    {Id3v2Field::Comment, Slot::Comment, nullptr},
    {Id3v2Field::Composer, Slot::Composer, nullptr},
    {Id3v2Field::EncodedBy, Slot::EncodedBy, nullptr},
    {Id3v2Field::Copyright, Slot::Copyright, nullptr},
    {Id3v2Field::Language, Slot::Language, nullptr},
    {Id3v2Field::Url, Slot::Url, nullptr},
};

FrameHeader HeaderOfFrame(const TagFrame& f) {
  return MakeFrameHeader(f.Id, static_cast<uint32_t>(f.Content.size()), f.StatusFlags,
                         f.FormatFlags);
}

// The frame of `id` that the reader takes the field from (see Load: the
// last one with a text encoding, the chosen comment): its index and data.
struct ReadFrom {
  size_t index = 0;
  std::string data;
};

std::optional<ReadFrom> FindReadFrom(const std::vector<TagFrame>& frames, std::string_view id,
                                     uint8_t major) {
  CommentChoice comment;
  std::optional<ReadFrom> found;
  for (size_t i = 0; i < frames.size(); ++i) {
    if (frames[i].Id != id) continue;
    std::optional<std::string> data = UnflaggedFrameData(HeaderOfFrame(frames[i]), frames[i].Content, major, 0);
    if (!data) continue;
    if (data->empty()) data->push_back('\0');  // an empty frame reads as encoding 0
    if (static_cast<unsigned char>((*data)[0]) > 3) continue;
    if (id != "COMM" || comment.Offer(*data)) found = ReadFrom{i, std::move(*data)};
  }
  return found;
}

bool HasText(const ReadFrom& r, std::string_view id) {
  if (id == "COMM") return !TextAfterDescription(r.data, true, TextForms::Utf8Only).Utf8.empty();
  if (id == "WXXX") return !TextAfterDescription(r.data, false, TextForms::Utf8Only).Utf8.empty();
  return !DecodeText(r.data, TextForms::Utf8Only).Utf8.empty();
}

// The text a changed field is written with, in UTF-8 (the URL: its bytes).
std::string NewText(const TID3v2& tag, Id3v2Field field) {
  switch (field) {
    case Id3v2Field::Title: return FieldText(tag.Title, tag.TitleUtf8());
    case Id3v2Field::Artist: return FieldText(tag.Artist, tag.ArtistUtf8());
    case Id3v2Field::Album: return FieldText(tag.Album, tag.AlbumUtf8());
    case Id3v2Field::Track: {
      // A track set as text ("3/12") is written as it is; one set as a
      // number, in decimal.
      const std::string text = FieldText(tag.TrackText, tag.TrackTextUtf8());
      if (!text.empty() && ParseTrack(std::string(1, '\3') + text, TextForms::Utf8Only) == tag.Track) {
        return text;
      }
      return tag.Track != 0 ? std::to_string(tag.Track) : std::string();
    }
    case Id3v2Field::Year: return FieldText(tag.Year, tag.YearUtf8());
    case Id3v2Field::Genre: return FieldText(tag.Genre, tag.GenreUtf8());  // no genre number added
    case Id3v2Field::Comment: return FieldText(tag.Comment, tag.CommentUtf8());
    case Id3v2Field::Composer: return FieldText(tag.Composer, tag.ComposerUtf8());
    case Id3v2Field::EncodedBy: return FieldText(tag.EncodedBy, tag.EncodedByUtf8());
    case Id3v2Field::Copyright: return FieldText(tag.Copyright, tag.CopyrightUtf8());
    case Id3v2Field::Language: return FieldText(tag.Language, tag.LanguageUtf8());
    case Id3v2Field::Url: return tag.Url;
  }
  return {};
}

void EraseFrame(std::vector<TagFrame>& frames, std::string_view id, const std::optional<ReadFrom>& at) {
  if (!at) return;
  if (id == "COMM" || id == "WXXX") {
    frames.erase(frames.begin() + static_cast<std::ptrdiff_t>(at->index));
    return;
  }
  std::erase_if(frames, [&](const TagFrame& f) { return f.Id == id; });
}

// One changed field into the frames: its frame's content replaced (status
// flags kept), a new frame at the end, or, for an emptied field, the frame
// it was read from taken out.
void ApplyField(const TID3v2& tag, const FieldRule& rule, uint8_t major, std::vector<TagFrame>& frames) {
  std::string id = FrameIdsV3[SlotIndex(rule.slot)];
  const char* fallback = rule.fallback;
  std::optional<ReadFrom> at = FindReadFrom(frames, id, major);
  // ID3v2.4 keeps the year in the recording time.
  if (rule.field == Id3v2Field::Year && major == 4 && !at) {
    id = FrameIdsV3[SlotIndex(Slot::RecordingTime)];
    fallback = nullptr;
    at = FindReadFrom(frames, id, major);
  }
  const std::string text = NewText(tag, rule.field);
  if (text.empty()) {
    const bool read_from_fallback = fallback != nullptr && (!at || !HasText(*at, id));
    EraseFrame(frames, id, at);
    if (read_from_fallback) EraseFrame(frames, fallback, FindReadFrom(frames, fallback, major));
    return;
  }
  std::string content;
  const std::string* old_data = at ? &at->data : nullptr;
  if (rule.field == Id3v2Field::Comment) {
    content = CommentContent(text, old_data, major);
  } else if (rule.field == Id3v2Field::Url) {
    content = UrlContent(text, old_data, major);
  } else {
    content = TextContent(text, major);
  }
  if (at) {
    TagFrame& f = frames[at->index];
    f.Content = std::move(content);
    f.FormatFlags = 0;
  } else {
    frames.push_back(TagFrame{id, 0, 0, std::move(content)});
  }
}

// The frames of the file's tag, whole, as they are to be written: an
// ID3v2.2 tag's in their ID3v2.3 form (false when one has none and `loss`
// refuses), and the major version of the tag to write. False when the file
// could not be read.
bool ReadOldFrames(const std::string& path, const TagInfo& info, FrameLoss loss,
                   std::vector<TagFrame>& frames, uint8_t& major) {
  major = 3;
  frames.clear();
  const uint8_t old_major = info.MajorVersion;
  if (!info.IsId3() || old_major < 2 || old_major > 4 || TotalTagSize(info) == 0) return true;
  const int64_t body_size = TotalTagSize(info) - kHeaderSize -
                            ((info.Flags & kTagFooter) ? int64_t{kTagFooterSize} : 0);
  File f;
  if (!f.Open(path, OpenMode::Read)) return false;
  std::string body(static_cast<size_t>(body_size), '\0');
  if (f.ReadAt(kHeaderSize, body.data(), body_size) != body_size) return false;
  f.Close();
  frames = ReadWholeFrames(body, old_major, info.Flags);
  if (old_major == 4) {
    major = 4;
    return true;
  }
  if (old_major == 3) return true;
  std::vector<TagFrame> converted;
  for (const TagFrame& frame : frames) {
    if (std::optional<TagFrame> v23 = V23FormOf(frame)) {
      converted.push_back(std::move(*v23));
    } else if (loss == FrameLoss::Refuse) {
      return false;
    }
  }
  frames = std::move(converted);
  return true;
}

}  // namespace

void ApplyChangedFields(const TID3v2& tag, uint8_t major, std::vector<TagFrame>& frames) {
  for (const FieldRule& rule : kFieldRules) {
    if (tag.Changed(rule.field)) ApplyField(tag, rule, major, frames);
  }
}

bool WriteTag(const std::string& path, TagInfo& info, const std::vector<TagFrame>& frames,
              uint8_t major) {
  const std::string body = RenderFrames(frames, major);
  const int64_t frames_size = static_cast<int64_t>(body.size());
  // Padding is added only to tags of at most 4096 bytes, so the body reaches
  // 2^28 exactly when the frames do.
  if (frames_size >= kTagBodyLimit) return false;
  const TagInfo old = HeaderOf(info);
  PrepareHeader(info, frames_size, major);

  std::string buffer;
  buffer.reserve(static_cast<size_t>(kHeaderSize + frames_size + info.PaddingSize));
  buffer += RenderTagHeader(info);
  buffer += body;
  if (info.PaddingSize > 0) buffer.append(static_cast<size_t>(info.PaddingSize), '\0');

  if (info.RewriteNeeded) return RewriteFile(path, &buffer, &old);
  return OverwriteTag(path, buffer);
}

bool TID3v2::Save(const std::string& path, FrameLoss loss) const {
  try {
    // A save cut short by a crash or a power cut is put right first.
    if (!RecoverInterruptedSave(path)) return false;
    TagInfo info;
    // A header that cannot be read ends here: building on a zeroed header
    // would drop the old tag's frames.
    if (!ReadTagHeader(path, info)) return false;
    // A tag that claims more bytes than the file holds (a cut-down file):
    // where it ends is unknown, so nothing is written.
    if (ClaimsMoreThanTheFile(info)) return false;
    // A tag of a version that is not read (ID3v2.5 and later) would be lost.
    if (info.IsId3() && (info.MajorVersion < 2 || info.MajorVersion > 4)) return false;
    std::vector<TagFrame> frames;
    uint8_t major = 3;
    if (!ReadOldFrames(path, info, loss, frames, major)) return false;
    ApplyChangedFields(*this, major, frames);
    ApplyPictureEdits(picture_edits_, major, frames);
    return WriteTag(path, info, frames, major);
  } catch (...) {
    // Out of memory for a huge old tag: nothing has been written.
    return false;
  }
}

bool TID3v2::Remove(const std::string& path) const {
  try {
    if (!RecoverInterruptedSave(path)) return false;
    TagInfo info;
    if (!ReadTagHeader(path, info) || ClaimsMoreThanTheFile(info)) return false;
    return RewriteFile(path, nullptr, nullptr);
  } catch (...) {
    return false;
  }
}

}  // namespace lirobox
