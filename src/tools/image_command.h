// kolu-image: the subcommands that make, inspect, fill and check PC-98 disk images, over the
// same image drive code a run uses. Each takes the words after its name and returns the exit
// code; every change to an image goes into the image store and is put in place in one step.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/image/image_disk.h"

namespace kolu::tools {

/// The exit codes of kolu-image (sysexits where one fits).
enum class ImageExit : int {
  kOk = 0,
  kDamaged = 1,        ///< check: the image is damaged; get: some files were not copied
  kUsage = 64,         ///< EX_USAGE
  kData = 65,          ///< EX_DATAERR: not an image, a name DOS cannot store, a refused change
  kNoInput = 66,       ///< EX_NOINPUT: a file or path that is not there
  kCannotCreate = 73,  ///< EX_CANTCREAT: the new image or host file cannot be made
  kIo = 74,            ///< EX_IOERR: reading or writing failed, the image is full
};
inline int Exit(ImageExit code) { return static_cast<int>(code); }

int ImageCreate(const std::vector<std::string>& args);
int ImageInfo(const std::vector<std::string>& args);
int ImageList(const std::vector<std::string>& args);
int ImageGet(const std::vector<std::string>& args);
int ImagePut(const std::vector<std::string>& args);
int ImageMakeDirectory(const std::vector<std::string>& args);
int ImageRemove(const std::vector<std::string>& args);
int ImageRename(const std::vector<std::string>& args);
int ImageAttributes(const std::vector<std::string>& args);
int ImageCheck(const std::vector<std::string>& args);
int ImageConvert(const std::vector<std::string>& args);

// What the subcommands share.

/// The words of a command line: options (short letters, long flags, long options with a
/// value) and the rest, in order. "--" ends the options.
struct CommandWords {
  std::vector<std::string> Words;
  std::string Letters;  ///< the short flags given
  std::vector<std::string> Flags;
  std::vector<std::pair<std::string, std::string>> Values;
  bool Help = false;
  std::string Error;
  bool Has(char letter) const { return Letters.find(letter) != std::string::npos; }
  bool HasFlag(std::string_view flag) const;
  std::string Value(std::string_view option) const;
};
CommandWords ReadWords(const std::vector<std::string>& args, std::string_view letters,
                       const std::vector<std::string_view>& flags, const std::vector<std::string_view>& valued);

/// The text with its control bytes as \xNN.
std::string WithoutControls(std::string_view text);
/// Prints "kolu-image: " and the text, its control bytes as \xNN, on standard error.
void Complain(const std::string& text);
/// A usage fault: the line, then the subcommand's usage; EX_USAGE.
int UsageFault(const std::string& line, std::string_view usage);

/// A name or text from an image as the terminal may show it: UTF-8, control bytes as \xNN.
std::string Shown(std::string_view sjis);
/// A DOS path typed in UTF-8 as Shift-JIS; nothing when a character has no Shift-JIS form.
std::optional<std::string> DosPathOf(const std::string& utf8);

/// The drive of an image ("FILE" or "FILE:N"), opened for the subcommand: nullptr after a line
/// on standard error, with `exit` set.
std::unique_ptr<host::image::ImageDisk> OpenDrive(const std::string& spec, int& exit);
/// The whole image of "FILE" or "FILE:N", opened for a subcommand that reads the disk itself:
/// `file` and `partition` as the spec names them; nullptr after a line on standard error, with
/// `exit` set.
std::unique_ptr<host::image::ImageStore> OpenStore(const std::string& spec, std::string& file, int& partition,
                                                   int& exit);
/// Puts the drive's changes in place; 0, or EX_IOERR after a line.
int CommitDrive(host::image::ImageDisk& drive);
/// The line of an errno value as a DOS command would put it.
std::string DosError(int err);

}  // namespace kolu::tools
