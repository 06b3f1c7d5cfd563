// kolu-image check: what kolu checks when it mounts an image, and the damage a filesystem check
// finds (lost clusters, cross-links, loops, bad chains, sizes, the partition table).
#include <cstdio>
#include <cstring>
#include <map>

#include "host/disk/dos_names.h"
#include "host/image/container.h"
#include "tools/image_command.h"

namespace kolu::tools {
namespace {

using namespace host::image;

constexpr std::string_view kCheckUsage =
    "Usage: kolu-image check FILE[:N]\n"
    "Checks the container, the partition table and each FAT filesystem (every partition, or\n"
    "partition N): what kolu checks when it mounts the image, and lost clusters, cross-linked\n"
    "and looping chains, chains that run past the disk or into free clusters, sizes that do\n"
    "not fit their chains, FAT copies that differ. Exit 0 clean, 1 damaged, 65 not an image.\n";

// Walks the directory tree from the root and marks the clusters of a chain as its path's; what the
// FAT shows as used and the walk did not claim is lost. An object serves one Run, since owner_ and
// paths_ keep the marks.
class TreeCheck {
 public:
  // Cluster numbers begin at 2, so the table has two entries more than there are clusters and can
  // be indexed by the number itself; 0 means that no chain holds the cluster.
  TreeCheck(FatFilesystem& fs, std::vector<std::string>& faults)
      : fs_(fs), faults_(faults), owner_(fs.Clusters() + 2, 0) {}

  void Run() {
    // The walk must come first: the search for lost clusters reads the owner_ marks it leaves.
    // Cluster 0 stands for the root folder.
    Directory(0, 0, "\\", 0);
    // Lost clusters: in use in the FAT, in no chain.
    uint32_t lost = 0, chains = 0;
    std::vector<uint8_t> pointed(owner_.size(), 0);
    auto isLost = [&](uint32_t c) {
      const uint32_t e = fs_.FatEntry(c);
      // An entry of 0 is a free cluster, and the value just below the end mark is the bad-cluster
      // mark; neither is lost.
      return e != 0 && e != fs_.EndMark() - 1 && owner_[c] == 0;
    };
    // A lost cluster that no other lost one points to is the head of a chain, and the second pass
    // counts those. When 5 leads to 6, 6 to 7 and 7 to the end mark, pointed is set for 6 and 7,
    // which gives 3 lost clusters in 1 chain.
    for (uint32_t c = 2; c < fs_.Clusters() + 2; ++c)
      if (isLost(c) && fs_.FatEntry(c) >= 2 && fs_.FatEntry(c) < fs_.Clusters() + 2) pointed[fs_.FatEntry(c)] = 1;
    for (uint32_t c = 2; c < fs_.Clusters() + 2; ++c)
      if (isLost(c)) {
        ++lost;
        if (!pointed[c]) ++chains;
      }
    if (lost != 0)
      faults_.push_back(std::to_string(lost) + " lost cluster" + (lost == 1 ? "" : "s") + " (in " +
                        std::to_string(chains == 0 ? 1 : chains) + " chain" + (chains == 1 ? "" : "s") +
                        " that no file holds)");
    // The FAT opens with the media byte of the boot sector, as DOS writes it.
    uint8_t media = 0;
    // Byte 21 of a FAT boot sector is the media byte, and the low eight bits of FAT entry 0 repeat
    // it. When the read fails, the comparison is skipped.
    if (fs_.Disk().Read(21, reinterpret_cast<char*>(&media), 1) == 0 && (fs_.FatEntry(0) & 0xFF) != media)
      faults_.push_back("the FAT does not begin with the boot sector's media byte");
    // The copies of the FAT.
    std::vector<char> first(fs_.FatBytes()), other(fs_.FatBytes());
    if (fs_.Disk().Read(fs_.FatStart(), first.data(), first.size()) == 0)
      for (uint32_t copy = 1; copy < fs_.FatCopies(); ++copy)
        if (fs_.Disk().Read(fs_.FatStart() + copy * fs_.FatBytes(), other.data(), other.size()) == 0 && first != other)
          faults_.push_back("FAT copy " + std::to_string(copy + 1) + " differs from the first");
  }

