#include "columns/column_edits.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "base/file_io.h"
#include "base/path_parts.h"
#include "base/whole_number.h"
#include "metadata/id3v1.h"
#include "metadata/id3v2.h"
#include "metadata/tag_file_write.h"

namespace lirobox {

namespace {

// What is known before any value is gathered: the file is there, is an MP3
// file and is not marked read-only (the writers would lift the mark).
bool MayWrite(const std::string& path) {
  return HasMp3Extension(path) && FileExists(path) && !IsReadOnly(path);
}

// Both tags of the file through one open; false when they could not be read.
bool ReadTags(const std::string& path, TID3v1& id3v1, TID3v2& id3v2) {
  // A save cut short by a crash is put right first, as the tags' own loads do.
  if (!RecoverInterruptedSave(path)) return false;
  File file;
  if (!file.Open(path, OpenMode::Read)) return false;
  const int64_t size = file.Size();
  if (!id3v2.Load(file, size)) return false;
  // A file shorter than the block has no ID3v1 tag.
  return size < kTagBlockSize || id3v1.Load(file, size);
}

// The ID3v2 field that field `field` sets.
Id3v2Field Id3v2FieldOf(int field) {
  switch (field) {
    case kFieldArtist: return Id3v2Field::Artist;
    case kFieldAlbum: return Id3v2Field::Album;
    case kFieldYear: return Id3v2Field::Year;
    case kFieldTrack: return Id3v2Field::Track;
    case kFieldGenre: return Id3v2Field::Genre;
    case kFieldComment: return Id3v2Field::Comment;
    default: return Id3v2Field::Title;
  }
}

void SetId3v2(TID3v2& tag, int field, std::string_view value) {
  switch (field) {
    case kFieldTitle: tag.SetTitleUtf8(value); break;
    case kFieldArtist: tag.SetArtistUtf8(value); break;
    case kFieldAlbum: tag.SetAlbumUtf8(value); break;
    case kFieldYear: tag.SetYearUtf8(value); break;
    case kFieldTrack: tag.SetTrackTextUtf8(value); break;
    case kFieldGenre: tag.SetGenreUtf8(value); break;
    case kFieldComment: tag.SetCommentUtf8(value); break;
    default: break;
  }
}

// The ID3v1 track for a track text ("3/12"): the number in front of "/"
// when ID3v1 can hold it, 0 for text without a number, nothing (the track
// stays) for a number ID3v1 cannot hold.
std::optional<uint8_t> Id3v1Track(std::string_view text) {
  const std::optional<int32_t> n =
      ParseWholeNumber(text.substr(0, text.find('/')), kTrackTextNumber);
  if (!n) return 0;
  if (*n < 0 || *n > 255) return std::nullopt;
  return static_cast<uint8_t>(*n);
}

// One field of the ID3v1 tag from its value, as `id3v2` (set already) has
// it: trimmed, and the track as text.
void SetId3v1(TID3v1& tag, int field, const TID3v2& id3v2) {
  switch (field) {
    case kFieldTitle: tag.SetTitle(ID3v1Text(id3v2.TitleUtf8())); break;
    case kFieldArtist: tag.SetArtist(ID3v1Text(id3v2.ArtistUtf8())); break;
    case kFieldAlbum: tag.SetAlbum(ID3v1Text(id3v2.AlbumUtf8())); break;
    case kFieldYear: tag.SetYear(ID3v1Text(id3v2.YearUtf8())); break;
    case kFieldComment: tag.SetComment(ID3v1Text(id3v2.CommentUtf8())); break;
    case kFieldTrack:
      if (const std::optional<uint8_t> track = Id3v1Track(id3v2.TrackTextUtf8())) {
        tag.SetTrack(*track);
      }
      break;
    case kFieldGenre: {
      const int genre = FindGenre(id3v2.GenreUtf8());
      tag.SetGenreIndex(genre >= 0 ? static_cast<uint8_t>(genre) : 255);
      break;
    }
    default: break;
  }
}

// Writes the ID3v1 tag (when the file has one and it changed), then the
// ID3v2 tag when given: ID3v1 first, so that a copying ID3v2 write carries
// the new block. A failed ID3v2 write puts the old block back, so that the
// file is as it was. `wrote`: something was written.
bool WriteTags(const std::string& path, const TID3v1& id3v1, const TID3v2* id3v2, bool& wrote) {
  TagBlock old_block{};
  bool id3v1_written = false;
  if (id3v1.Present) {
    if (!ReadTagBlock(path, old_block)) return false;
    if (id3v1.MakeBlock() != old_block) {
      if (!id3v1.Save(path)) return false;
      id3v1_written = true;
    }
  }
  // A tag that holds the values already is left alone (an emptied field of
  // a file without a tag adds no empty tag).
  if (id3v2 == nullptr || id3v2->Save(path, FrameLoss::Refuse)) {
    wrote = id3v1_written || id3v2 != nullptr;
    return true;
  }
  if (id3v1_written) OverwriteTagBlock(path, old_block);
  return false;
}

}  // namespace

ColumnEdits::ColumnEdits(std::function<void(const std::string& path)> written)
    : written_(std::move(written)) {}

int ColumnEdits::Set(const std::string& path, int field_index, std::string_view value_utf8,
                     int flags) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (path.empty()) return Flush() ? ft_setsuccess : ft_fileerror;
  // The first field of a file begins it anew, even the same file again.
  if (pending_ && (pending_->path != path || (flags & setflags_first_attribute))) Flush();
  if (!pending_) {
    pending_.emplace();
    pending_->path = path;
    pending_->failed = !MayWrite(path);
  }
  int answer = ft_setsuccess;
  if (pending_->failed) {
    answer = ft_fileerror;
  } else if (!Editable(field_index)) {
    answer = ft_nosuchfield;
  } else {
    pending_->values[static_cast<size_t>(field_index)] = std::string(value_utf8);
  }
  if ((flags & setflags_last_attribute) && !Flush()) answer = ft_fileerror;
  return answer;
}

int ColumnEdits::Saves() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return saves_;
}

bool ColumnEdits::Flush() {
  if (!pending_) return true;
  const Pending pending = std::move(*pending_);
  pending_.reset();
  if (pending.failed) return false;
  const auto& values = pending.values;
  if (std::none_of(values.begin(), values.end(), [](const auto& v) { return v.has_value(); })) {
    return true;
  }
  bool wrote = false;
  if (!Write(pending, wrote)) return false;
  if (wrote) {
    ++saves_;
    if (written_) written_(pending.path);
  }
  return true;
}

bool ColumnEdits::Write(const Pending& pending, bool& wrote) {
  TID3v1 id3v1;
  TID3v2 id3v2;
  if (!ReadTags(pending.path, id3v1, id3v2)) return false;
  bool id3v2_changed = false;
  for (int field = 0; field < kEditableCount; ++field) {
    const std::optional<std::string>& value = pending.values[static_cast<size_t>(field)];
    if (!value) continue;
    SetId3v2(id3v2, field, *value);
    id3v2_changed = id3v2_changed || id3v2.Changed(Id3v2FieldOf(field));
    if (id3v1.Present) SetId3v1(id3v1, field, id3v2);
  }
  // Frames of an ID3v2.2 tag that ID3v2.3 cannot hold are never dropped
  // without the user's word, and there is no one to ask here.
  if (id3v2_changed && !id3v2.FramesLostOnSave().empty()) return false;
  return WriteTags(pending.path, id3v1, id3v2_changed ? &id3v2 : nullptr, wrote);
}

}  // namespace lirobox
