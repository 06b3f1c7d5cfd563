/*
 * Serves a CD-ROM image, an ISO file or a CUE sheet with its BIN, as a read-only DOS disk. Opening
 * an image picks one of two sector readers, checks the volume and reads the whole directory tree
 * into one flat vector, where a folder holds the indexes of its children sorted by DOS name.
 * Lookups, stamps and searches then work on that vector alone; after opening, sectors are read
 * only through a file handle. Lookup depends on the sort order, and a handle on its disk staying
 * alive, as it refers to the disk's sectors and entries.
 */
#include "host/image/cd_disk.h"

#include <cdio/cdio.h>
#include <cdio/iso9660.h>
#include <cdio/logging.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/disk/dos_names.h"
#include "host/image/fat.h"

namespace kolu::host::image {
namespace {

constexpr uint32_t kSector = 2048;
// The tree of a disc is bounded before it is read whole: a directory that leads back to one
// above it, or a disc that claims more entries than any ever held, is refused.
constexpr size_t kMaxEntries = 200000;
// The root is depth 0, so folders down to depth 64 are read and one at depth 65 refuses the disc.
constexpr int kMaxDepth = 64;

// The library's messages never reach the terminal: what is wrong is said in one line of ours.
void Quiet(cdio_log_level_t, const char*) {}

std::string Lower(std::string text) {
  // The cast to unsigned char is needed: tolower is undefined for the negative values a plain char
  // can hold for bytes from 0x80 up.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Only the text is lowered, so the tail must be given in lower case: "DISC.ISO" ends with ".iso",
// but nothing ends with ".ISO".
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && Lower(text.substr(text.size() - tail.size())) == tail;
}

// Owns the library's handle and closes it when destroyed, so the handle must not be closed
// elsewhere.
class IsoSectors : public CdSectors {
 public:
  explicit IsoSectors(iso9660_t* iso) : iso_(iso) {}
  ~IsoSectors() override { iso9660_close(iso_); }
  bool Read(uint32_t lsn, uint32_t count, char* buffer) override {
    // The library returns the number of bytes read, so a short read counts as a failure: 3 sectors
    // must give exactly 6144.
    return iso9660_iso_seek_read(iso_, buffer, lsn, count) == static_cast<long>(count) * kSector;
  }
  iso9660_t* Iso() const { return iso_; }

 private:
  iso9660_t* iso_;
};

class CueSectors : public CdSectors {
 public:
  explicit CueSectors(CdIo_t* cdio) : cdio_(cdio) {}
  ~CueSectors() override { cdio_destroy(cdio_); }
  bool Read(uint32_t lsn, uint32_t count, char* buffer) override {
    // This call reports a status and not a byte count, unlike the one for ISO files.
    return cdio_read_data_sectors(cdio_, buffer, lsn, kSector, count) == DRIVER_OP_SUCCESS;
  }
  CdIo_t* Cdio() const { return cdio_; }

 private:
  CdIo_t* cdio_;
};

// Reads the whole tree through the library's directory listings.
class TreeReader {
 public:
  // Exactly one of iso and cue is set; the other is null, and each library call below is chosen by
  // testing iso. Neither is owned here.
  TreeReader(IsoSectors* iso, CueSectors* cue, uint64_t sectors) : iso_(iso), cue_(cue), sectors_(sectors) {}

  std::string Read(std::vector<CdEntry>& entries) {
    // Entry 0 is the root, with an empty name. Locate starts from this index, and RemoveDirectory
    // and FindFirst know the root by it.
    entries.assign(1, CdEntry{"", true, 0, 0, {}});
    return Directory(entries, 0, "/", 0);
  }

