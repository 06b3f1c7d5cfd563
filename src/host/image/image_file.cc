#include "host/image/image_file.h"

#include <algorithm>
#include <cerrno>
#include <random>
#include <vector>

namespace kolu::host::image {
namespace {

constexpr uint32_t kMaxFileSize = 0xFFFFFFFFu;

class ImageFile final : public DosFile {
 public:
  ImageFile(std::shared_ptr<FileNode> node, OpenMode mode, bool readOnlyMedium)
      : node_(std::move(node)), mode_(mode), readOnlyMedium_(readOnlyMedium) {}

  FileNode* Node() const { return node_.get(); }

  IoResult ReadAt(int64_t offset, char* buffer, size_t size) override {
    if (!node_) return {0, EBADF};
    if (offset < 0) return {0, EINVAL};
    const uint64_t keep = position_;
    position_ = static_cast<uint64_t>(offset);
    IoResult got = Read(buffer, size);
    position_ = keep;
    return got;
  }

  StampResult Stamp() override {
    if (!node_) return {{}, EBADF};
    return {StampOf(node_->Fs, node_->Slot, ImageDevice(node_->Fs)), 0, node_->Removed};
  }

  IoResult Read(char* buffer, size_t size) override {
    if (!node_) return {0, EBADF};
    if (mode_ == OpenMode::kWrite) return {0, EBADF};
    const uint64_t fileSize = node_->Slot.Size();
    if (position_ >= fileSize) return {0, 0};
    size = static_cast<size_t>(std::min<uint64_t>(size, fileSize - position_));
    size_t done = 0;
    FatFilesystem& fs = node_->Fs;
    const uint32_t cb = fs.ClusterBytes();
    while (done < size) {
      const uint32_t cluster = ClusterAt(position_ / cb);
      if (cluster == 0) return {static_cast<int64_t>(done), EIO};
      const uint64_t within = position_ % cb;
      const size_t part = RunLength(cluster, within, size - done);
      if (int err = fs.Disk().Read(fs.ClusterOffset(cluster) + within, buffer + done, part))
        return {static_cast<int64_t>(done), err};
      done += part;
      position_ += part;
    }
    return {static_cast<int64_t>(done), 0};
  }

  IoResult Write(const char* buffer, size_t size) override {
    if (!node_ || mode_ == OpenMode::kRead) return {0, EBADF};
    if (readOnlyMedium_) return {0, EROFS};
    if (size == 0) return {0, 0};
    FatFilesystem& fs = node_->Fs;
    const uint32_t cb = fs.ClusterBytes();
    uint64_t end = std::min<uint64_t>(position_ + size, kMaxFileSize);
    if (int err = Grow(end)) return {0, err};
    // A full disk: as much as the clusters hold.
    end = std::min<uint64_t>(end, static_cast<uint64_t>(node_->Clusters) * cb);
    const uint64_t filled = std::min(position_, end);
    if (int err = FillGap(filled)) return {0, err};
    if (filled > node_->Slot.Size()) node_->Slot.SetSize(static_cast<uint32_t>(filled));
    const size_t count = end > position_ ? static_cast<size_t>(end - position_) : 0;
    if (int err = Put(buffer, count)) return {0, err};
    if (position_ > node_->Slot.Size()) node_->Slot.SetSize(static_cast<uint32_t>(position_));
    if (int err = node_->Store()) return {static_cast<int64_t>(count), err};
    return {static_cast<int64_t>(count), 0};
  }

  IoResult Seek(int64_t offset, SeekFrom from) override {
    if (!node_) return {0, EBADF};
    int64_t base = from == SeekFrom::kStart     ? 0
                   : from == SeekFrom::kCurrent ? static_cast<int64_t>(position_)
                                                : node_->Slot.Size();
    if (base + offset < 0) return {0, EINVAL};
    position_ = static_cast<uint64_t>(base + offset);
    return {static_cast<int64_t>(position_), 0};
  }

  int Truncate() override {
    if (!node_ || mode_ == OpenMode::kRead) return EBADF;
    if (readOnlyMedium_) return EROFS;
    FatFilesystem& fs = node_->Fs;
    if (position_ > node_->Slot.Size()) {
      // Cutting beyond the end makes the file that long, as a write of nothing there does.
      const uint64_t end = std::min<uint64_t>(position_, kMaxFileSize);
      if (int err = Grow(end)) return err;
      const uint64_t held = std::min<uint64_t>(end, static_cast<uint64_t>(node_->Clusters) * fs.ClusterBytes());
      if (int err = FillGap(held)) return err;
      if (held > node_->Slot.Size()) node_->Slot.SetSize(static_cast<uint32_t>(held));
      return held < end ? ENOSPC : node_->Store();
    }
    const uint32_t keep = static_cast<uint32_t>((position_ + fs.ClusterBytes() - 1) / fs.ClusterBytes());
    if (keep == 0) {
      if (node_->Slot.FirstCluster() != 0) fs.FreeChain(node_->Slot.FirstCluster());
      node_->Slot.SetFirstCluster(0);
      node_->Clusters = 0;
      node_->Last = 0;
    } else if (keep < node_->Clusters) {
      const uint32_t last = ClusterAt(keep - 1);
      fs.CutAfter(last);
      node_->Clusters = keep;
      node_->Last = last;
    }
    ++node_->Cuts;
    node_->Slot.SetSize(static_cast<uint32_t>(position_));
    return node_->Store();
  }

