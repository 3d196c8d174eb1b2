// The pictures of an ID3v2 tag: the listing, the lazy read of a picture's
// bytes, and the picture edits the writer applies.
#include "metadata/id3v2_pictures.h"

#include <algorithm>

#include "base/file_io.h"
#include "base/utf.h"
#include "metadata/id3v2.h"

namespace lirobox {
namespace {

// Bytes of a plain picture frame read for its head; a frame whose head is
// longer (a description of thousands of characters) is read whole.
constexpr int64_t kHeadRead = 1024;

// What a picture frame's data begins with.
struct PictureHead {
  uint8_t Type = 0;
  std::string Mime;
  std::string Description;
  size_t DataOffset = 0;  // the first byte of the picture
};

// The head of an APIC (or, `v22`, PIC) frame's data; nothing when the data
// ends inside the head, the encoding is unknown or the MIME type or the
// description has no terminator.
std::optional<PictureHead> ParseHead(std::string_view data, bool v22) {
  if (data.empty()) return std::nullopt;
  const auto encoding = static_cast<unsigned char>(data[0]);
  if (encoding > 3) return std::nullopt;
  PictureHead head;
  size_t at = 1;
  if (v22) {
    if (data.size() < at + 3) return std::nullopt;
    head.Mime = MimeOfImageFormat(data.substr(at, 3));
    at += 3;
  } else {
    const size_t end = data.find('\0', at);
    if (end == std::string_view::npos) return std::nullopt;
    head.Mime = std::string(data.substr(at, end - at));
    at = end + 1;
  }
  if (data.size() <= at) return std::nullopt;
  head.Type = static_cast<uint8_t>(data[at]);
  ++at;
  const std::string_view rest = data.substr(at);
  size_t end = std::string_view::npos;
  size_t terminator = 1;
  if (encoding == 1 || encoding == 2) {
    terminator = 2;
    for (size_t i = 0; i + 1 < rest.size(); i += 2) {
      if (rest[i] == 0 && rest[i + 1] == 0) {
        end = i;
        break;
      }
    }
  } else {
    end = rest.find('\0');
  }
  if (end == std::string_view::npos) return std::nullopt;
  std::string text(1, static_cast<char>(encoding));
  text.append(rest.substr(0, end));
  head.Description = DecodeText(text, TextForms::Utf8Only).Utf8;
  head.DataOffset = at + end + terminator;
  return head;
}

bool IsPictureId(std::string_view id, uint8_t major) {
  return major == 2 ? id == "PIC" : id == "APIC";
}

// Walks the tag's picture frames and lists them. When `want` is a picture's
// index and its bytes do not stand in the file as they are, they go to
// `data`.
std::vector<PictureInfo> Walk(File& file, int64_t size, int want, std::string* data) {
  std::vector<PictureInfo> pictures;
  TagInfo info;
  if (!ReadTagHeader(file, size, info) || !info.IsId3()) return pictures;
  const uint8_t major = info.MajorVersion;
  const int64_t tag_size = TotalTagSize(info);
  if (major < 2 || major > 4 || tag_size == 0) return pictures;
  const int64_t body_size =
      tag_size - kTagHeaderSize - ((info.Flags & kTagFooter) ? kTagFooterSize : 0);
  FileTagFrames tag(file, body_size, major, info.Flags);
  if (!tag.Ready()) return pictures;
  TagBodyBytes* body = &tag.Body();
  // An unsynchronised ID3v2.4 tag's frames are resynchronised one by one.
  const bool tag_unsynchronised = (info.Flags & kTagUnsynchronisation) != 0;
  const bool in_file = tag.InFile();
  int index = -1;
  std::string content;
  for (const FramePlace& place : ListFrames(*body, major, info.Flags)) {
    if (!IsPictureId(place.Header.Id(), major)) continue;
    ++index;
    if (place.PastTheEnd) continue;
    const int64_t frame_size = place.Header.Size;
    // Bytes as they stand: no format flags, no unsynchronisation.
    const bool plain = in_file && place.Header.FormatFlags == 0 && !tag_unsynchronised;
    PictureInfo picture;
    picture.Index = index;
    std::optional<PictureHead> head;
    if (plain) {
      const int64_t first = std::min(frame_size, kHeadRead);
      if (!body->Read(place.ContentStart, first, content) ||
          static_cast<int64_t>(content.size()) < first) {
        break;
      }
      head = ParseHead(content, major == 2);
      if (!head && frame_size > first) {
        if (!body->Read(place.ContentStart, frame_size, content) ||
            static_cast<int64_t>(content.size()) < frame_size) {
          break;
        }
        head = ParseHead(content, major == 2);
      }
      if (!head) continue;
      picture.Bytes = frame_size - static_cast<int64_t>(head->DataOffset);
      picture.DataStart = kTagHeaderSize + place.ContentStart + static_cast<int64_t>(head->DataOffset);
    } else {
      if (!body->Read(place.ContentStart, frame_size, content) ||
          static_cast<int64_t>(content.size()) < frame_size) {
        break;
      }
      std::optional<std::string> frame_data = UnflaggedFrameData(place.Header, content, major, info.Flags);
      if (!frame_data) continue;
      head = ParseHead(*frame_data, major == 2);
      if (!head) continue;
      picture.Bytes = static_cast<int64_t>(frame_data->size() - head->DataOffset);
      if (index == want && data != nullptr && picture.Bytes > 0) {
        *data = frame_data->substr(head->DataOffset);
      }
    }
    if (picture.Bytes <= 0) continue;
    picture.Type = head->Type;
    picture.Mime = std::move(head->Mime);
    picture.Description = std::move(head->Description);
    pictures.push_back(std::move(picture));
  }
  return pictures;
}

constexpr const char* kTypeNames[] = {
    "Other",
    "File icon",
    "Other file icon",
    "Front cover",
    "Back cover",
    "Leaflet page",
    "Media",
    "Lead artist",
    "Artist",
    "Conductor",
    "Band",
    "Composer",
    "Lyricist",
    "Recording location",
    "During recording",
    "During performance",
    "Video screen capture",
    "A bright coloured fish",
    "Illustration",
    "Band logotype",
    "Publisher logotype",
};

// The picture type of an APIC frame held whole; nothing when its data
// cannot be read (compressed, encrypted, no head).
std::optional<uint8_t> TypeOfFrame(const TagFrame& frame, uint8_t major) {
  const FrameHeader header = MakeFrameHeader(frame.Id, static_cast<uint32_t>(frame.Content.size()),
                                             frame.StatusFlags, frame.FormatFlags);
  const std::optional<std::string> data = UnflaggedFrameData(header, frame.Content, major, 0);
  if (!data) return std::nullopt;
  const std::optional<PictureHead> head = ParseHead(*data, false);
  if (!head) return std::nullopt;
  return head->Type;
}

}  // namespace

const char* PictureTypeName(uint8_t type) {
  return type < std::size(kTypeNames) ? kTypeNames[type] : kTypeNames[0];
}

std::vector<PictureInfo> ListPictures(File& file, int64_t size) {
  try {
    return Walk(file, size, -1, nullptr);
  } catch (const std::bad_alloc&) {
    return {};
  }
}

std::vector<PictureInfo> ListPictures(const std::string& path) {
  File f;
  if (!f.Open(path, OpenMode::Read)) return {};
  return ListPictures(f, f.Size());
}

std::optional<std::string> ReadPictureData(File& file, int64_t size, const PictureInfo& picture) {
  try {
    // The tag is walked again: a picture is read only where the file still
    // holds it as it was listed.
    std::string data;
    const std::vector<PictureInfo> now = Walk(file, size, picture.Index, &data);
    const auto it = std::find_if(now.begin(), now.end(),
                                 [&](const PictureInfo& p) { return p.Index == picture.Index; });
    if (it == now.end() || !(*it == picture)) return std::nullopt;
    if (picture.DataStart < 0) return data;
    data.assign(static_cast<size_t>(picture.Bytes), '\0');
    if (file.ReadAt(picture.DataStart, data.data(), picture.Bytes) != picture.Bytes) {
      return std::nullopt;
    }
    return data;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

std::optional<std::string> ReadPictureData(const std::string& path, const PictureInfo& picture) {
  File f;
  if (!f.Open(path, OpenMode::Read)) return std::nullopt;
  return ReadPictureData(f, f.Size(), picture);
}

int CoverIndex(const std::vector<PictureInfo>& pictures) {
  for (size_t i = 0; i < pictures.size(); ++i) {
    if (pictures[i].Type == kFrontCover) return static_cast<int>(i);
  }
  return pictures.empty() ? -1 : 0;
}

std::string PictureFrameContent(const NewPicture& picture, uint8_t major) {
  std::string out;
  out.reserve(picture.Mime.size() + picture.Description.size() * 2 + picture.Data.size() + 8);
  const bool ascii = IsAscii(picture.Description);
  const char encoding = ascii ? 0 : major == 4 ? 3 : 1;
  out.push_back(encoding);
  out += picture.Mime;
  out.push_back('\0');
  out.push_back(static_cast<char>(picture.Type));
  if (encoding == 1) {
    out += "\xFF\xFE";
    for (char16_t unit : Utf8ToWide(picture.Description)) {
      out.push_back(static_cast<char>(unit & 0xFF));
      out.push_back(static_cast<char>(unit >> 8));
    }
    out.append(2, '\0');
  } else {
    out += picture.Description;
    out.push_back('\0');
  }
  out += picture.Data;
  return out;
}

void ApplyPictureEdits(const std::vector<PictureEdit>& edits, uint8_t major,
                       std::vector<TagFrame>& frames) {
  for (const PictureEdit& edit : edits) {
    const auto it = std::find_if(frames.begin(), frames.end(), [&](const TagFrame& f) {
      return f.Id == "APIC" && TypeOfFrame(f, major) == edit.Type;
    });
    if (!edit.Picture) {
      if (it != frames.end()) frames.erase(it);
      continue;
    }
    NewPicture picture = *edit.Picture;
    picture.Type = edit.Type;
    std::string content = PictureFrameContent(picture, major);
    if (it != frames.end()) {
      it->Content = std::move(content);
      it->FormatFlags = 0;
    } else {
      frames.push_back({"APIC", 0, 0, std::move(content)});
    }
  }
}

}  // namespace lirobox