 private:
  // The names of a directory's records as the primary volume descriptor's tree holds them, in
  // the order of the records. The library hands a disc's Rock Ridge names where it has them;
  // DOS's CD-ROM extension shows the primary ones. Empty when the records cannot be read.
  std::vector<std::string> PrimaryNames(uint32_t lsn, uint32_t size) {
    std::vector<std::string> names;
    const uint32_t blocks = (size + kSector - 1) / kSector;
    // The size comes from the disc, so it is bounded before memory is taken: the records must lie
    // within the image and fill at most 4096 sectors, which is 8 MiB.
    if (blocks == 0 || lsn + static_cast<uint64_t>(blocks) > sectors_ || blocks > 4096) return names;
    std::vector<char> records(static_cast<size_t>(blocks) * kSector);
    CdSectors& sectors = iso_ != nullptr ? static_cast<CdSectors&>(*iso_) : static_cast<CdSectors&>(*cue_);
    if (!sectors.Read(lsn, blocks, records.data())) return names;
    for (size_t offset = 0; offset < records.size();) {
      const auto* record = reinterpret_cast<const iso9660_dir_t*>(&records[offset]);
      const uint8_t length = iso9660_get_dir_len(record);
      // A record never crosses a sector: a zero length is the rest of the sector left empty.
      if (length == 0) {
        // Moves to the start of the next sector: from offset 2000 to 2048, from 2100 to 4096.
        offset = (offset / kSector + 1) * kSector;
        continue;
      }
      const uint8_t nameLength = static_cast<uint8_t>(records[offset + 32]);
      // A record has 33 fixed bytes, with the name's length at byte 32, and at least one byte of
      // name, hence 34. One malformed record discards all the names, since a partial list could no
      // longer be matched to the library's by position.
      if (length < 34 || offset % kSector + length > kSector || 33u + nameLength > length) return {};
      // A file split over several extents has one record for each, and only the last has this flag
      // clear. Taking the name from that one alone gives one name per file.
      if ((record->file_flags & ISO_MULTIEXTENT) == 0) {
        char* name = iso9660_dir_to_name(record);
        // An unreadable name still takes its place as an empty string, so that the names after it
        // keep their positions. The library allocates the name, and it is freed here.
        names.emplace_back(name != nullptr ? std::string(name, std::min<size_t>(std::strlen(name), nameLength)) : "");
        std::free(name);
      }
      offset += length;
    }
    return names;
  }

