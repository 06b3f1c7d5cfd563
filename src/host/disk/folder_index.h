// The names of host folders as DOS sees them, kept for the run so that a look-up does not read
// the whole folder again.
//
// An index holds a folder's host names, their upper-cased forms and (settled when first
// asked for) their DOS names. It is kept per folder identity (device and inode) and stays
// true to the folder whoever changes it, this program, a program it ran or any other process:
// the host reports every name made, renamed or removed in a watched folder (inotify), and
// those reports are taken in before each use. A report cannot be missed the way a folder's
// change time can, which moves in clock ticks coarser than a statement. A folder the host
// will not watch is read afresh at each use, and so is a small folder in a run that has used
// folders only a few times (a short run makes no watch). Only a few folders are kept; the one
// used least recently makes room.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kolu::host {

class FolderIndex {
 public:
  /// One entry of a folder: its host name and the DOS name it is listed under.
  struct Named {
    std::string Host;
    std::string Dos;
    /// False when the host said the entry is neither a folder nor a link (it may be one else).
    bool MaybeFolder = true;
  };

  /// At most this many folders are kept.
  static constexpr size_t kKeptFolders = 64;

  FolderIndex();
  ~FolderIndex();
  FolderIndex(const FolderIndex&) = delete;
  FolderIndex& operator=(const FolderIndex&) = delete;

  /// The entry of `folder` that a DOS name (`component`, Shift-JIS; `hostForm` as the host
  /// spells it) stands for when no entry has exactly the name `hostForm`: the first entry in
  /// byte order whose name differs from `hostForm` only in letter case, else the entry listed
  /// under that DOS name. Empty when there is none.
  std::string Match(const std::string& folder, const std::string& hostForm, std::string_view component);

  /// The DOS name of the entry `hostName` of `folder`; empty when there is no such entry.
  std::string DosNameOf(const std::string& folder, const std::string& hostName);

  /// What a listing is for.
  enum class ListFor {
    kSearch,  ///< a directory search: the folder is kept, as it may well be listed again
    /// a walk over a tree, which reads each folder once and wants its folders only: a folder
    /// that is not kept is read for this listing alone, and one that the host says holds no
    /// folder lists as empty, without settling DOS names that nobody asks for
    kWalk,
  };

  /// Every entry of `folder` but "." and "..", in host-name byte order.
  std::vector<Named> List(const std::string& folder, ListFor use);

 private:
  struct Folder;
  using Key = std::pair<uint64_t, uint64_t>;
  struct KeyHash {
    size_t operator()(const Key& k) const { return std::hash<uint64_t>()(k.first * 1000003u ^ k.second); }
  };

  // The kept index of the folder at `path`, brought up to date, or null.
  Folder* Kept(const std::string& path);
  // The kept index, made when there is none; when the host will not watch the folder, one read
  // for this use alone into `scratch`. Null when the folder cannot be read.
  Folder* Keep(const std::string& path, std::unique_ptr<Folder>& scratch);
  void TakeReports();
  // Drops a kept folder (its watch is the caller's). By value: callers pass keys held in the
  // maps it changes.
  void Forget(Key key);

  /// Uses of a folder before its index is kept and watched, unless it holds more entries than
  /// kSmallFolder; counted until the first watch, after which every folder is kept at once.
  static constexpr int kUsesBeforeWatch = 8;
  static constexpr size_t kSmallFolder = 256;
  std::unordered_map<Key, int, KeyHash> uses_;
  int notify_ = -2;  // the inotify descriptor; -2 before the first use, -1 when there is none
  std::unordered_map<Key, std::unique_ptr<Folder>, KeyHash> folders_;
  std::unordered_map<int, Key> byWatch_;
  std::list<Key> recent_;  // most recently used first
};

}  // namespace kolu::host