 private:
  // Follows a chain, marking its clusters as the path's; its length, or -1 when it is broken
  // (the fault is recorded).
  int64_t Chain(uint32_t first, const std::string& path) {
    paths_.push_back(path);
    const uint32_t me = static_cast<uint32_t>(paths_.size());
    int64_t count = 0;
    for (uint32_t c = first;;) {
      // This test guards the owner_ index below it, and catches a link of 1 or one past the last
      // cluster that the previous turn took from the FAT.
      if (c < 2 || c >= fs_.Clusters() + 2) return Fault(path + ": its chain points past the end of the disk");
      // A cluster with the chain's own number was met earlier in this walk, so the chain loops.
      // The walk ends because a further step needs a cluster that is still unowned.
      if (owner_[c] == me) return Fault(path + ": its chain loops");
      if (owner_[c] != 0) return Fault(path + ": its chain runs into the chain of " + paths_[owner_[c] - 1]);
      owner_[c] = me;
      ++count;
      const uint32_t next = fs_.FatEntry(c);
      if (next >= fs_.EndMark()) return count;
      if (next == 0) return Fault(path + ": its chain runs into a free cluster");
      if (next == fs_.EndMark() - 1) return Fault(path + ": its chain holds a bad-cluster mark");
      c = next;
    }
  }

  int64_t Fault(const std::string& text) {
    faults_.push_back(text);
    return -1;
  }

  void Directory(uint32_t cluster, uint32_t parent, const std::string& path, int depth) {
    // A subfolder is entered only after Chain has claimed its clusters, so one that links back to
    // a folder above it is stopped there; the depth limit bounds the recursion for a long nest.
    if (depth > 64) return (void)Fault(path + ": folders nest deeper than DOS reaches");
    std::vector<DirSlot> slots;
    if (fs_.ReadDirectory(cluster, slots) != 0) return (void)Fault(path + ": the folder cannot be read");
    if (cluster != 0) {
      const bool dot = slots.size() >= 2 && std::memcmp(slots[0].Bytes.data(), ".          ", 11) == 0 &&
                       slots[0].FirstCluster() == cluster &&
                       std::memcmp(slots[1].Bytes.data(), "..         ", 11) == 0 && slots[1].FirstCluster() == parent;
      if (!dot) Fault(path + ": its \".\" and \"..\" entries are wrong");
    }
    std::map<std::string, int> names;
    for (const DirSlot& slot : slots) {
      if (slot.Bytes[0] == 0x00) break;
      if (!slot.IsEntry() || slot.Bytes[0] == '.') continue;
      const std::string name = FromShortName(slot.Name());
      const std::string entry = (path == "\\" ? path : path + "\\") + Shown(name);
      // Comparing with 2 reports a name once, even when it stands three times in the folder.
      if (++names[host::UpperDosName(name)] == 2) Fault(entry + ": the name stands twice in its folder");
      bool control = false;
      for (uint8_t b : slot.Name()) control = control || b < 0x20;
      // 0x05 in the first place is how FAT stores a name that begins with 0xE5, a Shift-JIS lead
      // byte, because 0xE5 there marks a deleted entry.
      if (control && slot.Bytes[0] != 0x05) Fault(entry + ": the name holds control bytes");
      const uint32_t first = slot.FirstCluster();
      if (slot.Attribute() & 0x10) {
        if (first == 0) {
          Fault(entry + ": the folder has no cluster");
          continue;
        }
        if (Chain(first, entry) > 0) Directory(first, cluster, entry, depth + 1);
        continue;
      }
      const uint64_t bytes = fs_.ClusterBytes();
      const int64_t count = first == 0 ? 0 : Chain(first, entry);
      if (count < 0) continue;
      // With clusters of 1024 bytes and a chain of 3, the chain holds 3072 bytes: a size of 2049
      // leaves 1023 spare and passes, 2048 leaves a whole cluster spare and is a fault, and 3073
      // claims too much.
      const uint64_t holds = static_cast<uint64_t>(count) * bytes;
      if (slot.Size() > holds)
        Fault(entry + ": it claims " + std::to_string(slot.Size()) + " bytes, its chain holds " +
              std::to_string(holds));
      else if (count > 0 && holds - slot.Size() >= bytes)
        Fault(entry + ": its chain holds " + std::to_string(count) + " clusters, its " + std::to_string(slot.Size()) +
              " bytes need " + std::to_string((slot.Size() + bytes - 1) / bytes));
    }
  }

