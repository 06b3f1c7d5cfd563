// The dry run's disk: every change (a file created, written, deleted or put in another's place,
// a folder made or removed) goes into a private overlay (its names in memory, the content of
// written files in memory up to a few MB and beyond in an unlinked scratch file), which the rest of the run
// reads back as if it were on the disk; the disk below is only read. At the end the overlay
// tells what the run would have changed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/command_runner.h"
#include "host/disk/disk.h"
#include "tools/overlay_content.h"

namespace kolu::tools {

/// What one entry of the overlay is now, and what it was on the disk below when the run first
/// touched it.
struct OverlayEntry {
  enum class Kind : uint8_t { kAbsent, kFile, kFolder };
  Kind Now = Kind::kAbsent;
  Kind Before = Kind::kAbsent;
  int64_t SizeBefore = 0;
  /// The content of a file that is now a file; shared by the handles open on it.
  std::shared_ptr<OverlayContent> Content;
  uint8_t Attribute = 0;
  /// The path as the run first named it, and the entry's own name as the host spells it.
  host::DiskPath Path = host::DiskPath("");
  std::string HostName;
  std::string Parent;
  uint64_t Id = 0;
  int64_t Version = 0;
};

class OverlayDisk : public host::Disk {
 public:
  /// Written contents beyond what memory keeps go into a scratch file in `scratchFolder`.
  explicit OverlayDisk(host::Disk& below, const std::string& scratchFolder = "/tmp")
      : below_(below), store_(std::make_shared<ContentStore>(scratchFolder)) {}

  std::optional<std::string> Resolve(const host::DiskPath& path) override { return below_.Resolve(path); }
  host::OpenResult Open(const host::DiskPath& path, host::OpenMode mode) override;
  host::OpenResult Create(const host::DiskPath& path) override;
  int Delete(const host::DiskPath& path) override;
  int MakeDirectory(const host::DiskPath& path) override;
  int RemoveDirectory(const host::DiskPath& path) override;
  int Replace(const host::DiskPath& from, const host::DiskPath& to) override;
  host::ReplacementResult BeginReplacement(const host::DiskPath& target, std::string_view tempName) override;
  host::StampResult Stamp(const host::DiskPath& path) override;
  bool ReadOnlyMedium(const host::DiskPath& path) override { return below_.ReadOnlyMedium(path); }
  bool SameFile(host::DosFile& file, const host::DiskPath& path) override;
  bool FindFirst(const host::DiskPath& pattern, uint8_t attributes, host::DosSearch& search) override;

  /// Every entry the run touched, by key (tools/disk_keys.h).
  const std::map<std::string, OverlayEntry>& Entries() const { return entries_; }
  /// The content the run left in the file `path`, or nothing when the run did not change it.
  std::optional<std::string> ChangedContent(const host::DiskPath& path);
  /// The disk below, which the run only read.
  host::Disk& Below() { return below_; }

 private:
  friend class OverlayFile;
  /// The entry of a key, made from the disk below when the run has not touched it yet.
  OverlayEntry& Touch(const std::string& key, const host::DiskPath& path);
  /// The key of a path (tools/disk_keys.h), kept for paths from a root.
  std::string KeyOf(const host::DiskPath& path);
  /// The entry of the disk below at a path (tools/disk_keys.h EntryOf), kept for paths from a root.
  std::optional<host::DosEntry> BelowEntry(const host::DiskPath& path);
  /// The entry of a key if the run touched it.
  OverlayEntry* Find(const std::string& key);
  /// What the path is, overlay first, then the disk below.
  OverlayEntry::Kind KindOf(const std::string& key, const host::DiskPath& path);
  /// Loads a file of the disk below into its entry, so that it can be changed.
  int Materialize(OverlayEntry& entry, const host::DiskPath& path);
  /// Whether the disk below keeps the path from the host, so that nothing can be made there.
  bool Refused(const host::DiskPath& path);
  /// Whether the folder that holds the path exists.
  bool ParentExists(const std::string& key, const host::DiskPath& path);
  /// The entries of a folder, overlay over the disk below, in name order; "." and ".." first
  /// below a root.
  const std::vector<host::DosEntry>& ListFolder(const std::string& folderKey, const host::DiskPath& folder);
  std::vector<host::DosEntry> MakeListing(const std::string& folderKey, const host::DiskPath& folder);
  /// How an entry the run added shows in its folder's listing.
  static host::DosEntry AddedEntry(const OverlayEntry& entry);
  struct Listed {
    uint64_t Changes = 0;  ///< changes_ + 1 when it was made; 0: never
    std::vector<host::DosEntry> Entries;
  };

  host::Disk& below_;
  std::shared_ptr<ContentStore> store_;
  std::map<std::string, OverlayEntry> entries_;
  uint64_t nextId_ = 1;
  /// Counts the changes of the overlay, for the listings made from it.
  uint64_t changes_ = 0;
  std::map<std::string, Listed> listings_;
  std::unordered_map<std::string, std::string> keys_;
  std::unordered_map<std::string, std::optional<host::DosEntry>> belowEntries_;
};

/// The dry run's command runner: starts nothing and keeps each program with its words, in
/// order, as one line; it answers as a program that ran and ended well.
class ListingRunner : public host::CommandRunner {
 public:
  explicit ListingRunner(const host::CommandRunner* shown = nullptr) : shown_(shown) {}
  void Show(const host::CommandRunner& shown) { shown_ = &shown; }
  int Run(const std::string& program, const std::vector<std::string>& arguments) override;
  std::string Shell() const override { return shown_ != nullptr ? shown_->Shell() : std::string(); }
  bool AllowsPrograms() const override { return shown_ != nullptr && shown_->AllowsPrograms(); }
  void NotAllowed(const std::string& shown) override { Refused.push_back(shown); }
  std::string Find(const std::string& program) const override {
    return shown_ != nullptr ? shown_->Find(program) : std::string();
  }
  std::vector<std::string> Commands;
  /// The commands that would not be started, as the report shows them.
  std::vector<std::string> Refused;

 private:
  const host::CommandRunner* shown_;
};

}  // namespace kolu::tools