  std::string Directory(std::vector<CdEntry>& entries, size_t index, const std::string& path, int depth) {
    if (depth > kMaxDepth) return "its folders are nested deeper than " + std::to_string(kMaxDepth) + " levels";
    CdioList_t* list = iso_ != nullptr ? iso9660_ifs_readdir(iso_->Iso(), path.c_str())
                                       : iso9660_fs_readdir(cue_->Cdio(), path.c_str());
    if (list == nullptr) return "the folder " + path + " cannot be read";
    std::vector<std::pair<CdEntry, std::string>> found;
    std::string error;
    // Rock Ridge names give way to the primary ones, record by record.
    std::vector<std::string> primary;
    size_t record = 0;
    for (CdioListNode_t* node = _cdio_list_begin(list); node != nullptr; node = _cdio_list_node_next(node)) {
      const auto* stat = static_cast<const iso9660_stat_t*>(_cdio_list_node_data(node));
      // The folder's own "." entry gives the sector and size of its records, so the primary names
      // can be read without another lookup. Without Rock Ridge data on it, the library's names are
      // used as they are.
      if (stat->rr.b3_rock == yep && std::string(stat->filename) == ".") {
        primary = PrimaryNames(static_cast<uint32_t>(stat->lsn), stat->size);
        break;
      }
    }
    // The names are paired with the library's entries by position alone, "." and ".." included. If
    // the counts differ the pairing cannot be relied on, and the library's names are used for the
    // whole folder.
    if (!primary.empty() && primary.size() != static_cast<size_t>(_cdio_list_length(list))) primary.clear();
    // The record counter advances in the loop header so that entries passed over with continue are
    // counted too; otherwise later files would get their neighbours' names.
    for (CdioListNode_t* node = _cdio_list_begin(list); node != nullptr; node = _cdio_list_node_next(node), ++record) {
      const auto* stat = static_cast<const iso9660_stat_t*>(_cdio_list_node_data(node));
      const std::string discName = stat->filename;
      if (discName == "." || discName == ".." || discName.empty()) continue;
      CdEntry entry;
      entry.Name = CdDosName(primary.empty() ? discName : primary[record]);
      entry.Directory = stat->type == iso9660_stat_s::_STAT_DIR;
      entry.Lsn = static_cast<uint32_t>(stat->lsn);
      entry.Size = entry.Directory ? 0 : stat->size;
      const uint64_t blocks = (static_cast<uint64_t>(stat->size) + kSector - 1) / kSector;
      // Tested before the name is judged, so even an entry DOS would not show can refuse the disc.
      // With 102 sectors, a file of 5000 bytes at sector 100 needs 3 blocks and ends at 103, so it
      // is refused.
      if (stat->lsn < 0 || static_cast<uint64_t>(stat->lsn) + blocks > sectors_) {
        error = path + discName + " lies past the end of the disc";
        break;
      }
      // A name DOS could not hold is not shown, as the CD-ROM extension shows none.
      if (entry.Name.empty()) continue;
      // The disc's own name is kept beside the entry because the library finds subfolders by it,
      // not by the DOS name.
      found.emplace_back(std::move(entry), discName);
    }
    // Freed before the error is returned and before any subfolder is read, so no list stays
    // allocated during the recursion.
    iso9660_filelist_free(list);
    if (!error.empty()) return error;
    // Locate searches the children by halves and needs this order. A stable sort also keeps names
    // that are alike in disc order, which decides which of them is seen.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first.Name < b.first.Name; });
    for (auto& [entry, discName] : found) {
      // Two disc names that DOS shows alike: the first one is seen.
      if (!entries[index].Children.empty() && entries[entries[index].Children.back()].Name == entry.Name) continue;
      if (entries.size() >= kMaxEntries) return "it holds more than " + std::to_string(kMaxEntries) + " entries";
      const bool directory = entry.Directory;
      entries.push_back(std::move(entry));
      // Children are held as indexes, because adding entries can move the vector's storage and
      // would leave pointers or references dangling. For the same reason entries[index] is looked
      // up afresh each time.
      const size_t child = entries.size() - 1;
      entries[index].Children.push_back(child);
      // A subfolder is read completely before the next sibling is added, so siblings need not be
      // adjacent in the vector. The path uses the disc's names and always ends in a slash.
      if (directory)
        if (std::string failure = Directory(entries, child, path + discName + "/", depth + 1); !failure.empty())
          return failure;
    }
    return {};
  }

  IsoSectors* iso_;
  CueSectors* cue_;
  uint64_t sectors_;
};

// A handle on a file of the disc: reads whole sectors and hands on the bytes asked for.
class CdFile final : public DosFile {
 public:
  // The sectors and the entry are held by reference and belong to the disk, which must outlive the
  // handle. Index and device together identify the file for Stamp and SameFile.
  CdFile(CdSectors& sectors, const CdEntry& entry, size_t index, uint64_t device)
      : sectors_(sectors), entry_(entry), index_(index), device_(device) {}

