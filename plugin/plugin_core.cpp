/*
 * Carries the file manager's calls to the listing, the column values and edits, and the add,
 * delete, copy and command objects, which share one panel context. A name from the panel is first
 * turned into a path, and several calls then ask the last listing whether it holds that path.
 * Calls that use the player link here first take operationMutex_ and then tell the player that a
 * call or an operation begins. Lookups, column gets and copies skip that lock, so they can run
 * beside a listing. Multi-file work is framed by FsStatusInfo: a start opens the add, delete or
 * copy object, and the end finishes it.
 */
#include "plugin/plugin_core.h"

#include "base/file_io.h"
#include "metadata/id3v2_pictures.h"
#include "plugin/wfx_constants.h"

namespace lirobox {

// listing_ is handed panel_ and the cache inside Columns, so both must be declared before it in
// the class: members are built in declaration order, whatever this list says.
Plugin::Plugin(PluginPlatform& platform, int32_t listingWorkers)
    : panel_(platform), listing_(panel_, Columns.Cache(), listingWorkers) {}

int32_t Plugin::FsInit(int32_t pluginNr) {
  panel_.Init(pluginNr);
  return 0;
}

// ---- Listing ----

bool Plugin::FsFindFirst(const std::string& path, FindRecord& findData) {
  std::lock_guard lock(operationMutex_);
  panel_.Player().BeginCall();
  // The tag editor may have saved since: its files are read again.
  for (const std::string& edited : commands_.FilesGivenToEditor()) Columns.Forget(edited);
  return listing_.FindFirst(path, findData);
}

bool Plugin::FsFindNext(FindRecord& findData) { return listing_.FindNext(findData); }

int32_t Plugin::FsFindClose() {
  listing_.FindClose();
  return 0;
}

// ---- Columns ----

int32_t Plugin::FsContentGetValue(const std::string& remoteName, int32_t fieldIndex,
                                  TextUnits units, void* fieldValue, int32_t maxlen,
                                  int32_t flags) {
  const std::string path = EntryPath(remoteName);
  return GetPanelValue(Columns, path, fieldIndex, units, fieldValue, maxlen, flags,
                       PanelEntry{listing_.PositionOf(path)});
}

int32_t Plugin::FsContentSetValue(const std::string& remoteName, int32_t fieldIndex,
                                  const std::string& valueUtf8, int32_t flags) {
  // An empty name marks the end of a set, not an entry; a name that is not empty but names no
  // entry is refused before Edits sees it.
  if (!remoteName.empty()) {
    if (!NamesEntry(remoteName)) return ft_fileerror;
    return Edits.Set(EntryPath(remoteName), fieldIndex, valueUtf8, flags);
  }
  const int32_t result = Edits.Set(std::string(), -1, std::string(), flags);
  // Read after the end call, so that a save made by that call counts too. With 3 saves at the last
  // end and 5 now, the player rereads its titles; at the next end, still 5, it is left alone.
  const int saves = Edits.Saves();
  if (saves != savesAtLastEnd_) {
    savesAtLastEnd_ = saves;
    // The player shows titles from the tags: it reads them again.
    std::lock_guard lock(operationMutex_);
    panel_.Player().BeginOperation();
    panel_.Player().ReadTitlesAgain();
  }
  return result;
}

void Plugin::FsContentStopGetValue(const std::string& remoteName) {
  Columns.Stop(EntryPath(remoteName));
}

void Plugin::ForgetAnalyses() {
  Columns.Cache().Clear();
  listing_.ForgetAnalyses();
}

// ---- Add and delete ----

void Plugin::FsStatusInfo(int32_t infoStartEnd, int32_t infoOperation) {
  const bool copyOut = infoOperation == FS_STATUS_OP_GET_SINGLE || infoOperation == FS_STATUS_OP_GET_MULTI;
  if (copyOut && infoStartEnd == FS_STATUS_END) {
    get_.Finish();  // its boxes may wait for the user: no other operation waits for them
    return;
  }
  std::lock_guard lock(operationMutex_);
  panel_.Player().BeginCall();
  if (infoStartEnd == FS_STATUS_START) {
    switch (infoOperation) {
      case FS_STATUS_OP_LIST:
      case FS_STATUS_OP_GET_SINGLE:
      case FS_STATUS_OP_GET_MULTI: {
        PlayerLink& player = panel_.Player();
        player.BeginOperation();
        // The player writes its playlist before a listing or copy starts, so the entries match
        // what it holds now; get_ is opened only after that.
        player.WritePlaylist();
        // The listing goes on with the file the player wrote last.
        if (player.NotAnswering()) panel_.Platform().ShowInformation(kListingNotAnswering, kBoxCaption);
        if (infoOperation != FS_STATUS_OP_LIST) get_.Open();
        break;
      }
      case FS_STATUS_OP_PUT_MULTI:
        add_.Open();
        break;
      case FS_STATUS_OP_DELETE:
        delete_.Open();
        break;
      default:
        break;
    }
  } else if (infoStartEnd == FS_STATUS_END) {
    if (infoOperation == FS_STATUS_OP_PUT_MULTI) add_.Finish();
    if (infoOperation == FS_STATUS_OP_DELETE) delete_.Finish();
  }
}

int32_t Plugin::FsPutFile(const std::string& localName) {
  std::lock_guard lock(operationMutex_);
  panel_.Player().BeginCall();
  return add_.PutFile(localName);
}

int32_t Plugin::FsGetFile(const std::string& remoteName, const std::string& localName,
                          int32_t copyFlags) {
  // operationMutex_ is not taken here: a long copy would otherwise hold up the next FsFindFirst.
  return get_.GetFile(remoteName, localName, copyFlags);
}

std::optional<std::string> Plugin::FsGetLocalName(const std::string& remoteName) {
  if (!NamesEntry(remoteName)) return std::nullopt;
  const std::string path = EntryPath(remoteName);
  // Position 0 stands for a path the last listing does not hold.
  if (listing_.PositionOf(path) == 0) return std::nullopt;
  return path;
}

EntryIcon Plugin::FsExtractCustomIcon(const std::string& remoteName, bool background) {
  if (!NamesEntry(remoteName)) return EntryIcon::Default;
  const std::string path = EntryPath(remoteName);
  const EntryState state = listing_.StateOf(path);
  if (state.position == 0) return EntryIcon::Default;
  // The play mark wins over the file's state: a playing entry whose file is gone still shows
  // Playing, and the disk is not touched.
  if (state.play == PlayMark::Playing) return EntryIcon::Playing;
  if (state.play == PlayMark::Paused) return EntryIcon::Paused;
  FileKnown file = state.file;
  if (file == FileKnown::Unknown) {
    if (!background) return EntryIcon::Delayed;
    const bool exists = FileExists(path);
    // Kept in the listing, so a later call for this entry is answered without the disk, in the
    // foreground too.
    listing_.SetFileKnown(path, exists);
    file = exists ? FileKnown::Present : FileKnown::Missing;
  }
  return file == FileKnown::Missing ? EntryIcon::Missing : EntryIcon::Default;
}

std::optional<std::string> Plugin::EntryCover(const std::string& remoteName) {
  const std::optional<std::string> path = FsGetLocalName(remoteName);
  if (!path) return std::nullopt;
  File file;
  if (!file.Open(*path, OpenMode::Read)) return std::nullopt;
  const int64_t size = file.Size();
  const std::vector<PictureInfo> pictures = ListPictures(file, size);
  const int cover = CoverIndex(pictures);
  // Must come before the cast below, which would turn a negative index into a huge one.
  if (cover < 0) return std::nullopt;
  return ReadPictureData(file, size, pictures[static_cast<size_t>(cover)]);
}

bool Plugin::FsDeleteFile(const std::string& remoteName) {
  std::lock_guard lock(operationMutex_);
  panel_.Player().BeginCall();
  return delete_.DeleteEntry(remoteName);
}

// ---- Commands ----

int32_t Plugin::FsExecuteFile(const std::string& remoteName, const std::string& verb) {
  std::lock_guard lock(operationMutex_);
  panel_.Player().BeginOperation();
  // ListedRoot() is read under the lock that FsFindFirst also takes, so no new listing can start
  // while the command runs.
  return commands_.Execute(remoteName, verb, listing_.ListedRoot());
}

}  // namespace lirobox
