// Writing and removing the ID3v2 tag. Save builds a whole ID3v2.3 tag in
// memory and either writes it over the old tag (same length, the file keeps
// its size) or copies the file behind it into "<file>~", which then replaces
// the file in one step. The user's file is never deleted first, so a failure
// at any point leaves it as it was.
#include "metadata/id3v2_writer.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/codepage.h"
#include "base/file_io.h"

namespace lirobox {
namespace {

constexpr int64_t kHeaderSize = kTagHeaderSize;

// Text encoding bytes.
constexpr uint8_t kLatin1 = 0;
constexpr uint8_t kUtf16 = 1;
constexpr uint8_t kUtf16Be = 2;
constexpr uint8_t kUtf8 = 3;

// The frame ids that ID3v2.3 defines (its section 4); an ID3v2.4 frame with an
// id outside this list has no ID3v2.3 meaning and is not carried over.
constexpr std::array<std::string_view, 74> kV23FrameIds = {
    "AENC", "APIC", "COMM", "COMR", "ENCR", "EQUA", "ETCO", "GEOB", "GRID", "IPLS", "LINK",
    "MCDI", "MLLT", "OWNE", "PRIV", "PCNT", "POPM", "POSS", "RBUF", "RVAD", "RVRB", "SYLT",
    "SYTC", "TALB", "TBPM", "TCOM", "TCON", "TCOP", "TDAT", "TDLY", "TENC", "TEXT", "TFLT",
    "TIME", "TIT1", "TIT2", "TIT3", "TKEY", "TLAN", "TLEN", "TMED", "TOAL", "TOFN", "TOLY",
    "TOPE", "TORY", "TOWN", "TPE1", "TPE2", "TPE3", "TPE4", "TPOS", "TPUB", "TRCK", "TRDA",
    "TRSN", "TRSO", "TSIZ", "TSRC", "TSSE", "TYER", "TXXX", "UFID", "USER", "USLT", "WCOM",
    "WCOP", "WOAF", "WOAR", "WOAS", "WORS", "WPAY", "WPUB", "WXXX",
};

// How the content of a frame with an encoding byte continues after that byte,
// so that its strings can be re-encoded.
enum class Part : uint8_t {
  Fixed1,    // one byte (picture type)
  Fixed3,    // three bytes (language)
  Latin1Z,   // ISO-8859-1 string with its 00 terminator (MIME type)
  TextZ,     // encoded string with its terminator (description, file name)
  TextRest,  // encoded strings up to the end, terminators between them kept
  Rest,      // binary data up to the end
};

struct TextLayout {
  std::string_view id;  // "T" stands for every text frame but "TXXX"
  std::array<Part, 4> parts;
  int count;  // parts used; 0: has an encoding byte but is never re-encoded
};

constexpr TextLayout kTextLayouts[] = {
    {"TXXX", {Part::TextZ, Part::TextRest}, 2},
    {"T", {Part::TextRest}, 1},
    {"IPLS", {Part::TextRest}, 1},
    {"USLT", {Part::Fixed3, Part::TextZ, Part::TextRest}, 3},
    {"USER", {Part::Fixed3, Part::TextRest}, 2},
    {"APIC", {Part::Latin1Z, Part::Fixed1, Part::TextZ, Part::Rest}, 4},
    {"GEOB", {Part::Latin1Z, Part::TextZ, Part::TextZ, Part::Rest}, 4},
    // Synchronised lyrics, commercial and ownership frames interleave text
    // with binary fields; in UTF-16BE or UTF-8 they are dropped.
    {"SYLT", {}, 0},
    {"COMR", {}, 0},
    {"OWNE", {}, 0},
};

const TextLayout* FindTextLayout(std::string_view id) {
  for (const TextLayout& l : kTextLayouts) {
    if (l.id == id) return &l;
  }
  if (id[0] == 'T') return &kTextLayouts[1];
  return nullptr;
}

uint8_t Byte(std::string_view s, size_t i) { return static_cast<uint8_t>(s[i]); }

// An ID3v2.3 frame: its header, then the content.
void AppendFrame(std::string& out, std::string_view id, std::string_view content,
                 uint8_t status = 0) {
  out += RenderFrameHeader(MakeFrameHeader(id, static_cast<uint32_t>(content.size()), status), 3);
  out.append(content);
}

// FF FE, then the units low byte first.
void AppendUtf16(std::string& out, std::u16string_view units) {
  out.push_back('\xFF');
  out.push_back('\xFE');
  for (char16_t u : units) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  }
}

// UTF-16 without a byte-order mark, most significant byte first; a mark that
// is there anyway is followed.
std::u16string DecodeUtf16Be(std::string_view s) {
  std::u16string out;
  bool little = false;
  for (size_t i = 0; i + 1 < s.size(); i += 2) {
    char16_t u = little ? static_cast<char16_t>(Byte(s, i) | Byte(s, i + 1) << 8)
                        : static_cast<char16_t>(Byte(s, i) << 8 | Byte(s, i + 1));
    if (i == 0 && u == 0xFEFF) continue;
    if (i == 0 && u == 0xFFFE) {
      little = true;
      continue;
    }
    out.push_back(u);
  }
  return out;
}

// Offset of the terminator of the string at the start of `s` in encoding
// `enc` (2 or 3), or npos; `size` gets the terminator's length.
size_t FindTerminator(std::string_view s, uint8_t enc, size_t& size) {
  if (enc == kUtf16Be) {
    size = 2;
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
      if (s[i] == 0 && s[i + 1] == 0) return i;
    }
    return std::string_view::npos;
  }
  size = 1;
  return s.find('\0');
}

