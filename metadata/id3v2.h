#pragma once
// The ID3v2 tag at the start of an MP3 file: reading (major versions 2, 3
// and 4) into a fixed set of text fields, and writing an ID3v2.3 tag.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/id3v2_header.h"
#include "metadata/picture_edit.h"

namespace lirobox {

class File;

// At most this many content bytes (encoding byte included) of a frame are read.
inline constexpr int kFrameContentLimit = 500;

// Working record of one read or write: the tag header as read from the file
// (or as it is to be written), the file size and one text per slot.
struct TagInfo : TagHeader {
  int64_t FileSize = 0;
  std::array<std::string, kFrameSlots> FrameTexts;
  bool RewriteNeeded = false;
  int32_t PaddingSize = 0;

  std::string& Text(Slot slot) { return FrameTexts[SlotIndex(slot)]; }
  const std::string& Text(Slot slot) const { return FrameTexts[SlotIndex(slot)]; }
};

// The 10-byte tag header and the file size; false when fewer than 10 bytes
// could be read.
bool ReadTagHeader(const std::string& path, TagInfo& info);
// The same on a file already open for reading whose size (File::Size) is
// `size`: one read of the first 10 bytes.
bool ReadTagHeader(File& file, int64_t size, TagInfo& info);
// Header + body + footer, counted from the first byte of the file; 0 when the
// tag would reach past the end of the file.
int64_t TotalTagSize(const TagInfo& info);
// One text of a frame in the two forms the tag keeps: single-byte text of the
// ANSI code page (what the fields have always held) and the same text in UTF-8.
struct FrameText {
  std::string Ansi;
  std::string Utf8;
  bool operator==(const FrameText&) const = default;
};
// Which forms of its texts a tag load fills in: both (the default), or the
// UTF-8 form alone, the ANSI form left empty, for a reader that converts at
// its own edge (the file manager's columns): the ANSI conversion is a good
// part of a load's work.
enum class TextForms { AnsiAndUtf8, Utf8Only };

// Frame content (encoding byte first) to text, both forms trimmed. Encoding
// 0: the bytes as they are (ANSI), through the code page (UTF-8). 1: UTF-16,
// little-endian unless the mark FE FF says otherwise. 2: UTF-16BE, a first
// unit FE FF skipped. 3: UTF-8. For 1 to 3 a zero unit ends the text, text
// that is not well-formed gives U+FFFD, and the ANSI form is the text
// converted unit by unit. Other encoding bytes: taken as encoding 0 with the
// encoding byte kept (and trimmed away when it is 0x20 or below).
// With TextForms::Utf8Only the ANSI form is empty.
FrameText DecodeText(std::string_view content, TextForms forms = TextForms::AnsiAndUtf8);

// Internal routines of the reader, shared with the writer and the tests.
//
// Removes all leading and trailing bytes of 0x20 or below.
std::string TrimText(std::string_view text);
// Deriving the fields from the slots.
// Each takes `forms` as DecodeText does; where a rule looks at the ANSI
// form, Utf8Only looks at the UTF-8 form instead (empty in the one exactly
// when in the other: every character above 0x20 is one in either form).
//
// The first text, or the second when the first's ANSI form is empty.
FrameText PickText(std::string_view first, std::string_view second,
                   TextForms forms = TextForms::AnsiAndUtf8);
// The low 16 bits of the number in front of the first "/" (kTrackTextNumber
// in base/whole_number.h); 0 when there is no number there.
uint16_t ParseTrack(std::string_view slot, TextForms forms = TextForms::AnsiAndUtf8);
// As PickText; the second is cut to four characters (ANSI: four bytes).
FrameText PickYear(std::string_view first, std::string_view second,
                   TextForms forms = TextForms::AnsiAndUtf8);
FrameText CleanGenre(std::string_view slot, TextForms forms = TextForms::AnsiAndUtf8);
// The text after the language (when `with_language`) and the description of
// a comment or URL frame; the description ends at a zero unit for encodings
// 1 and 2, at a zero byte otherwise. The URL (no language) after a
// description in encoding 1, 2 or 3 is ISO-8859-1 up to a zero byte: its
// bytes as they are (ANSI) and each byte as the code point of the same value
// (UTF-8); after one in encoding 0 it is single-byte text as the others.
FrameText TextAfterDescription(std::string_view content, bool with_language,
                               TextForms forms = TextForms::AnsiAndUtf8);

// The fields that Save writes, each into its own frame.
enum class Id3v2Field : uint8_t {
  Title, Artist, Album, Track, Year, Genre, Comment, Composer, EncodedBy, Copyright, Language, Url,
};
inline constexpr int kId3v2Fields = 12;

// What Save does with frames of an ID3v2.2 tag that ID3v2.3 cannot hold.
enum class FrameLoss : uint8_t {
  Refuse,  // nothing is written (Save answers false)
  Allow,   // the tag is written without them
};

class TID3v2 {
 public:
  TID3v2() { Reset(); }