  IoResult Read(char* buffer, size_t size) override {
    IoResult result = ReadAt(position_, buffer, size);
    // A failed read leaves the position where it was, so the same read can be tried again.
    if (result.Ok()) position_ += result.Count;
    return result;
  }
  IoResult Write(const char*, size_t) override { return {0, EROFS}; }
  IoResult ReadAt(int64_t offset, char* buffer, size_t size) override {
    if (offset < 0) return {0, EINVAL};
    // Reading at or past the end is no error and gives 0 bytes.
    if (offset >= entry_.Size || size == 0) return {0, 0};
    const uint64_t end = std::min<uint64_t>(entry_.Size, static_cast<uint64_t>(offset) + size);
    const uint64_t first = static_cast<uint64_t>(offset) / kSector;
    // Rounds the range out to whole sectors. For 100 bytes at offset 3000 of a 5000-byte file, end
    // is 3100, first is 1 and last is 2: one sector is read, and the copy starts 952 bytes into
    // it.
    const uint64_t last = (end + kSector - 1) / kSector;
    block_.resize((last - first) * kSector);
    if (!sectors_.Read(static_cast<uint32_t>(entry_.Lsn + first), static_cast<uint32_t>(last - first), block_.data()))
      return {0, EIO};
    const uint64_t skip = static_cast<uint64_t>(offset) - first * kSector;
    std::memcpy(buffer, block_.data() + skip, end - static_cast<uint64_t>(offset));
    return {static_cast<int64_t>(end - static_cast<uint64_t>(offset)), 0};
  }
  // Must agree with the stamp CdDisk gives for the same file by path. Adding 1 to the index keeps
  // the number 0 from standing for any entry.
  StampResult Stamp() override { return {{device_, index_ + 1, entry_.Size, 0}, 0, false}; }
  IoResult Seek(int64_t offset, SeekFrom from) override {
    const int64_t base = from == SeekFrom::kStart ? 0 : from == SeekFrom::kCurrent ? position_ : entry_.Size;
    // A position before the start is refused and the old one kept. One past the end is allowed,
    // and reads there give 0 bytes.
    if (base + offset < 0) return {0, EINVAL};
    position_ = base + offset;
    return {position_, 0};
  }
  int Truncate() override { return EROFS; }
  CopyResult CopyTo(DosFile& destination) override { return CopyThroughBuffer(*this, destination, 64 * 1024); }
  int Sync() override { return 0; }
  // Nothing is released here, since the sector reader belongs to the disk and serves its other
  // handles too.
  int Close() override { return 0; }

  size_t Index() const { return index_; }
  uint64_t Device() const { return device_; }

