#include "host/disk/disk.h"

#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "host/disk/dos_names.h"
#include "host/text/charset.h"

namespace kolu::host {
namespace {

/// The name of the new file when the caller leaves the choice to the disk: a DOS name, so that
/// every disk can hold it.
constexpr std::string_view kFreshName = "KOLUNEW.@@@";

// A name in the folder of `path`: host paths are cut by the host's rules, DOS paths by DOS's.
DiskPath Beside(const DiskPath& path, std::string_view name) {
  const std::string& text = path.Text();
  if (path.IsHost()) return DiskPath::Host(text.substr(0, text.rfind('/') + 1) + std::string(name));
  return DiskPath(std::string(DirectoryPart(text)) + std::string(name));
}

// A replacement made of the plain services of a disk: Create, Replace and Delete.
class PlainReplacement final : public Replacement {
 public:
  PlainReplacement(Disk& disk, std::unique_ptr<DosFile> file, DiskPath name, DiskPath target)
      : disk_(disk), file_(std::move(file)), name_(std::move(name)), target_(std::move(target)) {}
  ~PlainReplacement() override {
    if (placed_) return;
    file_->Close();
    disk_.Delete(name_);
  }
  PlainReplacement(const PlainReplacement&) = delete;
  PlainReplacement& operator=(const PlainReplacement&) = delete;

  DosFile& File() override { return *file_; }
  const DiskPath& Name() const override { return name_; }
  int Complete() override { return file_->Close(); }
  int Place(bool) override {
    if (int err = disk_.Replace(name_, target_)) return err;
    placed_ = true;
    return 0;
  }

 private:
  Disk& disk_;
  std::unique_ptr<DosFile> file_;
  DiskPath name_;
  DiskPath target_;
  bool placed_ = false;
};

}  // namespace

EntryState HostEntryState(const std::string& hostPath) {
  struct stat st {};
  if (::stat(hostPath.c_str(), &st) != 0) return {};
  if (S_ISDIR(st.st_mode)) return {EntryState::Kind::kFolder, 0};
  return {EntryState::Kind::kFile, static_cast<int64_t>(st.st_size)};
}

std::optional<ResolvedEntry> Disk::ResolveForChange(const DiskPath& path) {
  std::optional<std::string> host = Resolve(path);
  if (!host) return std::nullopt;
  EntryState state = HostEntryState(*host);
  return ResolvedEntry{std::move(*host), state};
}

CopyResult CopyThroughBuffer(DosFile& from, DosFile& to, size_t bufferSize, CopyResult result) {
  // Not filled first: a COPY of a small file costs what the file does, not the buffer.
  std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(bufferSize);
  for (;;) {
    IoResult got = from.Read(buffer.get(), bufferSize);
    if (!got.Ok()) {
      result.Error = got.Error;
      return result;
    }
    if (got.Count == 0) return result;
    IoResult put = to.Write(buffer.get(), static_cast<size_t>(got.Count));
    result.Count += put.Count;
    if (!put.Ok()) {
      result.Error = put.Error;
      result.InWrite = true;
      return result;
    }
    if (put.Count < got.Count) return result;
  }
}

DiskPath DiskPath::CommandLine(std::string_view name) {
  const char letter = name.size() >= 2 && name[1] == ':' ? static_cast<char>(name[0] & ~0x20) : 0;
  if (letter < 'A' || letter > 'Z') return Host(name);
  // A name with a character that has no Shift-JIS form names no file a script could name: it is
  // not found, rather than found as the name left without that character.
  std::optional<std::string> sjis = Utf8ToSjisWhole(name);
  return sjis ? DiskPath(*sjis) : Host("");
}

std::string DiskPath::Shown() const { return host_ ? text_ : SjisToUtf8(text_); }

ReplacementResult Disk::BeginReplacement(const DiskPath& target, std::string_view tempName) {
  ReplacementResult result;
  result.Name = Beside(target, tempName.empty() ? kFreshName : tempName);
  StampResult old = Stamp(target), there = Stamp(result.Name);
  if (old.Ok() && there.Ok() && old.Stamp.Inode != 0 && old.Stamp.Device == there.Stamp.Device &&
      old.Stamp.Inode == there.Stamp.Inode) {
    result.Error = EACCES;
    return result;
  }
  DosSearch search;
  if (FindFirst(target, attribute::kAll, search) &&
      (search.Found.Attribute & (attribute::kReadOnly | attribute::kDirectory)) != 0) {
    result.Error = EACCES;
    result.AtTarget = true;
    return result;
  }
  OpenResult made = Create(result.Name);
  if (!made.File) {
    result.Error = made.Error;
    return result;
  }
  result.File = std::make_unique<PlainReplacement>(*this, std::move(made.File), result.Name, target);
  return result;
}

}  // namespace kolu::host