  void Reset();
  // True when the first 10 bytes could be read, tag or not (see Present).
  bool Load(const std::string& path);
  // The same on a file already open for reading whose size (File::Size) is
  // `size`: the header and the frames are read from it. With
  // TextForms::Utf8Only the ANSI fields stay empty; everything else is as
  // a load of both forms gives it.
  bool Load(File& file, int64_t size, TextForms forms = TextForms::AnsiAndUtf8);
  // Writes the fields that were changed since Load (all of them when nothing
  // was loaded) and the picture edits into the file's tag; every other frame
  // of the tag stays as it is. An ID3v2.3 or ID3v2.4 tag keeps its version; an ID3v2.2 tag
  // becomes ID3v2.3; a file without a tag gets an ID3v2.3 one. True when the
  // new tag is in the file.
  bool Save(const std::string& path, FrameLoss loss = FrameLoss::Refuse) const;
  // True when the field differs from what Load read (always, when nothing
  // was loaded).
  bool Changed(Id3v2Field field) const;
  // The ids of the frames of the loaded ID3v2.2 tag that have no ID3v2.3
  // form, in tag order: a Save drops them, and only with FrameLoss::Allow.
  const std::vector<std::string>& FramesLostOnSave() const { return unkept_; }
  // Takes the tag off the start of the file.
  bool Remove(const std::string& path) const;

  // The text fields in UTF-8 (the fields themselves are ANSI).
  const std::string& TitleUtf8() const { return utf8_.Title; }
  const std::string& ArtistUtf8() const { return utf8_.Artist; }
  const std::string& AlbumUtf8() const { return utf8_.Album; }
  const std::string& TrackTextUtf8() const { return utf8_.TrackText; }
  const std::string& YearUtf8() const { return utf8_.Year; }
  const std::string& GenreUtf8() const { return utf8_.Genre; }
  const std::string& CommentUtf8() const { return utf8_.Comment; }
  const std::string& ComposerUtf8() const { return utf8_.Composer; }
  const std::string& EncodedByUtf8() const { return utf8_.EncodedBy; }
  const std::string& CopyrightUtf8() const { return utf8_.Copyright; }
  const std::string& LanguageUtf8() const { return utf8_.Language; }
  const std::string& UrlUtf8() const { return utf8_.Url; }

  // Setters trim leading and trailing bytes of 0x20 or below; the UTF-8 form
  // is the trimmed text through the code page.
  void SetTitle(std::string_view v);
  void SetArtist(std::string_view v);
  void SetAlbum(std::string_view v);
  void SetYear(std::string_view v);
  void SetGenre(std::string_view v);
  void SetComment(std::string_view v);
  void SetComposer(std::string_view v);
  void SetEncodedBy(std::string_view v);
  void SetCopyright(std::string_view v);
  void SetLanguage(std::string_view v);
  void SetUrl(std::string_view v);
  void SetTrack(uint16_t v) { Track = v; }

  // Picture edits that the next Save writes with the fields, in the order
  // made (see ApplyPictureEdits): a picture put in place of the first
  // picture of its type, or the first picture of a type taken out. Load
  // and Reset forget them.
  void SetPicture(NewPicture picture);
  void RemovePicture(uint8_t type);
  const std::vector<PictureEdit>& PictureEdits() const { return picture_edits_; }
  // The track as text ("3/12"): TrackText, and Track from its number.
  void SetTrackTextUtf8(std::string_view v);
  // The same from UTF-8 text; the ANSI field is the trimmed text converted
  // unit by unit, as the reader converts decoded text.
  void SetTitleUtf8(std::string_view v);
  void SetArtistUtf8(std::string_view v);
  void SetAlbumUtf8(std::string_view v);
  void SetYearUtf8(std::string_view v);
  void SetGenreUtf8(std::string_view v);
  void SetCommentUtf8(std::string_view v);
  void SetComposerUtf8(std::string_view v);
  void SetEncodedByUtf8(std::string_view v);
  void SetCopyrightUtf8(std::string_view v);
  void SetLanguageUtf8(std::string_view v);
  void SetUrlUtf8(std::string_view v);

  bool Present;
  uint8_t MajorVersion;
  int32_t TagSize;
  std::string Title, Artist, Album;
  uint16_t Track;
  std::string TrackText, Year, Genre, Comment, Composer, EncodedBy, Copyright, Language, Url;

 private:
  struct TextsUtf8 {
    std::string Title, Artist, Album, TrackText, Year, Genre, Comment, Composer, EncodedBy,
        Copyright, Language, Url;
  };
  // Sets an ANSI field and its UTF-8 form.
  void Set(std::string TID3v2::*field, std::string TextsUtf8::*utf8, FrameText text);
  // The fields as Load left them.
  struct Loaded {
    std::string Title, Artist, Album, TrackText, Year, Genre, Comment, Composer, EncodedBy,
        Copyright, Language, Url;
    uint16_t Track = 0;
    TextsUtf8 Utf8;
  };
  Loaded Snapshot() const;

  TextsUtf8 utf8_;
  std::optional<Loaded> loaded_;
  std::vector<std::string> unkept_;
  std::vector<PictureEdit> picture_edits_;
};

}  // namespace lirobox