 private:
  CdSectors& sectors_;
  const CdEntry& entry_;
  size_t index_;
  uint64_t device_;
  int64_t position_ = 0;
  std::vector<char> block_;
};

// The BIN file of a CUE sheet whose first track is MODE1/2048: libcdio's BIN/CUE driver takes
// every BIN for 2352-byte sectors, so such a BIN (an ISO image as it stands) is read as one.
// Empty for any other sheet.
std::string PlainBinOf(const std::string& cue) {
  FILE* file = std::fopen(cue.c_str(), "r");
  if (file == nullptr) return {};
  std::string bin, line;
  char chunk[512];
  bool first = true;
  std::string found;
  while (std::fgets(chunk, sizeof chunk, file) != nullptr) {
    line = chunk;
    // Inside the loop body, file is the position of the word FILE in the line and hides the stream
    // of the same name.
    const size_t open = line.find('"'), close = line.rfind('"'), file = line.find("FILE");
    if (file != std::string::npos && open != std::string::npos && close > open) {
      bin = line.substr(open + 1, close - open - 1);
    } else if (file != std::string::npos) {  // FILE name BINARY, the name without quotes
      const size_t start = line.find_first_not_of(" \t", file + 4);
      // For "FILE disc.bin BINARY" start is 5 and end is 13, which gives "disc.bin".
      const size_t end = start == std::string::npos ? start : line.find_first_of(" \t\r\n", start);
      if (start != std::string::npos) bin = line.substr(start, end == std::string::npos ? end : end - start);
    }
    // Only the first TRACK line decides, with the name from the last FILE line before it; later
    // tracks of another kind change nothing.
    if (line.find("TRACK") != std::string::npos && first) {
      first = false;
      if (line.find("MODE1/2048") != std::string::npos && !bin.empty()) found = bin;
    }
  }
  std::fclose(file);
  if (found.empty() || found.find('/') != std::string::npos) return found;
  // A bare name is looked for beside the sheet: "/cds/game.cue" with "game.bin" gives
  // "/cds/game.bin".
  const size_t slash = cue.rfind('/');
  return slash == std::string::npos ? found : cue.substr(0, slash + 1) + found;
}

}  // namespace

std::string CdDosName(const std::string& discName) {
  std::string name = discName;
  // Cuts the version number and then any trailing dots: "README.TXT;1" becomes "README.TXT", and
  // "DATA.;1" becomes "DATA".
  if (const size_t semicolon = name.rfind(';'); semicolon != std::string::npos) name.resize(semicolon);
  while (!name.empty() && name.back() == '.') name.pop_back();
  ShortName stored;
  if (name.empty() || !ToShortName(name, stored)) return {};
  // Going through the stored form and back gives the same spelling Locate makes of a wanted name,
  // so the two can be compared byte by byte. An empty result means DOS could not hold the name.
  return FromShortName(stored);
}

bool NamesCdImage(const std::string& path) {
  // The extension alone is enough and the file is not opened, so a missing or damaged image is
  // reported by CdDisk::Open instead.
  if (EndsWith(path, ".iso") || EndsWith(path, ".cue")) return true;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  char id[5] = {};
  // The volume descriptors of ISO 9660 start at sector 16, each with a type byte followed by
  // "CD001", so the mark is at byte 32769.
  const bool read = std::fseek(file, 16 * kSector + 1, SEEK_SET) == 0 && std::fread(id, 1, 5, file) == 5;
  std::fclose(file);
  return read && std::memcmp(id, "CD001", 5) == 0;
}

std::unique_ptr<CdDisk> CdDisk::Open(const std::string& path, std::string& error) {
  cdio_log_set_handler(Quiet);
  // Takes ownership of the reader as soon as it exists, so every early return closes the image.
  // The raw pointers iso and cue only tell TreeReader which kind it is.
  std::unique_ptr<CdSectors> sectors;
  IsoSectors* iso = nullptr;
  CueSectors* cue = nullptr;
  uint64_t count = 0;
  iso9660_pvd_t pvd;
  const std::string plainBin = EndsWith(path, ".cue") ? PlainBinOf(path) : std::string();
  if (EndsWith(path, ".cue") && plainBin.empty()) {
    CdIo_t* cdio = cdio_open(path.c_str(), DRIVER_BINCUE);
    if (cdio == nullptr) {
      error = "kolu: " + path + ": the CUE sheet or its BIN file cannot be read as a CD-ROM image";
      return nullptr;
    }
    sectors.reset(cue = new CueSectors(cdio));
    const track_t first = cdio_get_first_track_num(cdio);
    if (first == CDIO_INVALID_TRACK || cdio_get_track_format(cdio, first) != TRACK_FORMAT_DATA) {
      if (first == CDIO_INVALID_TRACK || cdio_get_track_format(cdio, first) != TRACK_FORMAT_XA) {
        error = "kolu: " + path + ": its first track holds no data";
        return nullptr;
      }
    }
    const lsn_t last = cdio_get_disc_last_lsn(cdio);
    count = last > 0 ? static_cast<uint64_t>(last) : 0;
    if (!iso9660_fs_read_pvd(cdio, &pvd)) {
      error = "kolu: " + path + ": its data track holds no ISO 9660 filesystem";
      return nullptr;
    }
  } else {
    const std::string& file = plainBin.empty() ? path : plainBin;
    struct stat st {};
    // The extensions are switched off so that the library does not take its names from a Joliet
    // tree. The stat call also supplies the size that the sector count is worked out from.
    iso9660_t* opened = ::stat(file.c_str(), &st) == 0 ? iso9660_open_ext(file.c_str(), ISO_EXTENSION_NONE) : nullptr;
    if (opened == nullptr) {
      error = "kolu: " + path + ": it holds no ISO 9660 filesystem";
      return nullptr;
    }
    sectors.reset(iso = new IsoSectors(opened));
    count = static_cast<uint64_t>(st.st_size) / kSector;
    if (!iso9660_ifs_read_pvd(opened, &pvd)) {
      error = "kolu: " + path + ": its primary volume descriptor cannot be read";
      return nullptr;
    }
  }
  const int space = iso9660_get_pvd_space_size(&pvd);
  // A volume may claim up to 150 sectors more than the image holds: with 1000 present, 1150 passes
  // and 1151 is refused. Each entry is still checked against the real count while the tree is
  // read.
  if (space <= 0 || static_cast<uint64_t>(space) > count + 150) {
    error = "kolu: " + path + ": the volume claims " + std::to_string(space) + " sectors, the image holds " +
            std::to_string(count);
    return nullptr;
  }
  std::vector<CdEntry> entries;
  if (std::string why = TreeReader(iso, cue, count).Read(entries); !why.empty()) {
    error = "kolu: " + path + ": " + why;
    return nullptr;
  }
  return std::unique_ptr<CdDisk>(new CdDisk(std::move(sectors), std::move(entries)));
}

CdDisk::~CdDisk() = default;

// Returns the index of the entry, or -1 with the reason in error. Paths are followed from the
// root, so an empty path gives the root itself.
long CdDisk::Locate(const DiskPath& path, int& error) const {
  error = 0;
  if (path.IsHost()) {
    error = ENOENT;
    return -1;
  }
  std::string_view text = path.Text();
  if (DriveIndex(text) >= 0) text.remove_prefix(2);
  // Holds the chain of folders from the root, so that ".." steps back by dropping the last one. At
  // the root it has no effect: "\..\A" is the same as "\A".
  std::vector<size_t> stack{0};
  const std::vector<std::string> names = SplitPathNames(text);
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (stack.size() > 1) stack.pop_back();
      continue;
    }
    const CdEntry& folder = entries_[stack.back()];
    // Tested before each further name is looked up, so a file may end a path but not be followed
    // by another name.
    if (!folder.Directory) {
      error = ENOTDIR;
      return -1;
    }
    ShortName wanted;
    if (HasWildcard(name) || !ToShortName(name, wanted)) {
      error = ENOENT;
      return -1;
    }
    const std::string dosName = FromShortName(wanted);
    // Works only while the children are sorted by the same byte order of DOS names that TreeReader
    // used.
    const auto it = std::lower_bound(folder.Children.begin(), folder.Children.end(), dosName,
                                     [&](size_t child, const std::string& n) { return entries_[child].Name < n; });
    if (it == folder.Children.end() || entries_[*it].Name != dosName) {
      error = ENOENT;
      return -1;
    }
    stack.push_back(*it);
  }
  return static_cast<long>(stack.back());
}

