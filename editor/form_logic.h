#pragma once
// The behaviour of lirotag's window, kept apart from Win32: start-up from the
// command line, the enabling rule of the two tag check boxes, the copy
// buttons, the MPEG information lines and "Update". TForm1 talks to its window
// only through TagView, so the whole of it runs natively against a fake view;
// main_win.cpp implements TagView over the real dialog controls.
//
// Texts of controls are UTF-8, so any text shows and can be typed whatever
// the ANSI code page: the ID3v2 fields go through the tag's UTF-8 getters and
// setters, the ID3v1 fields through the code page (a character it lacks is
// saved as '?'). The caption and the error boxes are UTF-16.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/path_parts.h"  // HasMp3Extension
#include "metadata/id3v1.h"     // FindGenre, ID3v1Text
#include "metadata/id3v2.h"
#include "metadata/id3v2_pictures.h"
#include "metadata/mpeg_audio.h"

namespace lirobox {

// The size of a picture in pixels.
struct PixelSize {
  int Width = 0;
  int Height = 0;
  bool operator==(const PixelSize&) const = default;
};

// The window as the form logic sees it. Control ids are the IDC_ values of
// editor/resource.h.
class TagView {
 public:
  virtual ~TagView() = default;

  virtual std::string Text(int id) const = 0;
  virtual void SetText(int id, std::string_view text) = 0;
  virtual bool Checked(int id) const = 0;
  virtual void SetChecked(int id, bool checked) = 0;
  virtual void SetEnabled(int id, bool enabled) = 0;
  // Replaces the entries of a combo box.
  virtual void SetEntries(int id, const std::vector<std::string>& entries) = 0;
  // The selected entry of a combo box, -1 when none is selected.
  virtual int Selection(int id) const = 0;
  // Selects an entry; -1 clears the selection.
  virtual void SetSelection(int id, int index) = 0;
  virtual void SetCaption(std::u16string_view caption) = 0;
  // A modal box with an error icon and an OK button.
  virtual void ShowError(std::u16string_view caption, std::u16string_view text) = 0;
  // A question with Yes and No; true for Yes.
  virtual bool AskYesNo(std::u16string_view caption, std::u16string_view text) = 0;
  // Shows a picture in the picture box (IDC_Picture), scaled to fit: its
  // size in pixels, or nothing when the bytes cannot be decoded (the box is
  // then empty). Empty bytes clear the box.
  virtual std::optional<PixelSize> ShowPicture(std::string_view bytes) = 0;
  // The file dialogs of the picture buttons: the path chosen (UTF-8), nothing
  // when the user cancels. The save dialog proposes `name`.
  virtual std::optional<std::string> AskPictureToOpen() = 0;
  virtual std::optional<std::string> AskPictureToSave(std::string_view name) = 0;
  // Asks the media player, when it runs, to read its playlist's titles
  // again (after a save of tags it may show).
  virtual void AskPlayerToReadTitles() = 0;
  // Ends the program once control returns to the event loop.
  virtual void Close() = 0;
};

// The file path from the whole command line (UTF-8, as the window takes it
// from the wide command line): drop everything up to and including the first
// double quote, then up to and including the next one, then one more
// character. Covers `"C:\prog.exe" C:\My Song.mp3` and the plugin's
// `\C:\My Song.mp3`. The path is UTF-8, the file layer's path form.
std::string PathFromCommandLine(std::string_view command_line);

// Whether the command line is the panel's: the entry's remote name alone,
// `\C:\My Song.mp3` (a program started any other way has its own name first).
bool StartedByPanel(std::string_view command_line);

// The window TForm1: the handlers of its controls.
class TForm1 {
 public:
  TForm1(TagView& view, std::string command_line);

  // Start-up: path, extension test, both tags into the window, caption, MPEG
  // information. Closes the view when the path is no ".mp3" path or a tag
  // cannot be read.
  void FormCreate();
  // Enabling rule: the inputs of a tag group follow its check box.
  void CID3v1Click();
  void CID3v2Click();
  // "Copy to ID3v2 ->" and "<- Copy to ID3v1".
  void Button1Click();
  void Button2Click();
  // Takes the window into both tags, writes or removes each as its check box
  // says and closes the view; on a bad ID3v1 track number or a failed write it
  // shows an error box and leaves the window open.
  void UpdateClick();
  void CancelClick();
  // Fills the memo `info`.
  void GetMpegInfo();

  // The picture buttons. The box shows the cover (CoverIndex): "Add/Replace
  // picture..." puts a JPEG or PNG file in place of the shown picture (its
  // type and description kept), or in as the front cover when there is none;
  // "Save picture..." writes the shown picture's bytes to a file; "Remove
  // picture" takes the shown picture out and shows the next cover. The
  // changes are edits of the ID3v2 tag that "Update" writes with the fields;
  // "Cancel" drops them.
  void AddPictureClick();
  void SavePictureClick();
  void RemovePictureClick();

  const std::string& Path() const { return path_; }

 private:
  // Save or Remove of one tag; true when the file ends up as the check box
  // asks. A Remove that answers false counts as done when the file has no such
  // tag to remove.
  bool WriteID3v1(bool keep);
  bool WriteID3v2(bool keep);

  // One picture of the tag as the window has it: as listed from the file,
  // or put in by the user (then its bytes are here).
  struct Picture {
    PictureInfo Info;
    std::optional<std::string> NewData;
  };
  // Shows the cover of `pictures_` with its line, and the buttons' state.
  void ShowCover();
  void EnablePictureButtons();
  std::vector<PictureInfo> PictureInfos() const;

  TagView& view_;
  std::string command_line_;
  std::string path_;
  TID3v1 id3v1_;
  TID3v2 id3v2_;
  // The ID3v2 track as loaded: what an unreadable Enum2 leaves in the tag,
  // also on a second "Update" after a failed write.
  uint16_t loaded_track2_ = 0;
  std::vector<Picture> pictures_;
  // The picture shown (an index into pictures_, -1 for none) and its bytes,
  // read when it was shown.
  int shown_ = -1;
  std::string shown_data_;
};

// "Front cover, 600 x 600, 48,213 bytes"; "Front cover, cannot show, 48,213
// bytes" without a size.
std::string PictureLine(uint8_t type, std::optional<PixelSize> size, int64_t bytes);

}  // namespace lirobox
