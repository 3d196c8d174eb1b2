#include "plugin/plugin_core.h"

#include <algorithm>
#include <thread>

#include "lirobox_version.h"
#include "base/codepage.h"
#include "plugin/wfx.h"

namespace lirobox {
namespace {

constexpr char kRoot[] = "\\";
constexpr char kCaption[] = "Lirobox";
constexpr char kSettingsMissing[] = "Main ini file not found or have incorrect Winamp path.";
constexpr char kSavedName[] = "Lirobox.m3u";
constexpr char kSavedUtf8Name[] = "Lirobox.m3u8";
constexpr char kPlaylistUnreadable[] = "The player's playlist could not be read: ";
constexpr char kSaveTitle[] = "Save playlist";
constexpr std::string_view kQuote = "quote ";

// Stands in for the player while the settings are missing: WinampExe is then
// a bare "winamp.exe", and starting that would run whatever program of that
// name lies in the host's current folder.
class NoPlayer final : public PlayerLink {
 public:
  bool WinampRunning() override { return false; }
  int32_t SendWinamp(uint32_t, int32_t, int32_t) override { return -1; }
  void AddToPlaylist(const std::string&) override {}
};

// The remote name without its leading backslash.
std::string EntryPath(const std::string& remoteName) {
  return remoteName.empty() ? remoteName : remoteName.substr(1);
}

// The command of a verb: lower-cased, every "quote " removed.
std::string CommandOf(const std::string& verb) {
  std::string command = LowerAscii(verb);
  for (std::size_t at; (at = command.find(kQuote)) != std::string::npos;) {
    command.erase(at, kQuote.size());
  }
  return command;
}

}  // namespace

Plugin::Plugin(PluginPlatform& platform) : platform_(platform) {}

Plugin::~Plugin() { EndListing(); }

std::string Plugin::AboutText() {
  return std::string("Lirobox ") + LIROBOX_VERSION +
         "\nShows Winamp's playlist as a folder: copy files in to add them, delete entries to "
         "remove them, open an entry to play it.";
}

PlayerLink& Plugin::Player() {
  static NoPlayer none;
  if (!Settings.Valid) return none;
  return platform_.Player(Settings.WinampExe);
}

void Plugin::LoadSettings() { Settings = platform_.LoadSettings(); }

PlayerPlaylist Plugin::PlaylistFile() {
  return PlayerPlaylistFile(Player().PlaylistFolder(Settings.WinampFolder));
}

void Plugin::BindPlaylist() { PlaylistIn.Bind(PlaylistFile()); }

std::string Plugin::AsInPlaylist(const std::string& name) const {
  if (PlaylistIn.Text() == PlaylistText::Utf8) return name;
  // A name the code page cannot hold matches no line of an ANSI file.
  const std::string ansi = Utf8ToAnsi(name);
  if (ansi.size() <= kMaxLineBytes || AnsiToUtf8(ansi) != name) return name;
  return AnsiToUtf8(ansi.substr(0, kMaxLineBytes));
}

std::optional<std::string> Plugin::WriteWorkPlaylist(const std::vector<std::string>& lines) {
  const bool utf8 = !std::all_of(lines.begin(), lines.end(), FitsCodePage);
  const std::string path = Settings.TempPlaylist + (utf8 ? std::string(1, kUtf8Suffix) : "");
  PlaylistWriter out;
  bool ok = out.Create(path);
  for (std::size_t i = 0; ok && i < lines.size(); ++i) {
    ok = out.WriteLine(utf8 ? lines[i] : Utf8ToAnsi(lines[i]));
  }
  ok = out.Close() && ok;
  if (!ok) {
    DeleteFileAt(path);
    return std::nullopt;
  }
  return path;
}

void Plugin::DeleteWorkPlaylists() {
  DeleteFileAt(Settings.TempPlaylist);
  DeleteFileAt(Settings.TempPlaylist + kUtf8Suffix);
}

void Plugin::StartSettingsProgram() {
  platform_.StartProgram(FolderOf(platform_.PluginPath()) + "settings.exe", "");
}

int32_t Plugin::FsInit(int32_t pluginNr) {
  PluginNumber = pluginNr;
  LoadSettings();
  return 0;
}

// ---- Listing ----

// The next entry with a path. An empty path (a blank line, or an information
// line at the end of the file) names no file and is not listed; the host
// sees a name only up to its first zero byte.
bool Plugin::NextEntry(std::string& path) {
  for (;;) {
    if (PlaylistIn.AtEnd()) return false;
    if (!PlaylistIn.ReadEntry(path)) return false;
    path.resize(std::min(path.size(), path.find('\0')));
    if (!path.empty()) {
      std::lock_guard lock(positionsMutex_);
      positions_.emplace(path, ++entriesRead_);
      return true;
    }
  }
}

int32_t Plugin::PositionOf(const std::string& path) {
  std::lock_guard lock(positionsMutex_);
  auto it = positions_.find(path);
  return it == positions_.end() ? 0 : it->second;
}

int32_t Plugin::DefaultListingWorkers() {
  return static_cast<int32_t>(std::min(std::thread::hardware_concurrency(), 4u));
}

void Plugin::PrepareEntry(std::size_t index) {
  ListedEntry& entry = listed_[index];
  FindRecord facts;
  if (platform_.FillFindData(entry.path, facts)) {
    entry.stamp.size = static_cast<int64_t>((uint64_t{facts.SizeHigh} << 32) | facts.SizeLow);
    entry.stamp.write_time = static_cast<int64_t>(facts.LastWriteTime);
  } else {
    facts = FindRecord{};  // a file Windows cannot find keeps all fields zero
  }
  entry.facts = std::move(facts);
  if (analyseAhead_.load(std::memory_order_relaxed)) entry.playSeconds = PlaySeconds(index);
}

// The file data names the version of the file, so an unchanged file is
// answered without asking the file system again.
uint32_t Plugin::PlaySeconds(std::size_t index) {
  ListedEntry& entry = listed_[index];
  if (index < lastTimed_.size()) {
    const TimedEntry& last = lastTimed_[index];
    if (last.analysis && last.analysis->stamp == entry.stamp && last.path == entry.path) {
      entry.analysis = last.analysis;
    }
  }
  if (!entry.analysis) entry.analysis = Columns.Cache().Get(entry.path, entry.stamp);
  return WholeSeconds(entry.analysis->duration);
}

void Plugin::FillEntry(std::size_t index, FindRecord& findData, bool report) {
  const uint8_t mode = Settings.DisplayMode;
  if (mode == 2 && report) {
    ++ListedCount;
    int32_t percent = ProgressPercent(ListedCount, ListLength);
    const std::string& path = listed_[index].path;
    if (platform_.Progress(PluginNumber, path, "Lirobox" + path, percent) == 1) {
      // The rest of this listing shows file sizes; this entry is still
      // finished with its play time.
      Settings.DisplayMode = 1;
      analyseAhead_ = false;
    }
  } else if (report) {
    ++ListedCount;
  }

  ListedEntry& entry = listed_[index];
  FindRecord record;
  if (mode == 1 || mode == 2) {
    ahead_.Await(index);
    if (mode == 2 && !entry.playSeconds) entry.playSeconds = PlaySeconds(index);
    record = std::move(entry.facts);
    record.FromFile = true;
    if (mode == 2) {
      record.SizeHigh = 0;
      record.SizeLow = *entry.playSeconds;
    }
  }
  // Mode 0, and any mode without a listing form of its own: the name only.
  record.FileName = entry.path;  // the entry keeps it for the next listing
  findData = std::move(record);
}

void Plugin::ForgetAnalyses() {
  Columns.Cache().Clear();
  lastTimed_.clear();
}

void Plugin::EndListing() {
  ahead_.Stop();
  analyseAhead_ = false;
  if (timedListing_) {
    lastTimed_.clear();
    lastTimed_.reserve(listed_.size());
    for (ListedEntry& e : listed_) lastTimed_.push_back({std::move(e.path), std::move(e.analysis)});
  }
  timedListing_ = false;
  listed_.clear();
  nextListed_ = 0;
}

bool Plugin::FsFindFirst(const std::string& path, FindRecord& findData) {
  EndListing();
  LoadSettings();
  CurrentPath = CapText(path);
  PlaylistIn.Close();
  if (!Settings.Valid) {
    platform_.ShowInformation(kSettingsMissing, kCaption);
    StartSettingsProgram();
    return false;
  }
  const PlayerPlaylist playlist = PlaylistFile();
  if (!FileExists(playlist.path)) return false;
  if (CurrentPath != kRoot) return false;

  {
    std::lock_guard lock(positionsMutex_);
    positions_.clear();
    entriesRead_ = 0;
  }
  PlaylistIn.Bind(playlist);
  std::string header;
  if (!PlaylistIn.Open() || !PlaylistIn.ReadLine(header)) {
    PlaylistIn.Close();
    return false;
  }
  // The whole playlist at once (up to the end or a read error), so that the
  // workers can run ahead.
  for (std::string entry; NextEntry(entry);) listed_.emplace_back().path = std::move(entry);
  PlaylistIn.Close();
  const uint8_t mode = Settings.DisplayMode;
  if (mode == 1 || mode == 2) {
    analyseAhead_ = mode == 2;
    timedListing_ = mode == 2;
    ahead_.Start(listed_.size(), std::max(ListingWorkers, 0), kListingWindow,
                 [this](std::size_t index) { PrepareEntry(index); });
  }
  ListLength = Player().GetListLength();
  ListedCount = 1;
  if (listed_.empty()) return false;  // an empty playlist
  FillEntry(nextListed_++, findData, false);
  return true;
}

bool Plugin::FsFindNext(FindRecord& findData) {
  if (CurrentPath != kRoot || nextListed_ >= listed_.size()) return false;
  FillEntry(nextListed_++, findData, true);
  return true;
}

int32_t Plugin::FsFindClose() {
  if (CurrentPath == kRoot) PlaylistIn.Close();
  EndListing();
  return 0;
}

// ---- Columns ----

int32_t Plugin::FsContentGetValue(const std::string& remoteName, int32_t fieldIndex,
                                  TextUnits units, void* fieldValue, int32_t maxlen,
                                  int32_t flags) {
  const std::string path = EntryPath(remoteName);
  return Columns.Get(path, fieldIndex, kPanelFieldCount, units, fieldValue, maxlen, flags,
                     PanelEntry{PositionOf(path)});
}

void Plugin::FsContentStopGetValue(const std::string& remoteName) {
  Columns.Stop(EntryPath(remoteName));
}

// ---- Add and delete ----

void Plugin::FsStatusInfo(int32_t infoStartEnd, int32_t infoOperation) {
  if (infoStartEnd == FS_STATUS_START) {
    switch (infoOperation) {
      case FS_STATUS_OP_LIST:
      case FS_STATUS_OP_GET_SINGLE:
      case FS_STATUS_OP_GET_MULTI:
        Player().WritePlaylist();
        break;
      case FS_STATUS_OP_PUT_MULTI:
        OpenAdd();
        break;
      case FS_STATUS_OP_DELETE:
        OpenDelete();
        break;
      default:
        break;
    }
  } else if (infoStartEnd == FS_STATUS_END) {
    if (infoOperation == FS_STATUS_OP_PUT_MULTI) FinishAdd();
    if (infoOperation == FS_STATUS_OP_DELETE) FinishDelete();
  }
}

void Plugin::OpenAdd() {
  AdditionsOut.Close();
  addedLines_.clear();
  addNeedsUtf8_ = false;
  addState_ = AdditionsOut.Create(Settings.TempPlaylist) ? AddState::Open : AddState::Broken;
}

void Plugin::AbandonAdd() {
  if (addState_ == AddState::Open) {
    AdditionsOut.Close();
    DeleteWorkPlaylists();
  }
  addedLines_.clear();
  addState_ = AddState::None;
}

void Plugin::FinishAdd() {
  // Nothing is handed to the player when the work playlist is not complete.
  if (addState_ != AddState::Open || !AdditionsOut.Close()) {
    AbandonAdd();
    return;
  }
  // A name the code page cannot hold goes to the player in a UTF-8 playlist.
  std::optional<std::string> handed = Settings.TempPlaylist;
  if (addNeedsUtf8_) handed = WriteWorkPlaylist(addedLines_);
  if (!handed) {
    AbandonAdd();
    return;
  }
  addState_ = AddState::None;
  addedLines_.clear();
  PlayerLink& player = Player();
  player.AddToPlaylist(*handed);
  player.WritePlaylist();
  DeleteWorkPlaylists();
  platform_.RefreshPanel();
}

std::optional<bool> Plugin::Accepts(const std::string& localName) {
  if (Settings.DisableMulti) {
    BindPlaylist();
    std::optional<int32_t> index = FindEntry(PlaylistIn, AsInPlaylist(localName));
    PlaylistIn.Close();
    if (!index) return std::nullopt;
    if (*index != -1) return false;  // the playlist already holds this path
  }
  return CheckExtension(Settings.ExtFilter, ExtensionOf(localName));
}

int32_t Plugin::FsPutFile(const std::string& localName) {
  std::optional<bool> accepted = Accepts(localName);
  if (!accepted) return FS_FILE_WRITEERROR;
  if (!*accepted) return FS_FILE_OK;
  const std::string& path = localName;

  // Outside an add (a single copy) the file is added on its own. A missing
  // file is left out silently when dead entries are blocked.
  const bool single = addState_ == AddState::None;
  const bool missing = Settings.BlockDead && !FileExists(path);
  if (single) {
    if (missing) return FS_FILE_OK;
    OpenAdd();
  }
  int32_t result = FS_FILE_OK;
  if (addState_ != AddState::Open || (!missing && !AdditionsOut.WriteLine(Utf8ToAnsi(path)))) {
    result = FS_FILE_WRITEERROR;
  } else if (!missing) {
    addedLines_.push_back(path);
    addNeedsUtf8_ = addNeedsUtf8_ || !FitsCodePage(path);
  }
  if (single) {
    if (result == FS_FILE_OK) {
      FinishAdd();
    } else {
      AbandonAdd();
    }
  }
  return result;
}

int32_t Plugin::FsGetFile() { return FS_FILE_NOTSUPPORTED; }

void Plugin::OpenDelete() {
  DropDelete();
  PlayerLink& player = Player();
  // The folder is asked of the running player: one not running yet is
  // started first, as the request below would start it.
  if (!player.WinampRunning()) player.GetListLength();
  const std::string folder = player.PlaylistFolder(Settings.WinampFolder);
  // The player's playlist is reloaded only from a file written for this
  // request: an older one (left by another player, or in a folder the
  // player no longer uses) would replace the user's playlist.
  const std::string files[] = {folder + kWinampPlaylistName, folder + kWinampPlaylistUtf8Name};
  std::optional<uint64_t> before[2];
  for (int i = 0; i < 2; ++i) {
    before[i] = platform_.FileWriteTime(files[i]);
    if (before[i]) platform_.WaitPast(*before[i]);
  }
  SavedPosition = player.WritePlaylist();
  DeleteSet.emplace();
  const PlayerPlaylist now = PlayerPlaylistFile(folder);
  const std::optional<uint64_t> after = platform_.FileWriteTime(now.path);
  const std::optional<uint64_t>& old = before[now.utf8 ? 1 : 0];
  playlistWritten_ = after && (!old || *after > *old);
  PlaylistIn.Bind(now);
}

void Plugin::DropDelete() {
  DeleteSet.reset();
  deleteSnapshot_.Clear();
  snapshotRead_ = false;
  playlistWritten_ = false;
}

bool Plugin::FsDeleteFile(const std::string& remoteName) {
  // Outside a delete (a single entry) the entry is deleted on its own.
  const bool single = !DeleteSet.has_value();
  if (single) OpenDelete();
  // The playlist file is read once per delete, at its first look-up.
  if (!snapshotRead_ && playlistWritten_) snapshotRead_ = deleteSnapshot_.Load(PlaylistIn);
  bool ok = snapshotRead_;
  if (ok) {
    int32_t index = deleteSnapshot_.TakeEntry(AsInPlaylist(EntryPath(remoteName)));
    if (index != -1) DeleteSet->Add(index);
  }
  if (single) FinishDelete();
  return ok;
}

void Plugin::FinishDelete() {
  if (!DeleteSet) return;
  if (!playlistWritten_) {
    // Nothing more is sent to the player; the user learns why.
    PlaylistIn.Close();
    platform_.ShowInformation(kPlaylistUnreadable + PlaylistIn.Path(), kCaption);
    DropDelete();
    return;
  }
  if (!snapshotRead_) snapshotRead_ = deleteSnapshot_.Load(PlaylistIn);
  PlaylistIn.Close();
  // Without a readable playlist or a written work playlist the player's
  // playlist is left as it is: clearing it now would lose it.
  std::vector<int32_t> deleted;
  std::optional<std::string> work;
  if (snapshotRead_) {
    deleted = SortedIndices(*DeleteSet, deleteSnapshot_.Count());
    std::vector<std::string> lines;
    auto next = deleted.begin();
    for (int32_t i = 0; i < deleteSnapshot_.Count(); ++i) {
      if (next != deleted.end() && *next == i) {
        ++next;
        continue;
      }
      const PlaylistEntry& e = deleteSnapshot_.Entry(i);
      if (e.hasInfo) lines.push_back(e.info);
      lines.push_back(e.path);
    }
    work = WriteWorkPlaylist(lines);
  }
  if (work) {
    const int32_t newLength = deleteSnapshot_.Count() - static_cast<int32_t>(deleted.size());
    PlayerLink& player = Player();
    player.ClearPlaylist();
    player.WritePlaylist();
    player.AddToPlaylist(*work);
    player.SetPlaylistPos(RestoredPosition(SavedPosition, deleted, newLength));
    player.WritePlaylist();
    DeleteWorkPlaylists();
    platform_.RefreshPanel();
  }
  DropDelete();
}

// ---- Commands ----

int32_t Plugin::FsExecuteFile(const std::string& remoteName, const std::string& verb) {
  int32_t result = FS_EXEC_OK;
  if (!Settings.Valid) return FS_EXEC_ERROR;

  const std::string command = CommandOf(verb);
  if (command == "save") {
    Player().WritePlaylist();
    std::string folder = platform_.BrowseForFolder(kSaveTitle);
    if (folder != "?") {
      if (!folder.ends_with('\\')) folder += '\\';
      // The copy keeps the source's form: a UTF-8 playlist is saved as .m3u8.
      const PlayerPlaylist source = PlaylistFile();
      // A copy that fails (a read-only Lirobox.m3u, a full disk) is an error
      // the file manager shows; the file there stays as it was.
      const std::string target = folder + (source.utf8 ? kSavedUtf8Name : kSavedName);
      if (!platform_.CopyFileOver(source.path, target)) result = FS_EXEC_ERROR;
    }
  } else if (command == "about") {
    platform_.ShowInformation(AboutText(), kCaption);
  }

  if (remoteName == kRoot && verb == "properties") {
    if (Settings.SettingsPath.empty()) return FS_EXEC_ERROR;
    // SettingsPath is only the switch: the program is the one beside the plugin.
    StartSettingsProgram();
    return FS_EXEC_OK;
  }
  if (CurrentPath != kRoot) return result;

  if (verb == "open") {
    PlayerLink& player = Player();
    player.WritePlaylist();
    BindPlaylist();
    std::optional<int32_t> index = FindEntry(PlaylistIn, AsInPlaylist(EntryPath(remoteName)));
    PlaylistIn.Close();
    if (!index) return result;  // unreadable playlist: nothing is sent
    player.SetPlaylistPos(*index);
    player.Stop();
    player.Play();
  } else if (verb == "properties") {
    // The editor takes the remote name itself, leading backslash included.
    if (!Settings.EditorPath.empty()) platform_.StartProgram(Settings.EditorPath, remoteName);
  }
  return result;
}

}  // namespace lirobox
