#include "host/disk/folder_index.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/disk/dos_names.h"

namespace kolu::host {
namespace {

constexpr uint32_t kWatched = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;

// The entries of an open folder but "." and "..", their DOS names not yet settled; the
// descriptor is closed.
std::vector<FolderIndex::Named> ReadEntries(int fd) {
  std::vector<FolderIndex::Named> entries;
  DIR* d = fdopendir(fd);
  if (d == nullptr) {
    ::close(fd);
    return entries;
  }
  while (dirent* e = readdir(d)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    const bool maybeFolder = e->d_type == DT_DIR || e->d_type == DT_LNK || e->d_type == DT_UNKNOWN;
    entries.push_back({std::string(name), {}, maybeFolder});
  }
  closedir(d);
  return entries;
}

int64_t Nanoseconds(const struct timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

int OpenFolder(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// Puts the entries in host-name byte order and gives them their DOS names.
std::vector<FolderIndex::Named> Settle(std::vector<FolderIndex::Named> entries) {
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.Host < b.Host; });
  std::vector<std::string> names(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) names[i] = std::move(entries[i].Host);
  std::vector<std::string> dos = AssignDosNames(names);
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i].Host = std::move(names[i]);
    entries[i].Dos = std::move(dos[i]);
  }
  return entries;
}

}  // namespace

struct FolderIndex::Folder {
  int Watch = -1;
  // The folder's change times when the index was last known to match it, and whether the
  // host reported a change since: a folder whose times move without any report (a network
  // file system changed from elsewhere) is read again.
  int64_t Modified = 0, Changed = 0;
  bool Reported = false;
  // Host names by their upper-cased form (most forms have one name).
  std::unordered_map<std::string, std::vector<std::string>> ByUpper;
  // The names of rounds 1 and 2 by the DOS name they stand to take, with their round.
  std::unordered_map<std::string, std::vector<std::pair<std::string, int>>> ByForm;
  // The DOS names, settled when asked for and dropped again by any change.
  bool Settled = false;
  std::vector<Named> Listing;
  std::unordered_map<std::string, size_t> ByDos, ByHost;

  bool Has(const std::string& name) const {
    auto it = ByUpper.find(UpperAscii(name));
    return it != ByUpper.end() && std::find(it->second.begin(), it->second.end(), name) != it->second.end();
  }

  void Add(const std::string& name) {
    std::vector<std::string>& same = ByUpper[UpperAscii(name)];
    if (std::find(same.begin(), same.end(), name) != same.end()) return;
    same.push_back(name);
    DosForm form = DosFormOf(name);
    if (form.Round < 3) ByForm[form.Upper].emplace_back(name, form.Round);
    Unsettle();
  }

  void Remove(const std::string& name) {
    auto it = ByUpper.find(UpperAscii(name));
    if (it == ByUpper.end()) return;
    auto at = std::find(it->second.begin(), it->second.end(), name);
    if (at == it->second.end()) return;
    it->second.erase(at);
    if (it->second.empty()) ByUpper.erase(it);
    DosForm form = DosFormOf(name);
    if (auto f = ByForm.find(form.Upper); f != ByForm.end()) {
      std::erase_if(f->second, [&](const auto& entry) { return entry.first == name; });
      if (f->second.empty()) ByForm.erase(f);
    }
    Unsettle();
  }

  void Unsettle() {
    if (!Settled) return;
    Settled = false;
    Listing.clear();
    ByDos.clear();
    ByHost.clear();
  }

  void Settle() {
    if (Settled) return;
    std::vector<Named> entries;
    for (const auto& [upper, hosts] : ByUpper)
      for (const std::string& name : hosts) entries.push_back({name, {}, true});
    Listing = host::Settle(std::move(entries));
    Settled = true;
  }

  // Settles the DOS names and maps them both ways (a listing alone needs no maps).
  void Map() {
    Settle();
    if (!ByDos.empty() || Listing.empty()) return;
    for (size_t i = 0; i < Listing.size(); ++i) {
      ByDos.emplace(Listing[i].Dos, i);
      ByHost.emplace(Listing[i].Host, i);
    }
  }

  // The entry that takes the DOS name `dos` in rounds 1 and 2: its round-1 holder, else the
  // first of round 2 in byte order. Empty when none does (the name can only be an alias).
  std::string FormHolder(const std::string& dos) const {
    auto it = ByForm.find(dos);
    if (it == ByForm.end()) return {};
    const std::string* first = nullptr;
    for (const auto& [name, round] : it->second) {
      if (round == 1) return name;
      if (first == nullptr || name < *first) first = &name;
    }
    return first != nullptr ? *first : std::string();
  }
};

FolderIndex::FolderIndex() = default;

FolderIndex::~FolderIndex() {
  if (notify_ >= 0) ::close(notify_);
}

void FolderIndex::Forget(Key key) {
  auto it = folders_.find(key);
  if (it == folders_.end()) return;
  byWatch_.erase(it->second->Watch);
  recent_.remove(key);
  folders_.erase(it);
}

// Takes in what the host reported of the watched folders since the last use.
void FolderIndex::TakeReports() {
  if (notify_ < 0) return;
  alignas(inotify_event) char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(notify_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->mask & IN_Q_OVERFLOW) {
        // Reports were lost: no index can be trusted.
        for (const auto& [watch, key] : byWatch_) ::inotify_rm_watch(notify_, watch);
        byWatch_.clear();
        folders_.clear();
        recent_.clear();
        continue;
      }
      auto watched = byWatch_.find(event->wd);
      if (watched == byWatch_.end()) continue;
      if (event->mask & IN_IGNORED) {
        Forget(watched->second);  // the folder is gone, or its file system
        continue;
      }
      if (event->len == 0) continue;
      Folder& folder = *folders_.at(watched->second);
      const std::string name(event->name);
      folder.Reported = true;
      if (event->mask & (IN_CREATE | IN_MOVED_TO)) folder.Add(name);
      if (event->mask & (IN_DELETE | IN_MOVED_FROM)) folder.Remove(name);
    }
    // A read with room to spare for another report took every report there was.
    if (static_cast<size_t>(n) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer) return;
  }
}