OpenResult CdDisk::Open(const DiskPath& path, OpenMode) {
  int error = 0;
  const long index = Locate(path, error);
  if (index < 0) return {nullptr, error};
  if (entries_[static_cast<size_t>(index)].Directory) return {nullptr, EACCES};
  // Opened for writing too, as DOS opens a file of a write-protected disk; the writes fail.
  return {std::make_unique<CdFile>(*sectors_, entries_[static_cast<size_t>(index)], static_cast<size_t>(index),
                                   reinterpret_cast<uintptr_t>(this)),
          0};
}

// Never returns 0, so no change can appear to succeed: the result is the lookup's error when the
// folder is missing, and EROFS otherwise.
int CdDisk::ChangeError(const DiskPath& path) const {
  int error = 0;
  if (path.IsHost()) return ENOENT;
  const std::string folder(DirectoryPart(path.Text()));
  if (!folder.empty() && Locate(DiskPath(folder), error) < 0) return error;
  return EROFS;
}

// Each change is refused as DOS refuses it where the path is wrong (a missing file or folder,
// a folder where a file is meant), and otherwise as on a write-protected disk.
OpenResult CdDisk::Create(const DiskPath& path) {
  int error = 0;
  const long index = Locate(path, error);
  if (index >= 0 && entries_[static_cast<size_t>(index)].Directory) return {nullptr, EACCES};
  // An existing file is refused and not emptied; for a missing one, the state of its folder
  // decides the error.
  return {nullptr, index >= 0 ? EROFS : ChangeError(path)};
}

int CdDisk::Delete(const DiskPath& path) {
  int error = 0;
  const long index = Locate(path, error);
  if (index < 0) return error;
  return entries_[static_cast<size_t>(index)].Directory ? EACCES : EROFS;
}

int CdDisk::MakeDirectory(const DiskPath& path) {
  int error = 0;
  // A file of that name counts as well as a folder.
  if (Locate(path, error) >= 0) return EEXIST;
  return ChangeError(path);
}

