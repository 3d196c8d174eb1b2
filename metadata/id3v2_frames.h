#pragma once
// The frames of an ID3v2 tag as one list, for the reader and the writer
// alike: where the frames are in the tag body (past an extended header,
// through the tag's unsynchronisation, with ID3v2.4 sizes that an old
// encoder wrote as plain numbers), what a frame's data is behind its
// ID3v2.4 format flags, which frame each field is read from, and the
// frames as bytes again.
//
// A frame is kept as it stands in the tag: id, both flag bytes and the
// content bytes after the frame header. A tag written back with the same
// frames in the same version therefore holds the same frames byte for byte.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/id3v2_header.h"

namespace lirobox {

class File;

// Reads bytes of a tag body (the bytes after the 10-byte tag header, the
// footer not included) on demand.
class TagBodyBytes {
 public:
  virtual ~TagBodyBytes() = default;
  // The body's size.
  virtual int64_t Size() const = 0;
  // Up to `n` bytes from `position` into `out` (fewer at the end of the
  // file); false when the file could not be read.
  virtual bool Read(int64_t position, int64_t n, std::string& out) = 0;
};

// A body already in memory.
class TagBodyInMemory : public TagBodyBytes {
 public:
  explicit TagBodyInMemory(std::string_view body) : body_(body) {}
  int64_t Size() const override { return static_cast<int64_t>(body_.size()); }
  bool Read(int64_t position, int64_t n, std::string& out) override;

 private:
  std::string_view body_;
};

// The tag body of a file, read through a buffer. A range that the buffer
// does not hold is read anew: from its first byte up to the end of the body,
// at most kTagBufferSize bytes but never fewer than the range itself. Ranges
// past the body are read from the file as it is (a frame that runs past the
// end of its tag). The first such read of the body's start is kept apart:
// the frames read after a walk past a large picture are mostly there, and
// are not read twice.
class FileTagBody : public TagBodyBytes {
 public:
  // Bytes of the tag body read at once; a frame header with up to 500 bytes
  // of content always fits.
  static constexpr int64_t kTagBufferSize = 4096;

  FileTagBody(File& file, int64_t body_size) : file_(file), body_size_(body_size) {}
  int64_t Size() const override { return body_size_; }
  bool Read(int64_t position, int64_t n, std::string& out) override;

 private:
  // A run of the body's bytes as read.
  struct Window {
    std::vector<char> bytes;
    int64_t start = 0;
    int64_t length = 0;
    bool Holds(int64_t position, int64_t n) const {
      return position >= start && position - start + n <= length;
    }
  };

  File& file_;
  const int64_t body_size_;
  Window head_;    // the window read from the body's first byte
  Window recent_;  // the window read last, elsewhere
};

// The body of a file's tag as the frame walk reads it: through FileTagBody,
// or, for an unsynchronised ID3v2.2 or ID3v2.3 tag, read whole and
// resynchronised in memory (its frame sizes count the resynchronised bytes).
class FileTagFrames {
 public:
  FileTagFrames(File& file, int64_t body_size, uint8_t major, uint8_t tag_flags);
  FileTagFrames(const FileTagFrames&) = delete;
  FileTagFrames& operator=(const FileTagFrames&) = delete;
  // False when the unsynchronised body could not be read.
  bool Ready() const { return ready_; }
  // True when the body's bytes are read from the file as they stand.
  bool InFile() const { return !memory_; }
  TagBodyBytes& Body() { return memory_ ? static_cast<TagBodyBytes&>(*memory_) : file_; }

 private:
  FileTagBody file_;
  std::string resynchronised_;
  std::optional<TagBodyInMemory> memory_;
  bool ready_ = true;
};

// Where a frame is in the body.
struct FramePlace {
  FrameHeader Header;
  int64_t ContentStart = 0;  // body offset of the first content byte
  // The content runs past the end of the body: the reader reads what the
  // file has there, the writer does not keep the frame.
  bool PastTheEnd = false;
};

// The frames of a body, in order. The walk starts past the extended header
// (a tag with kTagExtendedHeader) and ends at padding (a zero byte where a
// frame id would begin), at bytes that are no frame header, or after a
// frame that runs past the end of the body. A frame id begins with A to Z
// (what follows is taken as it is: "Date" is a frame too). ID3v2.4 sizes are four 7-bit bytes; when the
// frames only line up read as plain 32-bit numbers (an old encoder's
// fault), they are read that way.
std::vector<FramePlace> ListFrames(TagBodyBytes& body, uint8_t major, uint8_t tag_flags);

// Undoes unsynchronisation: every 00 that follows an FF is dropped.
std::string Resynchronise(std::string_view bytes);

// The frame's data behind its format flags: ID3v2.4 unsynchronisation (or
// the tag's, which covers every ID3v2.4 frame) undone, a data length
// indicator and a grouping byte skipped (ID3v2.3: the grouping byte).
// Nothing for compressed or encrypted frames. `content` may be the first
// bytes of the content only.
std::optional<std::string> UnflaggedFrameData(const FrameHeader& header, std::string_view content,
                                     uint8_t major, uint8_t tag_flags);

// The frame a comment field is read from, among COMM frames offered in
// order: the first with an empty description, else the first whose
// description is not one of iTunes' own ("iTunNORM", "iTunSMPB", ...).
class CommentChoice {
 public:
  // Offers the data (encoding byte first) of the next COMM frame; true when
  // it is the chosen one so far.
  bool Offer(std::string_view data);
  bool Final() const { return rank_ == 0; }  // nothing later can win

 private:
  int rank_ = 3;  // 0 empty description, 1 another, 2 iTunes' own
};
// The description in a frame's data (encoding byte, `skip` more bytes — the
// language of a comment —, the description and its terminator, ...), in
// UTF-8.
std::string DescriptionOf(std::string_view data, size_t skip);
inline std::string CommentDescription(std::string_view data) { return DescriptionOf(data, 3); }

// A frame held whole, for the writer.
struct TagFrame {
  std::string Id;
  uint8_t StatusFlags = 0;
  uint8_t FormatFlags = 0;
  std::string Content;
  bool operator==(const TagFrame&) const = default;
};

// A tag's frames, read whole from the body; frames that run past the body
// are not among them. An unsynchronised ID3v2.2 or ID3v2.3 body is
// resynchronised first; ID3v2.4 frames under the tag's unsynchronisation get
// their own flag, so they mean the same in a tag without it.
std::vector<TagFrame> ReadWholeFrames(std::string_view body, uint8_t major, uint8_t tag_flags);

// An ID3v2.2 frame as ID3v2.3 has it ("PIC" as "APIC", "TT2" as "TIT2",
// ...); nothing for a frame with no ID3v2.3 form.
std::optional<TagFrame> V23FormOf(const TagFrame& v22);

// The MIME type of an ID3v2.2 image format: "JPG" image/jpeg, "PNG"
// image/png, any other "image/" and the format in lower case.
std::string MimeOfImageFormat(std::string_view format);

// True when an ID3v2.2 frame of this id has an ID3v2.3 form.
bool HasV23Form(std::string_view v22_id);

// The frames as bytes in the layout of `major` (3 or 4).
std::string RenderFrames(const std::vector<TagFrame>& frames, uint8_t major);

}  // namespace lirobox
