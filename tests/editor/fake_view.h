#pragma once
// A TagView without a window: every control is a record that the tests read
// and set (texts in UTF-8, as the window gives and takes them), and the error
// boxes and the Close call are recorded.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/image_kind.h"
#include "editor/form_logic.h"
#include "editor/resource.h"

namespace lirobox::testing {

class FakeView final : public TagView {
 public:
  struct Control {
    std::string text;
    bool checked = false;
    bool enabled = true;
    std::vector<std::string> entries;
    int selection = -1;
  };
  struct Box {
    std::u16string caption, text;
  };

  // A drop-down list without an edit field shows its selected entry.
  std::string Text(int id) const override {
    const Control& c = At(id);
    if (id == IDC_CBGenre1)
      return c.selection >= 0 ? c.entries.at(static_cast<size_t>(c.selection)) : "";
    return c.text;
  }
  void SetText(int id, std::string_view text) override { controls[id].text = std::string(text); }
  bool Checked(int id) const override { return At(id).checked; }
  void SetChecked(int id, bool checked) override { controls[id].checked = checked; }
  void SetEnabled(int id, bool enabled) override { controls[id].enabled = enabled; }
  void SetEntries(int id, const std::vector<std::string>& entries) override {
    controls[id].entries = entries;
    controls[id].selection = -1;
  }
  int Selection(int id) const override { return At(id).selection; }
  void SetSelection(int id, int index) override {
    Control& c = controls[id];
    c.selection = index >= 0 && static_cast<size_t>(index) < c.entries.size() ? index : -1;
  }
  void SetCaption(std::u16string_view text) override { caption = std::u16string(text); }
  void ShowError(std::u16string_view cap, std::u16string_view text) override {
    errors.push_back({std::u16string(cap), std::u16string(text)});
  }
  bool AskYesNo(std::u16string_view cap, std::u16string_view text) override {
    questions.push_back({std::u16string(cap), std::u16string(text)});
    return answer_yes;
  }
  // Stands in for the decoder: a whole JPEG or PNG shows with the size its
  // header gives (PNG: IHDR; JPEG: the first start-of-frame marker).
  std::optional<PixelSize> ShowPicture(std::string_view bytes) override {
    shownPictures.emplace_back(bytes);
    picture.reset();
    if (bytes.empty() || !ImageLooksWhole(bytes)) return std::nullopt;
    auto byte = [&](size_t at) { return static_cast<unsigned char>(bytes[at]); };
    if (ImageKindOf(bytes) == "image/png") {
      picture = PixelSize{(byte(18) << 8) | byte(19), (byte(22) << 8) | byte(23)};
    } else {
      for (size_t at = 2; at + 9 < bytes.size();) {
        if (byte(at) != 0xFF) return std::nullopt;
        const unsigned marker = byte(at + 1);
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
          picture = PixelSize{(byte(at + 7) << 8) | byte(at + 8), (byte(at + 5) << 8) | byte(at + 6)};
          break;
        }
        at += 2 + ((byte(at + 2) << 8) | byte(at + 3));
      }
    }
    return picture;
  }
  std::optional<std::string> AskPictureToOpen() override {
    ++openAsked;
    return openAnswer;
  }
  std::optional<std::string> AskPictureToSave(std::string_view name) override {
    saveProposed.emplace_back(name);
    return saveAnswer;
  }
  void Close() override { ++closed; }
  void AskPlayerToReadTitles() override { ++titlesAsked; }

  // A click on a check box as the window delivers it: the state flips first.
  void Toggle(int id) { controls[id].checked = !controls[id].checked; }

  std::map<int, Control> controls;
  std::u16string caption;
  std::vector<Box> errors;
  std::vector<Box> questions;
  bool answer_yes = false;  // the answer to every question
  int closed = 0;
  int titlesAsked = 0;
  // The pictures shown, in order (empty: the box cleared); the size of the
  // one on show, nothing when it could not be shown.
  std::vector<std::string> shownPictures;
  std::optional<PixelSize> picture;
  // The file dialogs' answers, and what they were asked.
  std::optional<std::string> openAnswer;
  std::optional<std::string> saveAnswer;
  int openAsked = 0;
  std::vector<std::string> saveProposed;

 private:
  const Control& At(int id) const {
    static const Control kEmpty;
    auto it = controls.find(id);
    return it == controls.end() ? kEmpty : it->second;
  }
};

}  // namespace lirobox::testing