int CdDisk::RemoveDirectory(const DiskPath& path) {
  int error = 0;
  const long index = Locate(path, error);
  if (index < 0) return error;
  if (index == 0) return EACCES;
  return entries_[static_cast<size_t>(index)].Directory ? EROFS : ENOTDIR;
}

int CdDisk::Replace(const DiskPath& from, const DiskPath& to) {
  int error = 0;
  if (Locate(from, error) < 0) return error;
  // The source is checked first, so a missing source is reported even if the target's folder is
  // missing too. Whether the target exists makes no difference.
  return ChangeError(to);
}

StampResult CdDisk::Stamp(const DiskPath& path) {
  int error = 0;
  const long index = Locate(path, error);
  if (index < 0) return {{}, error};
  const CdEntry& entry = entries_[static_cast<size_t>(index)];
  // The disk's address serves as the device number, which tells apart discs open at the same time;
  // FindFirst and the file handles use the same pair of numbers.
  return {{reinterpret_cast<uintptr_t>(this), static_cast<uint64_t>(index) + 1, entry.Directory ? 0 : entry.Size, 0},
          0};
}

bool CdDisk::SameFile(DosFile& file, const DiskPath& path) {
  // A handle that came from another kind of disk gives null here, and so is never the same file.
  // The device is compared as well because equal indexes occur on different discs.
  auto* cd = dynamic_cast<CdFile*>(&file);
  int error = 0;
  const long index = Locate(path, error);
  return cd != nullptr && index >= 0 && cd->Device() == reinterpret_cast<uintptr_t>(this) &&
         cd->Index() == static_cast<size_t>(index);
}

bool CdDisk::FindFirst(const DiskPath& pattern, uint8_t attributes, DosSearch& search) {
  search = DosSearch{};
  if (pattern.IsHost()) return false;
  const std::string& text = pattern.Text();
  const std::string dirText(DirectoryPart(text));
  // DirectoryPart gives the leading part of the text, so the rest is the name or pattern. A path
  // that ends with its folder has no name and finds nothing.
  const std::string name = text.substr(dirText.size());
  if (name.empty()) return false;
  int error = 0;
  const long folder = Locate(DiskPath(dirText), error);
  if (folder < 0 || !entries_[static_cast<size_t>(folder)].Directory) return false;
  const uint64_t device = reinterpret_cast<uintptr_t>(this);
  std::vector<DosEntry> entries;
  // As on a DOS disk, the root has no "." and ".." entries.
  if (folder != 0) {
    entries.push_back({".", attribute::kDirectory, 0});
    entries.push_back({"..", attribute::kDirectory, 0});
  }
  for (const size_t child : entries_[static_cast<size_t>(folder)].Children) {
    const CdEntry& entry = entries_[child];
    // Files of a CD-ROM are read-only, as the CD-ROM extension shows them.
    const uint8_t attribute = entry.Directory ? attribute::kDirectory : attribute::kReadOnly;
    entries.push_back({entry.Name, attribute, entry.Size, entry.Name, device, child + 1});
  }
  const bool wildcard = HasWildcard(name);
  std::string exact;
  if (!wildcard) {
    ShortName wanted;
    // The dot names are taken as they stand, without a short-name conversion, and can match only
    // the two entries added above.
    if (name == "." || name == "..") exact = name;
    else if (ToShortName(name, wanted)) exact = FromShortName(wanted);
    else return false;
  }
  const uint8_t special = attribute::kHidden | attribute::kSystem | attribute::kDirectory;
  for (DosEntry& entry : entries) {
    if (wildcard ? !MatchesPattern(entry.Name, name) : entry.Name != exact) continue;
    // Hidden, system and directory entries are found only if asked for. With attributes 0 a folder
    // is passed over, while a file is found, since its read-only bit is not among the special
    // ones.
    if ((entry.Attribute & special & ~attributes) != 0) continue;
    search.Pending.push_back(std::move(entry));
  }
  // All matches are already in search.Pending, in order of name; FindNext hands out the first and
  // gives the result when there is none.
  return FindNext(search);
}

}  // namespace kolu::host::image
