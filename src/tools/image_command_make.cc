// kolu-image create, convert and info: new images, new containers of a disk, and what an image
// holds.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/disk/dos_names.h"
#include "host/image/container.h"
#include "host/image/image_maker.h"
#include "host/signals/ending_signals.h"
#include "host/text/charset.h"
#include "tools/image_command.h"

namespace kolu::tools {
namespace {

using namespace host::image;

// The usage texts are printed with fputs through data(), which stops at a NUL, so each must stay a
// view of a whole string literal.
constexpr std::string_view kCreateUsage =
    "Usage: kolu-image create FILE --floppy 2HD|2HC|1.44M|640K|720K [--label NAME]\n"
    "       kolu-image create FILE --disk SIZE[,SIZE...] [--sector 256|512] [--label NAME]\n"
    "Makes a blank formatted image; the container comes from FILE's extension (.FDI, .D88,\n"
    ".DIM, .HDM and other raw floppies; .HDI, .NHD and raw hard disks). SIZE is a partition's\n"
    "size in bytes, or with K, M or G. A hard disk holds no boot loader: it starts once a DOS\n"
    "is installed on it.\n";
constexpr std::string_view kConvertUsage =
    "Usage: kolu-image convert IN OUT\n"
    "Writes the disk of IN into a new container OUT (by its extension): FDI, D88, DIM and raw\n"
    "floppies; HDI, NHD and raw hard disks. The geometry and every sector stay as they are.\n";
constexpr std::string_view kInfoUsage =
    "Usage: kolu-image info [--json] FILE[:N]\n"
    "Shows the container, the geometry, the partition table and each FAT filesystem: its type,\n"
    "logical sector, cluster, label and free space.\n";

// Gives "." for a bare name and "/" for a file in the root, so the result can always be opened as
// a directory or have "/" and a name added: "a.hdi" gives ".", "/a.hdi" gives "/", "/x/a.hdi"
// gives "/x".
std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A new file that takes its name only when it is whole: written beside the target under a
// hidden name with the target's extension (the container is told by it), flushed, then
// linked under the target's name, which it never takes from another file.
class NewImageFile {
 public:
  explicit NewImageFile(std::string target) : target_(std::move(target)) {}
  // Any return before Place has succeeded ends here, and the half-made file goes with it. A
  // non-empty temporary_ means that the file still has its temporary name; Place clears it, so a
  // finished image loses nothing.
  ~NewImageFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
  }
  // Returns 0 or an errno value. Fd, Temporary and Place are of use only after it has returned 0.
  int Open() {
    const size_t slash = target_.rfind('/');
    const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    const size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    // The target "/d/a.hdi" gives "/d/.a.hdi.kolu-image-XXXXXX.hdi". It must be in the target's
    // own folder because Place makes a hard link, which cannot cross filesystems.
    temporary_ = Folder(target_) + "/." + name + ".kolu-image-XXXXXX" + ext;
    // A signal never leaves the half-made file behind.
    host::EndingSignalsHeld held;
    // mkostemps writes the chosen letters over the six X in temporary_ itself, so from here the
    // string is the real path. The suffix length tells it where the X end: 4 for ".hdi", 0 for a
    // name without an extension.
    fd_ = ::mkostemps(temporary_.data(), static_cast<int>(ext.size()), O_CLOEXEC);
    if (fd_ < 0) {
      // No file was made, so the destructor must find no name to unlink.
      temporary_.clear();
      return errno;
    }
    // The name is known only after mkostemps, so the removal is registered after the file exists.
    // The signals held above cover the gap between the two; they are held until this method
    // returns.
    removed_ = std::make_unique<host::RemovedAtSignal>(temporary_);
    return 0;
  }
  int Fd() const { return fd_; }
  const std::string& Temporary() const { return temporary_; }
  // Ends the work on the file: the contents are flushed before the target's name can appear, so
  // that name never stands for a partly written image. Returns 0 or an errno value; on failure the
  // temporary file is left to the destructor.
  int Place() {
    if (::fdatasync(fd_) != 0 || ::close(fd_) != 0) {
      fd_ = -1;
      return errno;
    }
    // The descriptor is closed by now. The destructor must not close the number again, since it
    // may already belong to another file.
    fd_ = -1;
    ::chmod(temporary_.c_str(), 0666 & ~CurrentUmask());
    // link fails with EEXIST when the target is there, where rename would replace it. This holds
    // even if the target appeared after the caller's own Exists check.
    if (::link(temporary_.c_str(), target_.c_str()) != 0) return errno;
    ::unlink(temporary_.c_str());
    // The temporary name is gone and the target has the data, so both guards are dropped: the
    // removal at a signal and the unlink in the destructor.
    removed_.reset();
    temporary_.clear();
    // Flushing the folder makes the new name itself last through a crash. The image is already in
    // place, so a failure here is not reported.
    int dir = ::open(Folder(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    return 0;
  }

 private:
  // mkostemps creates the file for its owner alone, so Place sets the mode an ordinary new file
  // would have: a umask of 022 gives 0644.
  static mode_t CurrentUmask() {
    // umask can be read only by setting it, so a passing value goes in and the old one is put back
    // at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
  }
  std::string target_, temporary_;
  // -1 while no file is open; the destructor closes any other value.
  int fd_ = -1;
  std::unique_ptr<host::RemovedAtSignal> removed_;
};

// lstat does not follow links, so a symbolic link that leads nowhere counts as existing. Every
// failure counts as absent, which is acceptable because the link in Place has the last word.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// "40M", "512K", "1G" or bytes.
bool ReadSize(const std::string& text, uint64_t& bytes) {
  // The units are powers of 1024 and a single letter: "40M" has two digits, so bytes becomes 40
  // and then 40 << 20 = 41,943,040. "40MB" is refused, and so is anything that does not start with
  // a digit.
  if (text.empty()) return false;
  size_t digits = 0;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
  // The limit of 12 digits keeps stoull within 64 bits, so it cannot throw.
  if (digits == 0 || digits > 12) return false;
  // bytes is written before the unit is checked, so its value counts only when the result is true.
  bytes = std::stoull(text.substr(0, digits));
  const std::string unit = text.substr(digits);
  if (unit == "K" || unit == "k") bytes <<= 10;
  else if (unit == "M" || unit == "m") bytes <<= 20;
  else if (unit == "G" || unit == "g") bytes <<= 30;
  else if (!unit.empty()) return false;
  return true;
}

// A volume label as DOS stores it: Shift-JIS, letters raised, at most 11 bytes.
bool ReadLabel(const std::string& utf8, std::string& label) {
  std::optional<std::string> sjis = host::Utf8ToSjisWhole(utf8);
  // The limit is counted in Shift-JIS bytes, not in characters: five two-byte characters and one
  // single-byte character fill it.
  if (!sjis || sjis->size() > 11) return false;
  label = host::UpperDosName(*sjis);
  for (size_t i = 0; i < label.size(); ++i) {
    const auto c = static_cast<unsigned char>(label[i]);
    // The second byte of a pair is passed over because it may equal a forbidden ASCII character:
    // in 83h 5Ch the 5Ch is half of a character, not a backslash.
    if (host::IsSjisLead(c) && i + 1 < label.size()) {
      ++i;
      continue;
    }
    // The control characters are tested first, which also keeps a zero byte from strchr, where it
    // would match the end of the list.
    if (c < 0x20 || c == 0x7F || std::strchr("*?/\\|.,;:+=<>[]\"", c) != nullptr) return false;
  }
  return !label.empty();
}

// The disk of the pieces: zeros elsewhere.
DiskReader PiecesReader(const std::vector<Piece>& pieces) {
  // The reader keeps a reference to the pieces, not a copy, so the vector must outlive it. A read
  // cannot fail and may start and end anywhere, inside a piece or between pieces.
  return [&pieces](uint64_t offset, char* buffer, size_t size) {
    std::memset(buffer, 0, size);
    for (const Piece& p : pieces) {
      // The overlap of the read and the piece, in disk offsets. For a 512-byte piece at 512 and a
      // read of 512 bytes at 768, from is 768 and to is 1024: 256 bytes from the piece's byte 256
      // go to the start of the buffer.
      const uint64_t from = std::max(offset, p.Offset), to = std::min(offset + size, p.Offset + p.Bytes.size());
      // Without this test a piece outside the read would make to - from wrap round to a huge size.
      // Where pieces overlap, the later one in the vector wins.
      if (from < to) std::memcpy(buffer + (from - offset), p.Bytes.data() + (from - p.Offset), to - from);
    }
    return 0;
  };
}

// Writes the disk into a new container file and checks that kolu mounts every filesystem of
// it before it takes its name.
int WriteNewImage(const std::string& target, ContainerKind kind, const Geometry& g, const DiskReader& read,
                  int filesystems) {
  // The file object lives for the whole function, so every early return below also removes the
  // temporary file. The failures are reported here; the caller only passes the exit code on.
  NewImageFile file(target);
  if (int err = file.Open()) {
    Complain(target + ": cannot make the image: " + std::strerror(err));
    return Exit(ImageExit::kCannotCreate);
  }
  std::string why;
  if (int err = WriteContainer(file.Fd(), kind, g, read, why)) {
    Complain(target + ": " + (why.empty() ? std::string("cannot write the image: ") + std::strerror(err) : why));
    // EINVAL is taken as a disk that does not suit the container, any other error as a failed
    // write.
    return Exit(err == EINVAL ? ImageExit::kData : ImageExit::kIo);
  }
  // A single filesystem is opened by the plain file name, so n is just 0. With three, n runs from
  // 1 to 3 and the specs end in ":1", ":2" and ":3".
  for (int n = filesystems > 1 ? 1 : 0; n <= (filesystems > 1 ? filesystems : 0); ++n) {
    std::string error;
    // The check opens the file by its temporary name, whose extension is the target's, before
    // Place. An image that does not mount therefore never appears under the target's name.
    const std::string spec = file.Temporary() + (n == 0 ? "" : ":" + std::to_string(n));
    if (!ImageDisk::Open(spec, error)) {
      Complain(target + ": the new image does not mount: " + error);
      return Exit(ImageExit::kIo);
    }
  }
  if (int err = file.Place()) {
    Complain(target + ": cannot make the image: " + std::strerror(err));
    // EEXIST means that another file took the name after the caller had checked it.
    return Exit(err == EEXIST ? ImageExit::kCannotCreate : ImageExit::kIo);
  }
  return 0;
}

std::string Thousands(uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the digits still to come are a multiple of three: 1261568 has seven
    // digits, so commas fall before i = 1 and i = 4, giving 1,261,568.
    if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Returns the text with its quotes, ready to be used as a key or a value. Bytes from 20h up, other
// than the quote and the backslash, pass unchanged, so text beyond ASCII must already be UTF-8.
std::string Json(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') out += '\\', out += c;
    else if (b < 0x20) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04x", b);
      out += hex;
    } else out += c;
  }
  return out + "\"";
}

}  // namespace

// create FILE --floppy FORMAT | --disk SIZE[,SIZE...] [--sector 256|512] [--label NAME]
int ImageCreate(const std::vector<std::string>& args) {
  const CommandWords w = ReadWords(args, "", {}, {"--floppy", "--disk", "--sector", "--label"});
  if (w.Help) return std::fputs(kCreateUsage.data(), stdout), 0;
  if (!w.Error.empty()) return UsageFault(w.Error, kCreateUsage);
  if (w.Words.size() != 1) return UsageFault("create makes one image", kCreateUsage);
  const std::string& target = w.Words[0];
  const std::string floppy = w.Value("--floppy"), disk = w.Value("--disk");
  // The two are equal when both options are given and when neither is, and both cases are refused.
  if (floppy.empty() == disk.empty()) return UsageFault("give either --floppy or --disk", kCreateUsage);
  std::string label;
  if (!w.Value("--label").empty() && !ReadLabel(w.Value("--label"), label))
    return UsageFault("the label " + w.Value("--label") + " is not one DOS can store (11 bytes)", kCreateUsage);
  const ContainerKind kind = ContainerOfName(target);
  if (kind == ContainerKind::kUnsupported)
    return UsageFault(target + ": kolu-image writes FDI, D88, DIM, HDI, NHD and raw images", kCreateUsage);
  // An early answer before any work is done; the link in Place is what guarantees that no file is
  // replaced.
  if (Exists(target)) {
    Complain(target + ": the file exists; create makes new images only");
    return Exit(ImageExit::kCannotCreate);
  }
  if (!floppy.empty()) {
    const FloppyFormat* format = FindFloppyFormat(floppy);
    if (format == nullptr) return UsageFault("unknown floppy format " + floppy, kCreateUsage);
    if (kind == ContainerKind::kHdi || kind == ContainerKind::kNhd)
      return UsageFault(target + ": a floppy goes into an FDI, D88, DIM or raw image", kCreateUsage);
    if (!w.Value("--sector").empty()) return UsageFault("--sector is for hard disks", kCreateUsage);
    FatLayout layout;
    layout.Bytes = format->Bytes();
    layout.SectorSize = format->SectorSize;
    layout.ClusterSectors = format->ClusterSectors;
    layout.RootEntries = format->RootEntries;
    layout.FatSectors = format->FatSectors;
    layout.Media = format->Media;
    layout.TrackSectors = format->Sectors;
    layout.Heads = format->Heads;
    layout.Label = label;
    // The serial is the time in seconds, so two images made within the same second get the same
    // one.
    layout.Serial = static_cast<uint32_t>(::time(nullptr));
    bool fat16 = false;
    std::string why;
    const std::vector<Piece> pieces = MakeFat(layout, fat16, why);
    const Geometry g{format->SectorSize, format->Sectors, format->Heads, format->Cylinders};
    // pieces stays alive until the image is written, as the reader needs. The count of 1 makes the
    // mount check open the file without a partition number.
    if (int exit = WriteNewImage(target, kind, g, PiecesReader(pieces), 1)) return exit;
    std::printf("%s: a blank %.*s floppy (%.*s, %s bytes)\n", target.c_str(), static_cast<int>(format->Name.size()),
                format->Name.data(), static_cast<int>(ContainerName(kind).size()), ContainerName(kind).data(),
                Thousands(format->Bytes()).c_str());
    return 0;
  }
  if (IsFloppyContainer(kind))
    return UsageFault(target + ": a hard disk goes into an HDI, NHD or raw image", kCreateUsage);
  uint32_t sector = 512;
  if (const std::string s = w.Value("--sector"); !s.empty()) {
    if (s != "256" && s != "512") return UsageFault("--sector is 256 or 512", kCreateUsage);
    sector = static_cast<uint32_t>(std::stoul(s));
  }
  std::vector<uint64_t> sizes;
  // The test is <= so that an empty last item is seen and refused: in "40M," from becomes 4, the
  // length, and ReadSize gets an empty string. For "40M,20M" from goes 0, 4, 8 and the loop ends
  // past the length of 7.
  for (size_t from = 0; from <= disk.size();) {
    size_t comma = disk.find(',', from);
    if (comma == std::string::npos) comma = disk.size();
    uint64_t bytes = 0;
    if (!ReadSize(disk.substr(from, comma - from), bytes) || bytes == 0)
      return UsageFault("--disk takes sizes such as 40M,20M, not " + disk, kCreateUsage);
    sizes.push_back(bytes);
    from = comma + 1;
  }
  const Geometry g = HardDiskGeometry(sector, sizes);
  std::string why;
  const std::vector<Piece> pieces = MakeHardDisk(g, sizes, label, why);
  // No pieces means that the disk could not be laid out, and why holds the reason. Nothing has
  // been created yet.
  if (pieces.empty()) {
    Complain(target + ": " + why);
    return Exit(ImageExit::kData);
  }
  // The number of sizes is the number of filesystems, so every partition is mounted once before
  // the image takes its name.
  if (int exit = WriteNewImage(target, kind, g, PiecesReader(pieces), static_cast<int>(sizes.size()))) return exit;
  std::printf("%s: a blank hard disk (%.*s, %u-byte sectors, %u x %u x %u, %s bytes) with %zu partition%s\n",
              target.c_str(), static_cast<int>(ContainerName(kind).size()), ContainerName(kind).data(), g.SectorSize,
              g.Cylinders, g.Heads, g.Sectors, Thousands(g.Bytes()).c_str(), sizes.size(),
              sizes.size() == 1 ? "" : "s");
  std::printf("It holds no boot loader: an emulator starts it once a DOS is installed on it.\n");
  return 0;
}

// convert IN OUT
int ImageConvert(const std::vector<std::string>& args) {
  const CommandWords w = ReadWords(args, "", {}, {});
  if (w.Help) return std::fputs(kConvertUsage.data(), stdout), 0;
  if (!w.Error.empty()) return UsageFault(w.Error, kConvertUsage);
  if (w.Words.size() != 2) return UsageFault("convert takes IN and OUT", kConvertUsage);
  const std::string &in = w.Words[0], &out = w.Words[1];
  std::string error;
  std::unique_ptr<ImageStore> store = ImageStore::Open(in, error);
  if (!store) {
    Complain(error);
    return Exit(ImageExit::kNoInput);
  }
  const DiskDescription d = DescribeDisk(*store);
  if (!d.Error.empty()) {
    Complain(in + ": " + d.Error);
    return Exit(ImageExit::kData);
  }
  const ContainerKind kind = ContainerOfName(out);
  if (kind == ContainerKind::kUnsupported)
    return UsageFault(out + ": kolu-image writes FDI, D88, DIM, HDI, NHD and raw images", kConvertUsage);
  if (d.Floppy && (kind == ContainerKind::kHdi || kind == ContainerKind::kNhd))
    return UsageFault(in + " is a floppy: it goes into an FDI, D88, DIM or raw image", kConvertUsage);
  if (!d.Floppy && IsFloppyContainer(kind))
    return UsageFault(in + " is a hard disk: it goes into an HDI, NHD or raw image", kConvertUsage);
  const Geometry g{d.SectorSize, d.Sectors, d.Heads, d.Cylinders};
  // A new container needs a full geometry, so a disk without a known one cannot be converted.
  if (g.Bytes() == 0) {
    Complain(in + ": the disk's geometry is not known (no header gives it, no partition table leads to it)");
    return Exit(ImageExit::kData);
  }
  // The geometry must account for the disk to the byte, or sectors would be lost or made up. A
  // floppy of 77 cylinders, 2 heads and 8 sectors of 1024 bytes must hold exactly 1,261,568 bytes.
  if (g.Bytes() != d.Length) {
    Complain(in + ": the disk holds " + Thousands(d.Length) + " bytes, its geometry " + Thousands(g.Bytes()));
    return Exit(ImageExit::kData);
  }
  if (Exists(out)) {
    Complain(out + ": the file exists; convert makes new images only");
    return Exit(ImageExit::kCannotCreate);
  }
  // A sector map is read through the floppy's volume, a plain disk from its place in the file.
  std::unique_ptr<Volume> volume;
  if (d.Container == "D88" || d.Container == "DIM") {
    LayoutResult layout = FindFilesystem(*store, 0);
    if (!layout.Error.empty()) {
      Complain(in + ": " + layout.Error);
      return Exit(ImageExit::kData);
    }
    volume = std::make_unique<Volume>(*store, std::move(layout.Where));
  }
  // Where the disk starts in the input file; the reader adds it so that offset 0 is the disk's
  // first byte and not the container's header.
  const uint64_t base = d.Base;
  // The reader holds references to store, volume and base, so all three must live until
  // WriteContainer returns. It returns 0 or an error number: a failed volume read becomes EIO, a
  // store's result is passed on as it is.
  DiskReader read = [&](uint64_t offset, char* buffer, size_t size) {
    if (volume) {
      if (volume->Read(offset, buffer, size) != 0) return EIO;
      return 0;
    }
    return store->Read(base + offset, buffer, size);
  };
  // Unlike create, convert does not mount the new image before it takes its name.
  NewImageFile file(out);
  if (int err = file.Open()) {
    Complain(out + ": cannot make the image: " + std::strerror(err));
    return Exit(ImageExit::kCannotCreate);
  }
  std::string why;
  if (int err = WriteContainer(file.Fd(), kind, g, read, why)) {
    Complain(out + ": " + (why.empty() ? std::string("cannot write the image: ") + std::strerror(err) : why));
    return Exit(err == EINVAL ? ImageExit::kData : ImageExit::kIo);
  }
  if (int err = file.Place()) {
    Complain(out + ": cannot make the image: " + std::strerror(err));
    return Exit(ImageExit::kIo);
  }
  return 0;
}

// info [--json] FILE[:N]
int ImageInfo(const std::vector<std::string>& args) {
  const CommandWords w = ReadWords(args, "", {"--json"}, {});
  if (w.Help) return std::fputs(kInfoUsage.data(), stdout), 0;
  if (!w.Error.empty()) return UsageFault(w.Error, kInfoUsage);
  if (w.Words.size() != 1) return UsageFault("info takes one image", kInfoUsage);
  const bool json = w.HasFlag("--json");
  std::string file;
  // partition stays 0 when the argument names none. exit carries the code when the store cannot be
  // opened.
  int partition = 0, exit = 0;
  std::shared_ptr<ImageStore> store = OpenStore(w.Words[0], file, partition, exit);
  if (!store) return exit;
  const DiskDescription d = DescribeDisk(*store);
  if (!d.Error.empty()) {
    Complain(file + ": " + d.Error);
    return Exit(ImageExit::kData);
  }
  // The plain text and the JSON are built side by side and one of them is printed at the end. A
  // new fact has to be added to both.
  std::string text, js = "{" + Json("file") + ":" + Json(file);
  text += "container: " + d.Container + (d.Base != 0 ? " (" + Thousands(d.Base) + "-byte header)" : "") + "\n";
  text += std::string("disk: ") + (d.Floppy ? "floppy" : "hard disk") + ", " + Thousands(d.Length) + " bytes";
  js += "," + Json("container") + ":" + Json(d.Container) + "," + Json("header") + ":" + std::to_string(d.Base) + "," +
        Json("floppy") + ":" + (d.Floppy ? "true" : "false") + "," + Json("bytes") + ":" + std::to_string(d.Length);
  // A sector size of 0 means that the geometry is not known; the text and the JSON then leave it
  // out instead of showing zeros.
  if (d.SectorSize != 0) {
    if (const FloppyFormat* f = FloppyFormatOf(d.SectorSize, d.Sectors, d.Heads, d.Cylinders); f && d.Floppy)
      text += " (" + std::string(f->Name) + ")";
    text += ", " + std::to_string(d.SectorSize) + "-byte sectors, " + std::to_string(d.Sectors) + " a track, " +
            std::to_string(d.Heads) + " heads, " + std::to_string(d.Cylinders) + " cylinders";
    js += "," + Json("sector_size") + ":" + std::to_string(d.SectorSize) + "," + Json("sectors") + ":" +
          std::to_string(d.Sectors) + "," + Json("heads") + ":" + std::to_string(d.Heads) + "," + Json("cylinders") +
          ":" + std::to_string(d.Cylinders);
  }
  text += "\n";
  std::vector<int> filesystems;
  if (!d.Floppy && !d.Partitions.empty()) {
    text += "partitions:\n";
    js += "," + Json("partitions") + ":[";
    bool first = true;
    for (const PartitionEntry& p : d.Partitions) {
      char line[200];
      // The top bit is dropped before the type is told, so sid 81h and 01h both show as FAT12, and
      // A1h and 21h as FAT16. The full sid is still printed.
      const uint8_t id = p.Sid & 0x7F;
      const char* type = id == 0x01 ? "FAT12" : id == 0x11 || id == 0x21 ? "FAT16" : "other";
      // The name is added after this buffer, as a string, so its length does not count against the
      // 200 bytes. An end at or before the start shows as 0 bytes, since the unsigned difference
      // would wrap.
      std::snprintf(line, sizeof line, "  %2d  %-5s  mid %02Xh sid %02Xh  cylinders %u-%u  %s bytes  ", p.Number, type,
                    p.Mid, p.Sid, p.StartCylinder, p.EndCylinder,
                    Thousands(p.End > p.Start ? p.End - p.Start : 0).c_str());
      text += line + Shown(p.Name) + "\n";
      js += std::string(first ? "" : ",") + "{" + Json("number") + ":" + std::to_string(p.Number) + "," + Json("mid") +
            ":" + std::to_string(p.Mid) + "," + Json("sid") + ":" + std::to_string(p.Sid) + "," + Json("fat") + ":" +
            (p.Fat ? "true" : "false") + "," + Json("start") + ":" + std::to_string(p.Start) + "," + Json("end") + ":" +
            std::to_string(p.End) + "," + Json("start_cylinder") + ":" + std::to_string(p.StartCylinder) + "," +
            Json("end_cylinder") + ":" + std::to_string(p.EndCylinder) + "," + Json("name") + ":" +
            Json(Shown(p.Name)) + "}";
      first = false;
      // The table lists every partition even when one is named; the number only narrows the
      // filesystems described below.
      if (p.Fat && (partition == 0 || partition == p.Number)) filesystems.push_back(p.Number);
    }
    js += "]";
    // A named partition that is not FAT or not in the table is still tried, so the user gets the
    // reason it cannot be opened instead of an empty list.
    if (partition != 0 && filesystems.empty()) filesystems.push_back(partition);
  } else {
    // A floppy or a disk without a partition table: the number goes on as given, and 0 opens the
    // image by its plain name.
    filesystems.push_back(partition);
  }
  js += "," + Json("filesystems") + ":[";
  bool first = true;
  // Stays 0 until a filesystem fails to open. The others are still described, and the whole output
  // is printed even when the exit code tells of a failure.
  exit = 0;
  for (int n : filesystems) {
    const std::string spec = file + (n == 0 ? "" : ":" + std::to_string(n));
    std::string error;
    // Each filesystem is opened over the store already in hand, which the drives share.
    std::unique_ptr<ImageDisk> drive = ImageDisk::Open(spec, error, store);
    text += "filesystem" + (n == 0 ? std::string() : " " + std::to_string(n)) + ":";
    js += std::string(first ? "" : ",") + "{" + Json("partition") + ":" + std::to_string(n);
    first = false;
    if (!drive) {
      // The file and partition are already named in the output, so that prefix is cut from the
      // message; a message that does not start with it is shown whole.
      const std::string prefix = "kolu: " + spec + ": ";
      const std::string why = error.rfind(prefix, 0) == 0 ? error.substr(prefix.size()) : error;
      text += " cannot be read: " + why + "\n";
      js += "," + Json("error") + ":" + Json(why) + "}";
      exit = Exit(ImageExit::kData);
      continue;
    }
    FatFilesystem& fs = drive->Filesystem();
    std::string label;
    std::vector<DirSlot> slots;
    // If the directory cannot be read, the label stays empty and the text shows "(none)".
    if (fs.ReadDirectory(0, slots) == 0)
      for (const DirSlot& s : slots) {
        // In a FAT directory a zero first byte marks the end: no entry after it is in use.
        if (s.Bytes[0] == 0) break;
        // 08h is the volume label's attribute. Long-name entries have the attribute 0Fh, which
        // includes that bit, so they are ruled out by name.
        if (!s.Unused() && (s.Attribute() & 0x08) && s.Attribute() != 0x0F) {
          // The name and extension fields together make up the 11 bytes of a label, padded with
          // spaces that are trimmed here.
          label.assign(reinterpret_cast<const char*>(s.Bytes.data()), 11);
          while (!label.empty() && label.back() == ' ') label.pop_back();
          break;
        }
      }
    // Widened before the multiplication, so the product is worked out in 64 bits.
    const uint64_t free = uint64_t{fs.FreeClusters()} * fs.ClusterBytes();
    text += std::string(" FAT") + (fs.Fat16() ? "16" : "12") + ", " + std::to_string(fs.SectorBytes()) +
            "-byte logical sectors, clusters of " + std::to_string(fs.ClusterBytes()) + " bytes (" +
            Thousands(fs.Clusters()) + "), " + Thousands(drive->FilesystemStart()) + " bytes into the file\n";
    text += "  label: " + (label.empty() ? std::string("(none)") : Shown(label)) + "\n";
    // An empty refusal means that the filesystem can be written. The JSON's read_only is therefore
    // the reason as a string, empty for a writable one, and not true or false.
    if (!drive->WriteRefusal().empty()) text += "  can only be read: " + drive->WriteRefusal() + "\n";
    text += "  free: " + Thousands(free) + " bytes (" + Thousands(fs.FreeClusters()) + " clusters)\n";
    js += "," + Json("offset") + ":" + std::to_string(drive->FilesystemStart()) + "," + Json("fat_bits") + ":" +
          (fs.Fat16() ? "16" : "12") + "," + Json("sector_size") + ":" + std::to_string(fs.SectorBytes()) + "," +
          Json("cluster_size") + ":" + std::to_string(fs.ClusterBytes()) + "," + Json("clusters") + ":" +
          std::to_string(fs.Clusters()) + "," + Json("free_clusters") + ":" + std::to_string(fs.FreeClusters()) + "," +
          Json("free_bytes") + ":" + std::to_string(free) + "," + Json("label") + ":" + Json(Shown(label)) + "," +
          Json("read_only") + ":" + Json(drive->WriteRefusal()) + "}";
  }
  js += "]}\n";
  std::fputs((json ? js : text).c_str(), stdout);
  return exit;
}

}  // namespace kolu::tools
