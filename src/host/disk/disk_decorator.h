// A disk that wraps a disk, and the open files it wraps: every call is handed on to the one
// below, so that a decorator (the line trace, the install journal) holds only the calls it
// watches. A file of a decorator is unwrapped by the same decorator where it meets the layer
// below (SameFile, CopyTo), so that each disk is handed its own files: the folder disk still
// finds the host file under a traced, journaled one, and copies in the kernel.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/disk/disk.h"

namespace kolu::host {

/// An open file that hands every call on to the file below it. `layer` is the decorator disk
/// that made it; every file one decorator makes is of one type.
class FileDecorator : public DosFile {
 public:
  FileDecorator(std::unique_ptr<DosFile> below, const Disk& layer) : below_(std::move(below)), layer_(layer) {}

  IoResult Read(char* buffer, size_t size) override { return below_->Read(buffer, size); }
  IoResult Write(const char* buffer, size_t size) override { return below_->Write(buffer, size); }
  IoResult ReadAt(int64_t offset, char* buffer, size_t size) override { return below_->ReadAt(offset, buffer, size); }
  StampResult Stamp() override { return below_->Stamp(); }
  IoResult Seek(int64_t offset, SeekFrom from) override { return below_->Seek(offset, from); }
  int Truncate() override { return below_->Truncate(); }
  /// The copy goes between the files below: a destination of the same layer is unwrapped too,
  /// so that the disk below can copy between its own files (in the kernel, on a host folder).
  CopyResult CopyTo(DosFile& destination) override { return below_->CopyTo(Unwrapped(destination)); }
  int Sync() override { return below_->Sync(); }
  int Close() override { return below_->Close(); }
  DosFile* Unwrap(const Disk& layer) override { return &layer == &layer_ ? below_.get() : nullptr; }

  /// The file below.
  DosFile& Below() { return *below_; }

 protected:
  /// `file` as the layer below knows it: the file it wraps when it is one of this layer's.
  DosFile& Unwrapped(DosFile& file) const {
    DosFile* below = file.Unwrap(layer_);
    return below != nullptr ? *below : file;
  }
  /// `file` as this layer's own file type F when this layer made it; else null.
  template <typename F>
  F* OfThisLayer(DosFile& file) const {
    return file.Unwrap(layer_) != nullptr ? static_cast<F*>(&file) : nullptr;
  }

 private:
  std::unique_ptr<DosFile> below_;
  const Disk& layer_;
};

/// A disk that hands every call on to the disk below it. SameFile unwraps a file of this
/// decorator first (a FileDecorator made with this disk as its layer).
class DiskDecorator : public Disk {
 public:
  explicit DiskDecorator(Disk& below) : below_(below) {}
  // Not copied: a decorator made from another decorator stands over it, never beside it.
  DiskDecorator(const DiskDecorator&) = delete;
  DiskDecorator& operator=(const DiskDecorator&) = delete;

  std::optional<std::string> Resolve(const DiskPath& path) override { return below_.Resolve(path); }
  std::optional<ResolvedEntry> ResolveForChange(const DiskPath& path) override { return below_.ResolveForChange(path); }
  OpenResult Open(const DiskPath& path, OpenMode mode) override { return below_.Open(path, mode); }
  OpenResult Create(const DiskPath& path) override { return below_.Create(path); }
  int Delete(const DiskPath& path) override { return below_.Delete(path); }
  int MakeDirectory(const DiskPath& path) override { return below_.MakeDirectory(path); }
  int RemoveDirectory(const DiskPath& path) override { return below_.RemoveDirectory(path); }
  int Replace(const DiskPath& from, const DiskPath& to) override { return below_.Replace(from, to); }
  /// The disk below's own replacement, so that a decorated run makes its new files as safely
  /// as one without (exclusively, never through a link, removed on every way out).
  ReplacementResult BeginReplacement(const DiskPath& target, std::string_view tempName) override {
    return below_.BeginReplacement(target, tempName);
  }
  StampResult Stamp(const DiskPath& path) override { return below_.Stamp(path); }
  std::optional<Room> FreeRoom(const DiskPath& path) override { return below_.FreeRoom(path); }
  bool SameFile(DosFile& file, const DiskPath& path) override { return below_.SameFile(Unwrapped(file), path); }
  bool ReadOnlyMedium(const DiskPath& path) override { return below_.ReadOnlyMedium(path); }
  bool FindFirst(const DiskPath& pattern, uint8_t attributes, DosSearch& search) override {
    return below_.FindFirst(pattern, attributes, search);
  }
  std::vector<DosEntry> FindDirectories(const DiskPath& folder) override { return below_.FindDirectories(folder); }
  int SetAttributes(const DiskPath& path, uint8_t attributes) override {
    return below_.SetAttributes(path, attributes);
  }
  int VolumeLabel(const DiskPath& drive, std::string& label) override { return below_.VolumeLabel(drive, label); }
  int SetVolumeLabel(const DiskPath& drive, std::string_view label) override {
    return below_.SetVolumeLabel(drive, label);
  }

 protected:
  /// `file` as the disk below knows it: the file it wraps when this decorator made it.
  DosFile& Unwrapped(DosFile& file) const {
    DosFile* below = file.Unwrap(*this);
    return below != nullptr ? *below : file;
  }

  Disk& below_;
};

}  // namespace kolu::host
