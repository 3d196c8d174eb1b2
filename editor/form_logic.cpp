#include "editor/form_logic.h"

#include <array>
#include <optional>
#include <utility>

#include "editor/resource.h"
#include "base/codepage.h"
#include "base/file_io.h"
#include "base/image_kind.h"
#include "base/path_parts.h"
#include "metadata/mpeg_audio.h"
#include "base/whole_number.h"

namespace lirobox {

namespace {

// The inputs that each tag check box enables, in the order of the window.
constexpr std::array kID3v1Inputs = {IDC_Enum1,  IDC_ETitle1,  IDC_EArtist1, IDC_EAlbum1,
                                     IDC_EYear1, IDC_CBGenre1, IDC_EComment1};
constexpr std::array kID3v2Inputs = {IDC_Enum2,     IDC_ETitle2,     IDC_EArtist2,  IDC_EAlbum2,
                                     IDC_EYear2,    IDC_CBGenre2,    IDC_MComment2, IDC_EComposer2,
                                     IDC_EOArtist2, IDC_ECopyright2, IDC_EURL2,     IDC_EEncoded2};

// The text fields that the copy buttons move one to one (genre and comment
// are handled on their own).
struct FieldPair {
  int v1, v2;
};
constexpr std::array<FieldPair, 5> kCopiedFields = {{{IDC_Enum1, IDC_Enum2},
                                                     {IDC_ETitle1, IDC_ETitle2},
                                                     {IDC_EArtist1, IDC_EArtist2},
                                                     {IDC_EAlbum1, IDC_EAlbum2},
                                                     {IDC_EYear1, IDC_EYear2}}};

constexpr std::u16string_view kCannotReadTag = u"Не могу прочитать таг! ";
constexpr std::u16string_view kCaptionPrefix = u"Редактор ID3 тегов: ";
constexpr std::u16string_view kApplicationTitle = u"Lirobox Lirotag";
constexpr std::u16string_view kErrorCaption = u"Error";

constexpr std::u16string_view kPictureCaption = u"Picture";

std::string Grouped(int64_t number) {
  std::string digits = std::to_string(number < 0 ? 0 : number);
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

// The file extension of a picture's kind: by its bytes, else by its MIME type.
std::string PictureExtension(std::string_view bytes, std::string_view mime) {
  std::string_view kind = ImageKindOf(bytes);
  if (kind.empty()) kind = mime;
  if (kind == "image/png") return ".png";
  if (kind == "image/jpeg" || kind == "image/jpg") return ".jpg";
  return ".bin";
}

std::u16string FailureText(std::u16string_view tag, bool written, const std::string& path) {
  std::u16string text = written ? u"Could not write the " : u"Could not remove the ";
  text += tag;
  text += written ? u" tag to " : u" tag from ";
  return text + Utf8ToWide(path);
}

}  // namespace

std::string PictureLine(uint8_t type, std::optional<PixelSize> size, int64_t bytes) {
  std::string line = PictureTypeName(type);
  line += ", ";
  line += size ? std::to_string(size->Width) + " x " + std::to_string(size->Height) : "cannot show";
  return line + ", " + Grouped(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string PathFromCommandLine(std::string_view command_line) {
  std::string_view rest = command_line;
  for (int quote = 0; quote < 2; ++quote) {
    size_t at = rest.find('"');
    if (at != std::string_view::npos) rest.remove_prefix(at + 1);
  }
  // One character: its lead byte and the continuation bytes of UTF-8.
  size_t one = rest.empty() ? 0 : 1;
  while (one < rest.size() && (static_cast<unsigned char>(rest[one]) & 0xC0) == 0x80) ++one;
  rest.remove_prefix(one);
  return std::string(rest);
}

bool StartedByPanel(std::string_view command_line) {
  return !command_line.empty() && command_line[0] == '\\';
}

TForm1::TForm1(TagView& view, std::string command_line)
    : view_(view), command_line_(std::move(command_line)) {}

void TForm1::FormCreate() {
  path_ = PathFromCommandLine(command_line_);
  // The remaining steps run even for a path that is to be refused, so an
  // unreadable one still gets its error box before the program ends.
  bool end = !HasMp3Extension(path_);

  id3v1_.Reset();
  id3v2_.Reset();
  bool loaded = id3v1_.Load(path_) && id3v2_.Load(path_);
  if (!loaded) {
    view_.ShowError(kErrorCaption, std::u16string(kCannotReadTag) + Utf8ToWide(path_));
    end = true;
  } else {
    loaded_track2_ = id3v2_.Track;
    view_.SetChecked(IDC_CID3v1, id3v1_.Present);
    view_.SetChecked(IDC_CID3v2, id3v2_.Present);
    CID3v1Click();
    CID3v2Click();

    // ID3v1 holds code page bytes; the ID3v2 texts are shown as the tag
    // holds them, in Unicode.
    view_.SetText(IDC_Enum1, std::to_string(id3v1_.Track));
    view_.SetText(IDC_ETitle1, AnsiToUtf8(id3v1_.Title));
    view_.SetText(IDC_EArtist1, AnsiToUtf8(id3v1_.Artist));
    view_.SetText(IDC_EAlbum1, AnsiToUtf8(id3v1_.Album));
    view_.SetText(IDC_EYear1, AnsiToUtf8(id3v1_.Year));
    view_.SetText(IDC_EComment1, AnsiToUtf8(id3v1_.Comment));

    view_.SetText(IDC_Enum2, id3v2_.TrackTextUtf8());
    view_.SetText(IDC_MComment2, id3v2_.CommentUtf8());
    view_.SetText(IDC_ETitle2, id3v2_.TitleUtf8());
    view_.SetText(IDC_EArtist2, id3v2_.ArtistUtf8());
    view_.SetText(IDC_EAlbum2, id3v2_.AlbumUtf8());
    view_.SetText(IDC_EYear2, id3v2_.YearUtf8());
    view_.SetText(IDC_EComposer2, id3v2_.ComposerUtf8());
    // "Orig. Artist" shows the ID3v2 Language frame (TLAN), and UpdateClick
    // saves the field there: intended, not the original-artist frame (TOPE).
    view_.SetText(IDC_EOArtist2, id3v2_.LanguageUtf8());
    view_.SetText(IDC_ECopyright2, id3v2_.CopyrightUtf8());
    view_.SetText(IDC_EURL2, id3v2_.UrlUtf8());
    view_.SetText(IDC_EEncoded2, id3v2_.EncodedByUtf8());

    std::vector<std::string> genres(GenreNames.begin(), GenreNames.end());
    view_.SetEntries(IDC_CBGenre1, genres);
    // 148 to 255 name no genre: the box shows empty.
    view_.SetSelection(IDC_CBGenre1, id3v1_.GenreIndex < kGenreCount ? id3v1_.GenreIndex : -1);
    view_.SetEntries(IDC_CBGenre2, genres);
    view_.SetText(IDC_CBGenre2, id3v2_.GenreUtf8());

    // The listing reads the pictures' heads only; the shown one's bytes are
    // read when it is shown.
    pictures_.clear();
    for (PictureInfo& info : ListPictures(path_)) pictures_.push_back({std::move(info), {}});
    ShowCover();
  }

  view_.SetCaption(std::u16string(kCaptionPrefix) + Utf8ToWide(path_));
  GetMpegInfo();
  if (end) view_.Close();
}

void TForm1::CID3v1Click() {
  bool on = view_.Checked(IDC_CID3v1);
  for (int id : kID3v1Inputs) view_.SetEnabled(id, on);
}

void TForm1::CID3v2Click() {
  bool on = view_.Checked(IDC_CID3v2);
  for (int id : kID3v2Inputs) view_.SetEnabled(id, on);
  EnablePictureButtons();
}

void TForm1::Button1Click() {
  for (const FieldPair& f : kCopiedFields) view_.SetText(f.v2, view_.Text(f.v1));
  int genre = view_.Selection(IDC_CBGenre1);
  view_.SetText(IDC_CBGenre2,
                genre >= 0 && genre < kGenreCount ? GenreNames[static_cast<size_t>(genre)] : "");
  view_.SetText(IDC_MComment2, view_.Text(IDC_EComment1));
}

void TForm1::Button2Click() {
  for (const FieldPair& f : kCopiedFields) view_.SetText(f.v1, view_.Text(f.v2));
  // CBGenre1 is a fixed list: select the entry of that name, or leave the
  // selection alone when the text names none.
  int genre = FindGenre(view_.Text(IDC_CBGenre2));
  if (genre >= 0) view_.SetSelection(IDC_CBGenre1, genre);
  view_.SetText(IDC_EComment1, view_.Text(IDC_MComment2));
}

void TForm1::UpdateClick() {
  // Every field is taken before anything is written; a bad ID3v1 track number
  // stops the click before the first field.
  std::string track1_text = view_.Text(IDC_Enum1);
  const std::optional<int32_t> track1 = ParseWholeNumber(track1_text, kTrackFieldNumber);
  if (!track1) {
    view_.ShowError(kApplicationTitle,
                    u"'" + Utf8ToWide(track1_text) + u"' is not a valid integer value.");
    return;
  }
  id3v1_.SetTrack(static_cast<uint8_t>(*track1));
  id3v1_.SetTitle(ID3v1Text(view_.Text(IDC_ETitle1)));
  id3v1_.SetArtist(ID3v1Text(view_.Text(IDC_EArtist1)));
  id3v1_.SetAlbum(ID3v1Text(view_.Text(IDC_EAlbum1)));
  id3v1_.SetYear(ID3v1Text(view_.Text(IDC_EYear1)));
  id3v1_.SetComment(ID3v1Text(view_.Text(IDC_EComment1)));
  int genre = view_.Selection(IDC_CBGenre1);
  id3v1_.SetGenreIndex(genre >= 0 ? static_cast<uint8_t>(genre) : 255);

  // The track text as loaded ("3/12") stays unless it was edited; an edit
  // that is no number leaves the loaded track.
  const std::string track2_text = view_.Text(IDC_Enum2);
  if (track2_text != id3v2_.TrackTextUtf8()) {
    const std::optional<int32_t> track2 = ParseWholeNumber(track2_text, kTrackFieldNumber);
    id3v2_.SetTrack(track2 ? static_cast<uint16_t>(*track2) : loaded_track2_);
  }
  id3v2_.SetTitleUtf8(view_.Text(IDC_ETitle2));
  id3v2_.SetArtistUtf8(view_.Text(IDC_EArtist2));
  id3v2_.SetAlbumUtf8(view_.Text(IDC_EAlbum2));
  id3v2_.SetYearUtf8(view_.Text(IDC_EYear2));
  id3v2_.SetComposerUtf8(view_.Text(IDC_EComposer2));
  id3v2_.SetLanguageUtf8(view_.Text(IDC_EOArtist2));
  id3v2_.SetCopyrightUtf8(view_.Text(IDC_ECopyright2));
  id3v2_.SetUrlUtf8(view_.Text(IDC_EURL2));
  id3v2_.SetEncodedByUtf8(view_.Text(IDC_EEncoded2));
  id3v2_.SetGenreUtf8(view_.Text(IDC_CBGenre2));
  id3v2_.SetCommentUtf8(view_.Text(IDC_MComment2));

  // ID3v1 first: when the ID3v2 write copies the file, the copy carries the
  // new ID3v1 tag. A failure of one does not stop the other.
  bool keep1 = view_.Checked(IDC_CID3v1);
  bool keep2 = view_.Checked(IDC_CID3v2);
  // Frames of an ID3v2.2 tag that ID3v2.3 cannot hold are lost only when the
  // user says so; otherwise nothing is written.
  if (keep2 && !id3v2_.FramesLostOnSave().empty()) {
    std::u16string ids;
    for (const std::string& id : id3v2_.FramesLostOnSave()) {
      ids += (ids.empty() ? u"" : u", ") + Utf8ToWide(id);
    }
    if (!view_.AskYesNo(kApplicationTitle,
                        u"The ID3v2.2 tag is saved as ID3v2.3, which has no place for these "
                        u"frames: " + ids + u".\nSave without them?")) {
      return;
    }
  }
  bool ok1 = WriteID3v1(keep1);
  bool ok2 = WriteID3v2(keep2);
  // The panel's player shows titles from the tags: it reads them again.
  if ((ok1 || ok2) && StartedByPanel(command_line_)) view_.AskPlayerToReadTitles();
  if (ok1 && ok2) {
    view_.Close();
    return;
  }
  // Ending as if the tags were saved would lose the edits silently: say what
  // failed and keep the window for another try or Cancel.
  std::u16string text;
  if (!ok1) text = FailureText(u"ID3v1", keep1, path_);
  if (!ok2) text += (text.empty() ? u"" : u"\n") + FailureText(u"ID3v2", keep2, path_);
  view_.ShowError(kErrorCaption, text);
}

void TForm1::CancelClick() { view_.Close(); }

void TForm1::GetMpegInfo() {
  TMPEGaudio audio;
  // A failed analysis leaves its reset values, which the lines show as they are.
  audio.Load(path_);
  std::string text;
  for (const std::string& line : MpegInfoLines(audio)) {
    if (!text.empty()) text += "\r\n";
    text += line;
  }
  view_.SetText(IDC_info, text);
}

std::vector<PictureInfo> TForm1::PictureInfos() const {
  std::vector<PictureInfo> infos;
  for (const Picture& p : pictures_) infos.push_back(p.Info);
  return infos;
}

void TForm1::ShowCover() {
  shown_ = CoverIndex(PictureInfos());
  shown_data_.clear();
  if (shown_ < 0) {
    view_.ShowPicture({});
    view_.SetText(IDC_PictureInfo, "No picture");
  } else {
    const Picture& p = pictures_[static_cast<size_t>(shown_)];
    std::optional<PixelSize> size;
    if (p.NewData) {
      shown_data_ = *p.NewData;
    } else if (std::optional<std::string> data = ReadPictureData(path_, p.Info)) {
      shown_data_ = std::move(*data);
    }
    // Bytes that cannot be shown stay in the tag as they are.
    size = view_.ShowPicture(shown_data_);
    view_.SetText(IDC_PictureInfo, PictureLine(p.Info.Type, size, p.Info.Bytes));
  }
  EnablePictureButtons();
}

void TForm1::EnablePictureButtons() {
  const bool on = view_.Checked(IDC_CID3v2);
  view_.SetEnabled(IDC_AddPicture, on);
  view_.SetEnabled(IDC_RemovePicture, on && shown_ >= 0);
  // Saving a shown picture to a file changes no tag.
  view_.SetEnabled(IDC_SavePicture, shown_ >= 0);
}

void TForm1::AddPictureClick() {
  const std::optional<std::string> file = view_.AskPictureToOpen();
  if (!file) return;
  std::string data;
  if (!ReadWholeFile(*file, data)) {
    view_.ShowError(kPictureCaption, u"Could not read " + Utf8ToWide(*file));
    return;
  }
  const std::string_view kind = ImageKindOf(data);
  if (kind.empty()) {
    view_.ShowError(kPictureCaption, Utf8ToWide(*file) + u" is no JPEG or PNG picture.");
    return;
  }
  // A picture cut short would go into the tag as it is, and show as nothing.
  if (!ImageLooksWhole(data)) {
    view_.ShowError(kPictureCaption, Utf8ToWide(*file) + u" is cut short: it is no whole JPEG or PNG picture.");
    return;
  }
  NewPicture picture;
  picture.Mime = std::string(kind);
  picture.Data = std::move(data);
  PictureInfo info;
  info.Index = -1;
  info.Mime = picture.Mime;
  info.Bytes = static_cast<int64_t>(picture.Data.size());
  if (shown_ >= 0) {
    // The shown picture is the first of its type: it is the one replaced.
    Picture& old = pictures_[static_cast<size_t>(shown_)];
    picture.Type = old.Info.Type;
    picture.Description = old.Info.Description;
    info.Type = picture.Type;
    info.Description = picture.Description;
    old = Picture{std::move(info), picture.Data};
  } else {
    picture.Type = kFrontCover;
    info.Type = kFrontCover;
    pictures_.push_back(Picture{std::move(info), picture.Data});
  }
  id3v2_.SetPicture(std::move(picture));
  ShowCover();
}

void TForm1::SavePictureClick() {
  if (shown_ < 0) return;
  const Picture& p = pictures_[static_cast<size_t>(shown_)];
  if (shown_data_.empty() && p.Info.Bytes > 0) {
    view_.ShowError(kPictureCaption, u"Could not read the picture from " + Utf8ToWide(path_));
    return;
  }
  const std::optional<std::string> file =
      view_.AskPictureToSave("cover" + PictureExtension(shown_data_, p.Info.Mime));
  if (!file) return;
  if (!WriteWholeFile(*file, shown_data_)) {
    view_.ShowError(kPictureCaption, u"Could not write " + Utf8ToWide(*file));
  }
}

void TForm1::RemovePictureClick() {
  if (shown_ < 0) return;
  // The shown picture is the first of its type: the removal takes it.
  id3v2_.RemovePicture(pictures_[static_cast<size_t>(shown_)].Info.Type);
  pictures_.erase(pictures_.begin() + shown_);
  ShowCover();
}

bool TForm1::WriteID3v1(bool keep) {
  if (keep) return id3v1_.Save(path_);
  if (id3v1_.Remove(path_)) return true;
  TID3v1 now;
  return now.Load(path_) && !now.Present;
}

bool TForm1::WriteID3v2(bool keep) {
  // The user has agreed to lose what FramesLostOnSave names.
  if (keep) return id3v2_.Save(path_, FrameLoss::Allow);
  // Remove answers false for a file that does not begin with "ID3"; there was
  // nothing to remove then.
  if (id3v2_.Remove(path_)) return true;
  TID3v2 now;
  return now.Load(path_) && !now.Present;
}

}  // namespace lirobox