FolderIndex::Folder* FolderIndex::Kept(const std::string& path) {
  TakeReports();
  if (folders_.empty()) return nullptr;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return nullptr;
  const Key key{st.st_dev, st.st_ino};
  auto it = folders_.find(key);
  if (it == folders_.end()) return nullptr;
  Folder& folder = *it->second;
  const int64_t modified = Nanoseconds(st.st_mtim), changed = Nanoseconds(st.st_ctim);
  if (folder.Reported) {
    folder.Reported = false;
  } else if (modified != folder.Modified || changed != folder.Changed) {
    ::inotify_rm_watch(notify_, folder.Watch);
    Forget(key);
    return nullptr;
  }
  folder.Modified = modified;
  folder.Changed = changed;
  recent_.remove(key);
  recent_.push_front(key);
  return &folder;
}

FolderIndex::Folder* FolderIndex::Keep(const std::string& path, std::unique_ptr<Folder>& scratch) {
  if (Folder* kept = Kept(path)) return kept;
  int fd = OpenFolder(path);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return nullptr;
  }
  // A folder used a few times only, and small, is read afresh at each use: a short run then
  // makes no watch. Releasing watches (the close at the end, or the process exit) waits until
  // the kernel's shared reaper of watches has run and a grace period has passed; on a loaded
  // machine that is 10-20 ms, longer than a short run.
  const Key key{st.st_dev, st.st_ino};
  if (notify_ == -2 && ++uses_[key] <= kUsesBeforeWatch) {
    std::vector<Named> entries = ReadEntries(fd);
    if (entries.size() <= kSmallFolder) {
      auto folder = std::make_unique<Folder>();
      for (const Named& entry : entries) folder->Add(entry.Host);
      scratch = std::move(folder);
      return scratch.get();
    }
    fd = OpenFolder(path);
    if (fd < 0) return nullptr;
  }
  if (notify_ == -2) notify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  auto folder = std::make_unique<Folder>();
  folder->Modified = Nanoseconds(st.st_mtim);
  folder->Changed = Nanoseconds(st.st_ctim);
  // The watch is set before the folder is read, so that no change falls between the two; a
  // report of a change the reading saw already changes nothing.
  if (notify_ >= 0) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    folder->Watch = ::inotify_add_watch(notify_, self.c_str(), kWatched);
    if (folder->Watch < 0) folder->Watch = ::inotify_add_watch(notify_, path.c_str(), kWatched);
  }
  for (const Named& entry : ReadEntries(fd)) folder->Add(entry.Host);
  if (folder->Watch < 0) {
    scratch = std::move(folder);
    return scratch.get();
  }
  if (auto old = byWatch_.find(folder->Watch); old != byWatch_.end()) Forget(old->second);
  Forget(key);
  byWatch_[folder->Watch] = key;
  recent_.push_front(key);
  Folder* kept = (folders_[key] = std::move(folder)).get();
  while (folders_.size() > kKeptFolders) {
    const Key oldest = recent_.back();
    ::inotify_rm_watch(notify_, folders_.at(oldest)->Watch);
    Forget(oldest);
  }
  return kept;
}

std::string FolderIndex::Match(const std::string& folder, const std::string& hostForm, std::string_view component) {
  std::unique_ptr<Folder> scratch;
  Folder* index = Keep(folder, scratch);
  if (index == nullptr) return {};
  if (auto it = index->ByUpper.find(UpperAscii(hostForm)); it != index->ByUpper.end())
    return *std::min_element(it->second.begin(), it->second.end());
  const std::string dos = UpperDosName(component);
  // Without a "~" the name is no alias: rounds 1 and 2 settle it, without making any alias.
  if (dos.find('~') == std::string::npos) return index->FormHolder(dos);
  index->Map();
  auto it = index->ByDos.find(dos);
  return it == index->ByDos.end() ? std::string() : index->Listing[it->second].Host;
}

std::string FolderIndex::DosNameOf(const std::string& folder, const std::string& hostName) {
  std::unique_ptr<Folder> scratch;
  Folder* index = Keep(folder, scratch);
  if (index == nullptr || !index->Has(hostName)) return {};
  DosForm form = DosFormOf(hostName);
  if (form.Round < 3 && index->FormHolder(form.Upper) == hostName) return form.Upper;
  index->Map();
  return index->Listing[index->ByHost.at(hostName)].Dos;
}

std::vector<FolderIndex::Named> FolderIndex::List(const std::string& folder, ListFor use) {
  std::unique_ptr<Folder> scratch;
  if (Folder* kept = use == ListFor::kSearch ? Keep(folder, scratch) : Kept(folder)) {
    kept->Settle();
    return kept->Listing;
  }
  if (use == ListFor::kSearch) return {};  // the folder cannot be read
  int fd = OpenFolder(folder);
  if (fd < 0) return {};
  std::vector<Named> entries = ReadEntries(fd);
  if (std::none_of(entries.begin(), entries.end(), [](const Named& e) { return e.MaybeFolder; })) return {};
  return Settle(std::move(entries));
}

}  // namespace kolu::host