void AppendReencoded(std::string& out, std::string_view s, uint8_t enc) {
  AppendUtf16(out, enc == kUtf8 ? Utf8ToWide(s) : DecodeUtf16Be(s));
}

// Content (encoding byte 2 or 3 first) re-encoded as UTF-16 with a mark,
// encoding byte 1. False when the content does not follow the layout.
bool Reencode(std::string_view content, const TextLayout& layout, std::string& out) {
  if (layout.count == 0) return false;
  const uint8_t enc = Byte(content, 0);
  std::string_view rest = content.substr(1);
  out.assign(1, static_cast<char>(kUtf16));
  for (int p = 0; p < layout.count; ++p) {
    size_t term = 0;
    switch (layout.parts[p]) {
      case Part::Fixed1:
      case Part::Fixed3: {
        size_t n = layout.parts[p] == Part::Fixed1 ? 1 : 3;
        if (rest.size() < n) return false;
        out.append(rest.substr(0, n));
        rest.remove_prefix(n);
        break;
      }
      case Part::Latin1Z: {
        size_t at = rest.find('\0');
        if (at == std::string_view::npos) return false;
        out.append(rest.substr(0, at + 1));
        rest.remove_prefix(at + 1);
        break;
      }
      case Part::TextZ: {
        size_t at = FindTerminator(rest, enc, term);
        if (at == std::string_view::npos) return false;
        AppendReencoded(out, rest.substr(0, at), enc);
        out.append(2, '\0');
        rest.remove_prefix(at + term);
        break;
      }
      case Part::TextRest:
        // Several strings (ID3v2.4 lists) keep their separators.
        while (!rest.empty()) {
          size_t at = FindTerminator(rest, enc, term);
          AppendReencoded(out, rest.substr(0, at), enc);
          if (at == std::string_view::npos) break;
          out.append(2, '\0');
          rest.remove_prefix(at + term);
        }
        rest = {};
        break;
      case Part::Rest:
        out.append(rest);
        rest = {};
        break;
    }
  }
  return true;
}

// An ID3v2.4 frame as ID3v2.3 stores it, or false when it is not carried.
bool CarryV24Frame(const FrameHeader& header, std::string_view content, std::string& out) {
  // Frames with a format flag (grouping, compression, encryption,
  // unsynchronisation, data length indicator) or an undefined bit there are
  // not carried.
  const std::string_view id = header.Id();
  if (header.FormatFlags != 0 || !IsV23FrameId(id)) return false;
  const uint8_t status = V23StatusFlags(header.StatusFlags);
  const TextLayout* layout = FindTextLayout(id);
  const uint8_t enc = Byte(content, 0);
  if (layout == nullptr || enc == kLatin1 || enc == kUtf16) {
    AppendFrame(out, id, content, status);
    return true;
  }
  if (enc != kUtf16Be && enc != kUtf8) return false;
  std::string reencoded;
  if (!Reencode(content, *layout, reencoded)) return false;
  AppendFrame(out, id, reencoded, status);
  return true;
}