  FatFilesystem& fs_;
  std::vector<std::string>& faults_;
  std::vector<uint32_t> owner_;  // the index (from 1) in paths_ of the chain that holds a cluster
  std::vector<std::string> paths_;
};

// The faults of the filesystem of partition `n` (0: the whole disk or the first).
void CheckFilesystem(ImageStore& store, int n, std::vector<std::string>& faults) {
  const std::string where = n == 0 ? "" : "partition " + std::to_string(n) + ": ";
  LayoutResult layout = FindFilesystem(store, n);
  if (!layout.Error.empty()) return faults.push_back(where + layout.Error);
  Volume volume(store, layout.Where);
  std::string error;
  // Mounted without the checks, so that the walk can list the damage one by one. Mount is tried
  // afterwards, and its error is added only when the walk found nothing, or the same damage could
  // be told twice.
  std::unique_ptr<FatFilesystem> fs = FatFilesystem::MountUnchecked(volume, error);
  if (!fs) return faults.push_back(where + error);
  std::vector<std::string> found;
  TreeCheck(*fs, found).Run();
  // What kolu refuses at mount is damage too, in the words it refuses it with.
  Volume again(store, layout.Where);
  if (!FatFilesystem::Mount(again, error) && found.empty()) found.push_back(error);
  for (const std::string& f : found) faults.push_back(where + f);
}

// The faults of a partition table.
void CheckTable(ImageStore& store, const DiskDescription& d, std::vector<std::string>& faults) {
  for (size_t i = 0; i < d.Partitions.size(); ++i) {
    const PartitionEntry& p = d.Partitions[i];
    const std::string name = "partition " + std::to_string(p.Number) + ": ";
    if (p.StartCylinder == 0) faults.push_back(name + "it starts on cylinder 0, over the partition table");
    if (p.Start >= d.Length) faults.push_back(name + "it starts past the end of the disk");
    else if (p.End == 0) faults.push_back(name + "it ends before it starts");
    else if (p.End > d.Length) faults.push_back(name + "it ends past the end of the disk");
    if (p.StartHead >= d.Heads || p.StartSector >= d.Sectors || p.EndHead >= d.Heads || p.EndSector >= d.Sectors)
      faults.push_back(name + "a head or sector lies outside the disk's geometry");
    for (size_t j = 0; j < i; ++j) {
      const PartitionEntry& q = d.Partitions[j];
      // Start and End bound a half-open range: 100 to 200 and 200 to 300 do not overlap, since 200
      // < 200 is false. Looking only at earlier entries reports a pair once.
      if (p.End != 0 && q.End != 0 && p.Start < q.End && q.Start < p.End)
        faults.push_back(name + "it overlaps partition " + std::to_string(q.Number));
    }
    if (p.Fat && p.Start < d.Length) {
      std::vector<char> boot(64);
      // In a FAT boot sector bytes 11 and 12 give the bytes per sector, which cannot be 0, and
      // byte 21 the media byte, 0xF0 or higher.
      if (store.Read(d.Base + p.Start, boot.data(), boot.size()) != 0 ||
          (static_cast<uint8_t>(boot[21]) < 0xF0 || (boot[11] == 0 && boot[12] == 0)))
        faults.push_back(name + "it holds no FAT boot sector");
    }
  }
}

}  // namespace

// check FILE[:N]
int ImageCheck(const std::vector<std::string>& args) {
  const CommandWords w = ReadWords(args, "", {}, {});
  if (w.Help) return std::fputs(kCheckUsage.data(), stdout), 0;
  if (!w.Error.empty()) return UsageFault(w.Error, kCheckUsage);
  if (w.Words.size() != 1) return UsageFault("check takes one image", kCheckUsage);
  std::string file;
  int partition = 0, exit = 0;
  std::unique_ptr<ImageStore> store = OpenStore(w.Words[0], file, partition, exit);
  if (!store) return exit;
  const DiskDescription d = DescribeDisk(*store);
  if (!d.Error.empty()) {
    std::printf("%s: not an image: %s\n", w.Words[0].c_str(), d.Error.c_str());
    return Exit(ImageExit::kData);
  }
  std::vector<std::string> faults;
  if (!d.Floppy && !d.Partitions.empty()) {
    CheckTable(*store, d, faults);
    bool any = false;
    for (const PartitionEntry& p : d.Partitions)
      if (p.Fat && (partition == 0 || partition == p.Number)) {
        any = true;
        CheckFilesystem(*store, p.Number, faults);
      }
    if (partition != 0 && !any) faults.push_back("partition " + std::to_string(partition) + " is no FAT partition");
  } else {
    LayoutResult layout = FindFilesystem(*store, partition);
    // Without a partition number, a disk with no filesystem to find is not an image; with one,
    // CheckFilesystem looks again and reports the layout error as a fault, so the exit code is 1
    // instead of 65.
    if (!layout.Error.empty() && partition == 0) {
      std::printf("%s: not an image: %s\n", w.Words[0].c_str(), layout.Error.c_str());
      return Exit(ImageExit::kData);
    }
    CheckFilesystem(*store, partition, faults);
  }
  for (const std::string& f : faults)
    std::printf("%s: %s\n", WithoutControls(w.Words[0]).c_str(), WithoutControls(f).c_str());
  if (faults.empty()) {
    std::printf("%s: clean\n", w.Words[0].c_str());
    return 0;
  }
  std::printf("%s: damaged (%zu fault%s)\n", w.Words[0].c_str(), faults.size(), faults.size() == 1 ? "" : "s");
  return Exit(ImageExit::kDamaged);
}

}  // namespace kolu::tools