  CopyResult CopyTo(DosFile& destination) override { return CopyThroughBuffer(*this, destination, 256 << 10); }

  int Sync() override { return node_ ? 0 : EBADF; }

  int Close() override {
    if (!node_) return EBADF;
    node_.reset();
    return 0;
  }

 private:
  // The cluster holding cluster number `index` of the file (counted from 0), or 0. Walks on
  // from the last one asked for, so that reading or writing a file in order is linear.
  uint32_t ClusterAt(uint64_t index) {
    FatFilesystem& fs = node_->Fs;
    if (cursorCluster_ == 0 || index < cursorIndex_ || cursorCuts_ != node_->Cuts) {
      cursorCluster_ = node_->Slot.FirstCluster();
      cursorIndex_ = 0;
      cursorCuts_ = node_->Cuts;
    }
    while (cursorCluster_ != 0 && cursorIndex_ < index) {
      cursorCluster_ = fs.Next(cursorCluster_);
      ++cursorIndex_;
    }
    return cursorCluster_;
  }

  // Chains clusters to the file until it holds `end` bytes or the disk is full.
  int Grow(uint64_t end) {
    FatFilesystem& fs = node_->Fs;
    const uint64_t needed = (end + fs.ClusterBytes() - 1) / fs.ClusterBytes();
    while (node_->Clusters < needed) {
      uint32_t fresh = 0;
      int err = fs.Allocate(node_->Last, fresh, false);
      if (err == ENOSPC) return 0;
      if (err != 0) return err;
      if (node_->Last == 0) node_->Slot.SetFirstCluster(fresh);
      node_->Last = fresh;
      ++node_->Clusters;
    }
    return 0;
  }

  // How many of `wanted` bytes from `within` of `cluster` (the cursor's) lie in clusters that
  // follow each other on the disk, so that one read or write takes them; the cursor moves on to
  // the last of them.
  size_t RunLength(uint32_t cluster, uint64_t within, size_t wanted) {
    FatFilesystem& fs = node_->Fs;
    const uint32_t cb = fs.ClusterBytes();
    size_t part = static_cast<size_t>(std::min<uint64_t>(wanted, cb - within));
    for (uint32_t last = cluster; part < wanted;) {
      const uint32_t next = fs.Next(last);
      if (next != last + 1) break;
      last = next;
      ClusterAt(cursorIndex_ + 1);
      part += static_cast<size_t>(std::min<uint64_t>(wanted - part, cb));
    }
    return part;
  }

  // Zeros from the file's end up to `end` (a write or cut past the end), in the clusters the
  // file already has; the file pointer stays.
  int FillGap(uint64_t end) {
    const uint64_t fileSize = node_->Slot.Size();
    if (end <= fileSize) return 0;
    const uint64_t keep = position_;
    std::vector<char> zeros(static_cast<size_t>(std::min<uint64_t>(end - fileSize, 64 << 10)), 0);
    position_ = fileSize;
    int err = 0;
    while (err == 0 && position_ < end)
      err = Put(zeros.data(), static_cast<size_t>(std::min<uint64_t>(zeros.size(), end - position_)));
    position_ = keep;
    return err;
  }

  // Writes into clusters the file already has, at the file pointer; neighbouring clusters in
  // one write.
  int Put(const char* buffer, size_t size) {
    FatFilesystem& fs = node_->Fs;
    const uint32_t cb = fs.ClusterBytes();
    size_t done = 0;
    while (done < size) {
      const uint32_t cluster = ClusterAt(position_ / cb);
      if (cluster == 0) return EIO;
      const uint64_t within = position_ % cb;
      const size_t part = RunLength(cluster, within, size - done);
      if (int err = fs.Disk().Write(fs.ClusterOffset(cluster) + within, buffer + done, part)) return err;
      done += part;
      position_ += part;
    }
    return 0;
  }

  std::shared_ptr<FileNode> node_;
  OpenMode mode_;
  bool readOnlyMedium_;
  uint64_t position_ = 0;
  uint64_t cursorIndex_ = 0;
  uint32_t cursorCluster_ = 0;
  uint64_t cursorCuts_ = 0;
};

}  // namespace

uint64_t ImageDevice(const FatFilesystem& fs) {
  static const uint64_t drawn = (static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
  return (reinterpret_cast<uintptr_t>(&fs) ^ drawn) | kImageDeviceBit;
}

FileStamp StampOf(const FatFilesystem& fs, const DirSlot& slot, uint64_t device) {
  const uint32_t time = slot.Bytes[22] | (slot.Bytes[23] << 8), date = slot.Bytes[24] | (slot.Bytes[25] << 8);
  // The DOS date and time in the order of time; the count of the run's writes to the entry tells
  // changes within one 2-second step apart.
  const int64_t when = (static_cast<int64_t>(date) << 16) | time;
  return {device, slot.Offset, (slot.Attribute() & attribute::kDirectory) ? 0 : static_cast<int64_t>(slot.Size()),
          when * 1000000000 + static_cast<int64_t>(fs.Generation(slot.Offset) % 1000000000)};
}

std::unique_ptr<DosFile> OpenImageFile(std::shared_ptr<FileNode> node, OpenMode mode, bool readOnlyMedium) {
  return std::make_unique<ImageFile>(std::move(node), mode, readOnlyMedium);
}

FileNode* NodeOfFile(DosFile& file) {
  auto* image = dynamic_cast<ImageFile*>(&file);
  return image == nullptr ? nullptr : image->Node();
}

}  // namespace kolu::host::image