// An ID3v2 tag whose size reaches past the end of the file.
bool ClaimsMoreThanTheFile(const TagInfo& info) { return info.IsId3() && TotalTagSize(info) == 0; }

}  // namespace

bool IsV23FrameId(std::string_view id) {
  return std::find(kV23FrameIds.begin(), kV23FrameIds.end(), id) != kV23FrameIds.end();
}

std::string FieldText(const std::string& ansi, const std::string& utf8) {
  if (WideToAnsi(Utf8ToWide(utf8)) == ansi) return utf8;
  return AnsiToUtf8(ansi);
}

void FillFrameTexts(const TID3v2& tag, TagInfo& info) {
  for (std::string& slot : info.FrameTexts) slot.clear();  // the last four stay empty
  info.Text(Slot::Title) = FieldText(tag.Title, tag.TitleUtf8());
  info.Text(Slot::Artist) = FieldText(tag.Artist, tag.ArtistUtf8());
  info.Text(Slot::Album) = FieldText(tag.Album, tag.AlbumUtf8());
  if (tag.Track != 0) info.Text(Slot::Track) = std::to_string(tag.Track);
  info.Text(Slot::Year) = FieldText(tag.Year, tag.YearUtf8());
  info.Text(Slot::Genre) = FieldText(tag.Genre, tag.GenreUtf8());  // no genre number added
  // COMM: "eng", the empty description's terminator, the comment.
  const std::string comment = FieldText(tag.Comment, tag.CommentUtf8());
  if (!comment.empty()) info.Text(Slot::Comment) = std::string("eng\0", 4) + comment;
  info.Text(Slot::Composer) = FieldText(tag.Composer, tag.ComposerUtf8());
  info.Text(Slot::EncodedBy) = FieldText(tag.EncodedBy, tag.EncodedByUtf8());
  info.Text(Slot::Copyright) = FieldText(tag.Copyright, tag.CopyrightUtf8());
  info.Text(Slot::Language) = FieldText(tag.Language, tag.LanguageUtf8());
  // WXXX: the empty description's terminator, the URL's bytes.
  if (!tag.Url.empty()) info.Text(Slot::Url) = std::string(1, '\0') + tag.Url;
}

std::string SlotFrameContent(int slot, std::string_view text) {
  // Plain ASCII reads the same in ISO-8859-1 and every ANSI code page; the
  // URL is ISO-8859-1 by definition.
  if (slot == static_cast<int>(SlotIndex(Slot::Url)) || IsAscii(text)) {
    std::string out(1, static_cast<char>(kLatin1));
    out.append(text);
    return out;
  }
  // Other text goes out as UTF-16, so that no character is lost.
  std::string out(1, static_cast<char>(kUtf16));
  if (slot == static_cast<int>(SlotIndex(Slot::Comment))) {
    // "eng" 00 <comment>: the language stays, the empty description becomes
    // FF FE 00 00 (a mark, then the UTF-16 terminator; readers such as
    // FFmpeg insist on the mark).
    out.append(text.substr(0, 3));
    out.append("\xFF\xFE\0\0", 4);
    text.remove_prefix(std::min<size_t>(4, text.size()));
  }
  AppendUtf16(out, Utf8ToWide(text));
  return out;
}

void PrepareHeader(TagInfo& info, int64_t frames_size) {
  int64_t new_size = kHeaderSize + frames_size;
  const int64_t old_size = TotalTagSize(info);
  info.RewriteNeeded = !info.IsId3() || old_size < new_size || old_size > kRewriteTagSize;
  const int64_t padding = info.RewriteNeeded ? kRewriteTagSize - new_size : old_size - new_size;
  info.PaddingSize = static_cast<int32_t>(std::max<int64_t>(padding, 0));
  new_size += info.PaddingSize;
  static_cast<TagHeader&>(info) = V23TagHeader(static_cast<uint32_t>(new_size - kHeaderSize));
}

