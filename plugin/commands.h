#pragma once
// The panel's commands (FsExecuteFile): "open" plays an entry, "properties"
// starts the tag editor on an entry or settings.exe on the root, and the
// command line's "quote save" (copy the player's playlist into a folder the
// user picks) and "quote about". Each look-up reads the player's playlist
// file through its own view of it.

#include <cstdint>
#include <deque>
#include <string>

#include "plugin/panel_context.h"

namespace lirobox {

class Commands {
 public:
  explicit Commands(PanelContext& panel) : panel_(panel) {}
  Commands(const Commands&) = delete;
  Commands& operator=(const Commands&) = delete;

  // FsExecuteFile. The commands on an entry ("open", "properties") run only
  // when the last listing was of the root (listedRoot).
  int32_t Execute(const std::string& remoteName, const std::string& verb, bool listedRoot);

  // The text of the "about" box.
  static std::string AboutText();

  // The files last handed to the tag editor ("properties"), newest last, at
  // most kEditedKept: a save there changes what the columns show.
  const std::deque<std::string>& FilesGivenToEditor() const { return givenToEditor_; }
  static constexpr std::size_t kEditedKept = 32;

 private:
  PanelContext& panel_;
  std::deque<std::string> givenToEditor_;
};

}  // namespace lirobox
