/*
 * Turns the questions and commands of PlayerLink into window messages and makes sense of the
 * answers. The virtual defaults here stand for a link that reaches no player; a derived link
 * supplies the real transport. Folder questions come back as an address, so the text is then
 * fetched from the player's memory, converted to UTF-8 and remembered for a time when the player
 * is silent. Commands sent through SendStartingPlayer may start the player, while the
 * optional-valued queries and edits go through Send and reach only a running one.
 */
#include "player/player_link.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/codepage.h"

namespace lirobox {
namespace {

// Windows never maps the first 64 KB of a process: an answer below this is
// a number, not an address.
constexpr uint64_t kLowestAddress = 0x10000;
constexpr uint64_t kPageBytes = 4096;

// The bytes of a zero-terminated text of unitBytes-byte units at `address`
// in the player's memory, the zero left out. Read page by page, so a text
// that ends just before an unreadable page is still read. nullopt when a
// page cannot be read before the zero or no zero comes within
// kMaxPlayerTextUnits units.
std::optional<std::string> ReadPlayerText(PlayerLink& link, uint64_t address, size_t unitBytes) {
  const size_t limit = kMaxPlayerTextUnits * unitBytes;
  std::string bytes;
  size_t scanned = 0;  // bytes of whole units already looked at
  while (bytes.size() < limit) {
    const uint64_t at = address + bytes.size();
    // Each read stops at a page boundary: at address 0x20FF0 the first chunk is 16 bytes, and the
    // next starts at 0x21000. One read across the boundary would fail whole if the second page
    // were unreadable.
    const size_t chunk = static_cast<size_t>(
        std::min<uint64_t>(limit - bytes.size(), kPageBytes - at % kPageBytes));
    const size_t old = bytes.size();
    bytes.resize(old + chunk);
    if (!link.ReadPlayerMemory(at, bytes.data() + old, chunk)) return std::nullopt;
    // `scanned` outlives the chunk, because a two-byte unit at an odd address can be split between
    // pages; its first byte waits here until the next chunk completes it.
    for (; scanned + unitBytes <= bytes.size(); scanned += unitBytes) {
      bool zero = true;
      // All bytes of the unit must be zero: in UTF-16 the letter A is 41 00, which must not end
      // the text.
      for (size_t i = 0; i < unitBytes; ++i) zero = zero && bytes[scanned + i] == '\0';
      if (zero) {
        bytes.resize(scanned);
        return bytes;
      }
    }
  }
  return std::nullopt;
}

std::optional<std::string> AskFolder(PlayerLink& link, int32_t command, bool wide) {
  const uint64_t address = link.SendIpcIfRunning(command);
  // Also catches the 0 that means no running player or no answer.
  if (address < kLowestAddress) return std::nullopt;
  std::optional<std::string> bytes = ReadPlayerText(link, address, wide ? 2 : 1);
  if (!bytes || bytes->empty()) return std::nullopt;
  std::string folder;
  if (wide) {
    std::u16string units(bytes->size() / 2, u'\0');
    std::memcpy(units.data(), bytes->data(), units.size() * 2);
    folder = WideToUtf8(units);
  } else {
    folder = AnsiToUtf8(*bytes);
  }
  // Callers append a file name directly, so "C:\Music" must become "C:\Music\".
  if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

}  // namespace

uint64_t PlayerLink::SendIpcIfRunning(int32_t) { return 0; }

std::optional<int64_t> PlayerLink::Send(PlayerWindow, uint32_t, uint64_t, int64_t) {
  return std::nullopt;
}

std::optional<int64_t> PlayerLink::SendCopyData(PlayerWindow, uint64_t, const void*, size_t) {
  return std::nullopt;
}

bool PlayerLink::ReadPlayerMemory(uint64_t, void*, size_t) { return false; }

std::string PlayerLink::PlaylistFolder(const std::string& programFolder) {
  // A player that does not answer now keeps its playlist where it did.
  if (NotAnswering() && !lastFolder_.empty()) return lastFolder_;
  struct Question {
    int32_t command;
    bool wide;
  };
  // Once a question times out, the link sends nothing more, so the remaining ones fail without
  // waiting.
  for (Question q : {Question{IPC_GETM3UDIRECTORYW, true}, Question{IPC_GETM3UDIRECTORY, false},
                     Question{IPC_GETINIDIRECTORY, false}}) {
    if (std::optional<std::string> folder = AskFolder(*this, q.command, q.wide)) {
      lastFolder_ = *folder;
      return *folder;
    }
  }
  // Checked again because the player may have stopped answering during the questions above.
  if (NotAnswering() && !lastFolder_.empty()) return lastFolder_;
  // Forgets the old folder, so a later timeout cannot bring back one that no longer holds.
  lastFolder_.clear();
  return programFolder;
}

int32_t PlayerLink::WritePlaylist() { return SendStartingPlayer(WM_WA_IPC, 0, IPC_WRITEPLAYLIST); }

void PlayerLink::ClearPlaylist() { SendStartingPlayer(WM_WA_IPC, 0, IPC_DELETE); }

void PlayerLink::SetPlaylistPos(int32_t position) { SendStartingPlayer(WM_WA_IPC, position, IPC_SETPLAYLISTPOS); }

int32_t PlayerLink::GetListLength() { return SendStartingPlayer(WM_WA_IPC, 0, IPC_GETLISTLENGTH); }

void PlayerLink::Stop() { SendStartingPlayer(kWmCommand, WINAMP_BUTTON4, 0); }

void PlayerLink::Play() { SendStartingPlayer(kWmCommand, WINAMP_BUTTON2, 0); }

bool PlayerLink::HasPlaylistWindow() {
  std::optional<int64_t> w = Send(PlayerWindow::Main, WM_WA_IPC, IPC_GETWND_PE, IPC_GETWND);
  return w && *w != 0;
}

std::optional<int32_t> PlayerLink::PlaylistCount() {
  // The playlist window takes the command in wParam and its argument in lParam, the reverse of the
  // main window.
  std::optional<int64_t> n = Send(PlayerWindow::Playlist, WM_WA_IPC, IPC_PE_GETINDEXTOTAL, 0);
  if (!n) return std::nullopt;
  return static_cast<int32_t>(*n);
}

bool PlayerLink::DeleteAt(int32_t index) {
  // True means only that the message was answered; the answer itself is not looked at.
  return Send(PlayerWindow::Playlist, WM_WA_IPC, IPC_PE_DELETEINDEX, index).has_value();
}

std::optional<bool> PlayerLink::ChangedSinceMark() {
  std::optional<int64_t> dirty = Send(PlayerWindow::Playlist, WM_WA_IPC, IPC_PE_GETDIRTY, 0);
  if (!dirty) return std::nullopt;
  return static_cast<int32_t>(*dirty) != 0;
}

bool PlayerLink::ClearChangedMark() {
  return Send(PlayerWindow::Playlist, WM_WA_IPC, IPC_PE_SETCLEAN, 0).has_value();
}

std::optional<int32_t> PlayerLink::CurrentIndex() {
  std::optional<int64_t> i = Send(PlayerWindow::Main, WM_WA_IPC, 0, IPC_GETLISTPOS);
  if (!i) return std::nullopt;
  return static_cast<int32_t>(*i);
}

void PlayerLink::ReadTitlesAgain() { Send(PlayerWindow::Main, WM_WA_IPC, 0, IPC_REFRESHPLCACHE); }

std::optional<int32_t> PlayerLink::PlayState() {
  std::optional<int64_t> state = Send(PlayerWindow::Main, WM_WA_IPC, 0, IPC_ISPLAYING);
  if (!state) return std::nullopt;
  return static_cast<int32_t>(*state);
}

bool PlayerLink::AppendFile(const std::string& utf8Path) {
  std::u16string wide = Utf8ToWide(utf8Path);
  // The zero travels with the name: "a.mp3" is sent as 6 units, 12 bytes.
  wide.push_back(u'\0');
  std::optional<int64_t> r =
      SendCopyData(PlayerWindow::Main, kCopyDataEnqueueFileW, wide.data(), wide.size() * 2);
  return r && *r != 0;
}

std::string StartCommandLine(const std::string& winampExe) { return "\"" + winampExe + "\""; }

std::string AddCommandLine(const std::string& winampExe, const std::string& m3uPath) {
  return StartCommandLine(winampExe) + " /ADD \"" + m3uPath + "\"";
}

}  // namespace lirobox
