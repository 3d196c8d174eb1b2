#pragma once
// A TagView without a window: every control is a record that the tests read
// and set (texts in UTF-8, as the window gives and takes them), and the error
// boxes and the Close call are recorded.
#include <map>
#include <string>
#include <vector>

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

 private:
  const Control& At(int id) const {
    static const Control kEmpty;
    auto it = controls.find(id);
    return it == controls.end() ? kEmpty : it->second;
  }
};

}  // namespace lirobox::testing