void CarryOverFrames(std::string_view body, uint8_t major, uint8_t flags, std::string& out) {
  // ID3v2.2 frames have no ID3v2.3 form worth guessing; an unsynchronised
  // tag would have to be decoded first.
  if ((major != 3 && major != 4) || (flags & kTagUnsynchronisation)) return;
  size_t pos = 0;
  if (flags & kTagExtendedHeader) {
    const std::optional<size_t> extended = ExtendedHeaderSize(body, major);
    if (!extended) return;
    pos = *extended;
  }
  const size_t header_size = static_cast<size_t>(FrameHeaderSize(major));
  // Stops at padding, at anything that is not a frame and at a frame that runs
  // past the tag.
  while (const std::optional<FrameHeader> header =
             ParseFrameHeader(body.substr(pos), major, HeaderRules::Strict)) {
    if (header->Size > body.size() - pos - header_size) break;
    const std::string_view frame = body.substr(pos, header_size + header->Size);
    pos += frame.size();
    // A frame has at least one byte of content; slot frames are written anew.
    if (header->Size == 0 || FindSlot(header->Id(), major)) continue;
    if (major == 3) {
      out.append(frame);
    } else {
      CarryV24Frame(*header, frame.substr(header_size), out);
    }
  }
}

bool ReadCarriedFrames(const std::string& path, const TagInfo& info, std::string& out) {
  if (!info.IsId3() || (info.MajorVersion != 3 && info.MajorVersion != 4) ||
      (info.Flags & kTagUnsynchronisation) || TotalTagSize(info) == 0) {
    return true;
  }
  // The body size as the reader takes it (size bytes with a top bit set
  // used whole): the old tag that the new one replaces, whose frames Load
  // read.
  const uint32_t body_size = *info.BodySize(HeaderRules::Loose);
  if (body_size == 0) return true;
  if (kHeaderSize + body_size > info.FileSize) return true;
  File f;
  if (!f.Open(path, OpenMode::Read) || !f.Seek(kHeaderSize)) return false;
  std::string body(body_size, '\0');
  if (!f.ReadExact(body.data(), body_size)) return false;
  f.Close();
  CarryOverFrames(body, info.MajorVersion, info.Flags, out);
  return true;
}

bool WriteTag(const std::string& path, TagInfo& info, std::string_view carried) {
  std::array<std::string, kFrameSlots> contents;
  int64_t frames_size = static_cast<int64_t>(carried.size());
  for (int slot = 0; slot < kFrameSlots; ++slot) {
    if (info.FrameTexts[slot].empty()) continue;
    contents[slot] = SlotFrameContent(slot, info.FrameTexts[slot]);
    frames_size += FrameHeaderSize(3) + static_cast<int64_t>(contents[slot].size());
  }
  // Padding is added only to tags of at most 4096 bytes, so the body reaches
  // 2^28 exactly when the frames do.
  if (frames_size >= kTagBodyLimit) return false;
  const TagInfo old = HeaderOf(info);
  PrepareHeader(info, frames_size);

  std::string buffer;
  buffer.reserve(static_cast<size_t>(kHeaderSize + frames_size + info.PaddingSize));
  buffer += RenderTagHeader(info);
  for (int slot = 0; slot < kFrameSlots; ++slot) {
    if (!contents[slot].empty()) AppendFrame(buffer, FrameIdsV3[slot], contents[slot]);
  }
  buffer.append(carried);
  if (info.PaddingSize > 0) buffer.append(static_cast<size_t>(info.PaddingSize), '\0');

  if (info.RewriteNeeded) return RewriteFile(path, &buffer, &old);
  return OverwriteTag(path, buffer);
}

bool TID3v2::Save(const std::string& path) const {
  try {
    TagInfo info;
    // A header that cannot be read ends here: building on a zeroed header
    // would drop the old tag's other frames.
    if (!ReadTagHeader(path, info)) return false;
    // A tag that claims more bytes than the file holds (a cut-down file):
    // where it ends is unknown, so nothing is written.
    if (ClaimsMoreThanTheFile(info)) return false;
    FillFrameTexts(*this, info);
    std::string carried;
    if (!ReadCarriedFrames(path, info, carried)) return false;
    return WriteTag(path, info, carried);
  } catch (...) {
    // Out of memory for a huge old tag: nothing has been written.
    return false;
  }
}

bool TID3v2::Remove(const std::string& path) const {
  try {
    TagInfo info;
    if (!ReadTagHeader(path, info) || ClaimsMoreThanTheFile(info)) return false;
    return RewriteFile(path, nullptr, nullptr);
  } catch (...) {
    return false;
  }
}

}  // namespace lirobox
