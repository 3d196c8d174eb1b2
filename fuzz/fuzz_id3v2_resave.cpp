// Load, then Save without an edit, then read the tag again: every frame the
// old tag held is in the new one, byte for byte and in order (an ID3v2.2
// tag's in their ID3v2.3 form, less those that have none), the tag keeps
// its version, and the bytes after the tag are untouched. Then the
// picture edits on the old frames: a front cover put in, the first back
// cover taken out, every other frame kept in its order.
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_file.h"
#include "metadata/id3v2.h"
#include "metadata/id3v2_frames.h"
#include "metadata/id3v2_pictures.h"

using namespace lirobox;

namespace {

std::vector<TagFrame> NotPictures(const std::vector<TagFrame>& frames) {
  std::vector<TagFrame> out;
  for (const TagFrame& f : frames) {
    if (f.Id != "APIC") out.push_back(f);
  }
  return out;
}

size_t Pictures(const std::vector<TagFrame>& frames) {
  return frames.size() - NotPictures(frames).size();
}

// The edits of a tag's pictures on its frames (ID3v2.3 and ID3v2.4).
void CheckPictureEdits(const std::vector<TagFrame>& frames, uint8_t major,
                       std::string_view input) {
  NewPicture front;
  front.Type = kFrontCover;
  front.Mime = "image/jpeg";
  front.Description = input.size() % 2 ? "Caf\xC3\xA9" : "cover";
  front.Data = "\xFF\xD8\xFF" + std::string(input.substr(0, 64)) + "\xFF\xD9";
  std::vector<TagFrame> edited = frames;
  ApplyPictureEdits({PictureEdit{kFrontCover, front}, PictureEdit{kBackCover, std::nullopt}},
                    major, edited);
  FUZZ_CHECK(NotPictures(edited) == NotPictures(frames));
  const std::string content = PictureFrameContent(front, major);
  size_t put = 0;
  for (const TagFrame& f : edited) put += f.Id == "APIC" && f.Content == content;
  FUZZ_CHECK(put >= 1);
  FUZZ_CHECK(Pictures(edited) + 1 >= Pictures(frames) && Pictures(edited) <= Pictures(frames) + 1);
  // Another removal takes out one picture frame at most and no other frame.
  std::vector<TagFrame> again = edited;
  ApplyPictureEdits({PictureEdit{kBackCover, std::nullopt}}, major, again);
  FUZZ_CHECK(again.size() + 1 >= edited.size() && NotPictures(again) == NotPictures(frames));
}

struct Tag {
  bool present = false;
  uint8_t major = 0;
  int64_t size = 0;  // header, body and footer
  std::vector<TagFrame> frames;
};

std::optional<Tag> TagOf(const std::string& file) {
  TagInfo info;
  if (file.size() < 10) return std::nullopt;
  info = TagInfo{};
  static_cast<TagHeader&>(info) = *ParseTagHeader(file);
  info.FileSize = static_cast<int64_t>(file.size());
  if (!info.IsId3()) return Tag{};
  const int64_t total = TotalTagSize(info);
  if (total == 0) return std::nullopt;
  Tag t;
  t.present = true;
  t.major = info.MajorVersion;
  t.size = total;
  const int64_t body = total - 10 - ((info.Flags & kTagFooter) ? 10 : 0);
  t.frames = ReadWholeFrames(std::string_view(file).substr(10, static_cast<size_t>(body)),
                             info.MajorVersion, info.Flags);
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = fuzz::WriteScratch(data, size);
  const std::string before(reinterpret_cast<const char*>(data), size);
  const std::optional<Tag> old = TagOf(before);
  TID3v2 tag;
  if (!tag.Load(path)) return 0;
  const bool saved = tag.Save(path, FrameLoss::Allow);
  std::string after;
  FUZZ_CHECK(ReadWholeFile(path, after));
  // A tag whose end is unknown, or of a version that is not read, is left.
  if (!old || (old->present && (old->major < 2 || old->major > 4))) {
    FUZZ_CHECK(!saved && after == before);
    return 0;
  }
  FUZZ_CHECK(saved);
  std::vector<TagFrame> expected = old->frames;
  uint8_t major = old->present ? old->major : 3;
  if (old->major == 2) {
    expected.clear();
    for (const TagFrame& f : old->frames) {
      if (std::optional<TagFrame> v23 = V23FormOf(f)) expected.push_back(*v23);
    }
    major = 3;
  }
  const std::optional<Tag> now = TagOf(after);
  FUZZ_CHECK(now && now->present && now->major == major);
  FUZZ_CHECK(now->frames == expected);
  FUZZ_CHECK(after.substr(static_cast<size_t>(now->size)) ==
             before.substr(static_cast<size_t>(old->size)));
  if (major == 3 || major == 4) CheckPictureEdits(expected, major, before);
  return 0;
}
