#pragma once
// Replays a recorded save cut short by a power cut at every point.
//
// The log of a save (fault::StartRecording / StopRecording) is applied, one
// prefix at a time, to a model of the folder as it was before the save. The
// model keeps, for every file, what the disk is sure to hold (up to the last
// Flush) and what the program wrote; names (create, rename, replace, delete)
// and a file's length (truncate) change at once, as a journalling file
// system's metadata does, and a replace is atomic. For each prefix the disk
// after the cut is one of:
//   - only what was flushed (every later write lost),
//   - everything that was written,
//   - when the prefix ends in a write, either of those with that last write
//     torn at each 512-byte sector boundary (counted from the file's start)
//     inside it.
// Each distinct state is made as a real folder (hard links as hard links),
// `check` runs on it (recovery, then the verdict), and the numbers are kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "tests/support/temp_dir.h"

namespace lirobox::testing {

class FolderModel {
 public:
  // The regular files of `folder`, hard links found out.
  static FolderModel Of(const std::filesystem::path& folder) {
    FolderModel m;
    std::vector<std::filesystem::path> seen;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
      if (!e.is_regular_file() || e.is_symlink()) continue;
      const std::string name = e.path().filename().string();
      int inode = -1;
      for (size_t i = 0; i < seen.size(); ++i) {
        if (std::filesystem::equivalent(seen[i], e.path())) inode = static_cast<int>(i);
      }
      if (inode < 0) {
        seen.push_back(e.path());
        std::string data;
        if (!ReadWholeFile(e.path().string(), data)) std::abort();
        m.inodes_.push_back({data, data});
        inode = static_cast<int>(m.inodes_.size()) - 1;
      }
      m.names_[name] = inode;
    }
    return m;
  }

  // One operation; `prefix` is the folder the log's paths are in.
  void Apply(const fault::Recorded& op, const std::string& prefix) {
    const std::string name = Name(op.path, prefix);
    using Kind = fault::Recorded::Kind;
    switch (op.kind) {
      case Kind::Create: {
        auto it = names_.find(name);
        if (it == names_.end()) {
          inodes_.push_back({});
          names_[name] = static_cast<int>(inodes_.size()) - 1;
        } else {
          inodes_[it->second] = {};
        }
        break;
      }
      case Kind::Write: {
        std::string& data = At(name).current;
        const size_t end = static_cast<size_t>(op.position) + op.bytes.size();
        if (data.size() < end) data.resize(end, '\0');
        std::copy(op.bytes.begin(), op.bytes.end(), data.begin() + op.position);
        break;
      }
      case Kind::Truncate:
        At(name).current.resize(static_cast<size_t>(op.position), '\0');
        At(name).durable.resize(static_cast<size_t>(op.position), '\0');
        break;
      case Kind::Flush: At(name).durable = At(name).current; break;
      case Kind::Rename:
      case Kind::Replace: {
        const int inode = names_.at(name);
        names_.erase(name);
        names_[Name(op.to, prefix)] = inode;
        break;
      }
      case Kind::Delete: names_.erase(name); break;
    }
  }

  // The disk after a cut: only the flushed bytes, or all that was written.
  FolderModel Cut(bool keep_unflushed) const {
    FolderModel m = *this;
    for (Inode& i : m.inodes_) {
      if (keep_unflushed) {
        i.durable = i.current;
      } else {
        i.current = i.durable;
      }
    }
    return m;
  }

  // A comparable form: names, which share a file, and the bytes.
  std::string Key() const {
    std::string key;
    for (const auto& [name, inode] : names_) {
      key += name + '\0' + std::to_string(inode) + '\0' + std::to_string(inodes_[inode].durable.size()) +
             '\0' + inodes_[inode].durable + '\0';
    }
    return key;
  }

  // Makes the disk state (the durable bytes) in the empty `folder`.
  void Make(const std::filesystem::path& folder) const {
    std::map<int, std::filesystem::path> first;
    for (const auto& [name, inode] : names_) {
      const std::filesystem::path p = folder / name;
      auto it = first.find(inode);
      if (it == first.end()) {
        WriteAll(p.string(), inodes_[inode].durable);
        first[inode] = p;
      } else {
        std::filesystem::create_hard_link(it->second, p);
      }
    }
  }

 private:
  struct Inode {
    std::string durable, current;
  };

  static std::string Name(const std::string& path, const std::string& prefix) {
    if (path.compare(0, prefix.size(), prefix) != 0) {
      ADD_FAILURE() << path << " is outside " << prefix;
      return path;
    }
    return path.substr(prefix.size());
  }
  Inode& At(const std::string& name) { return inodes_[names_.at(name)]; }

  std::vector<Inode> inodes_;
  std::map<std::string, int> names_;
};

struct ReplayCounts {
  int prefixes = 0;   // cut points, the empty and the whole log included
  int replays = 0;    // distinct disk states checked
  int bad = 0;        // states the check refused
};

// Every cut of `log` applied to `start`; `check` gets each distinct disk
// state made in a folder of its own and says whether it is good.
inline ReplayCounts ReplayEveryCut(const FolderModel& start, const std::vector<fault::Recorded>& log,
                                   const std::string& prefix,
                                   const std::function<bool(const TempDir&)>& check) {
  ReplayCounts counts;
  std::set<std::string> done;
  auto run = [&](const FolderModel& disk) {
    if (!done.insert(disk.Key()).second) return;
    TempDir dir;
    disk.Make(dir.Path());
    ++counts.replays;
    if (!check(dir)) ++counts.bad;
  };
  FolderModel before = start;  // the log's first i - 1 operations applied
  for (size_t i = 0; i <= log.size(); ++i) {
    ++counts.prefixes;
    FolderModel after = before;
    if (i > 0) after.Apply(log[i - 1], prefix);
    run(after.Cut(false));
    run(after.Cut(true));
    if (i > 0 && log[i - 1].kind == fault::Recorded::Kind::Write) {
      const fault::Recorded& last = log[i - 1];
      // Sectors are 512 bytes from the file's start: the write is torn at
      // each sector boundary inside it.
      const int64_t end = last.position + static_cast<int64_t>(last.bytes.size());
      for (int64_t cut = (last.position / 512 + 1) * 512; cut < end; cut += 512) {
        fault::Recorded torn = last;
        torn.bytes.resize(static_cast<size_t>(cut - last.position));
        for (bool keep : {false, true}) {
          // The torn sectors reach the disk; the rest as above.
          FolderModel m = before.Cut(keep);
          m.Apply(torn, prefix);
          run(m.Cut(true));
        }
      }
    }
    before = after;
  }
  return counts;
}

}  // namespace lirobox::testing
